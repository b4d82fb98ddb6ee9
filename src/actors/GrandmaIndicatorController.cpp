/*
 * Looks the hero and the grandma up once in Start, then each frame follows the hero, turns toward
 * the grandma and shows or hides the arrow.
 */
#include "actors/GrandmaIndicatorController.h"

#include "actors/GrandMaController.h"
#include "actors/PlayerController.h"

namespace vm {

VM_REFLECT(GrandmaIndicatorController) {
    b.Field("arrow", &Self::arrow);
    b.State("player", &Self::player);
    b.State("grandma", &Self::grandma);
}

void GrandmaIndicatorController::Start() {
    FindActors();
}

void GrandmaIndicatorController::FindActors() {
    Scene& scene = gameObject().scene();
    if (PlayerController* hero = scene.FindObjectOfType<PlayerController>()) {
        player = &hero->transform();
    }
    grandma = scene.FindObjectOfType<GrandMaController>();
}

void GrandmaIndicatorController::Update() {
    Transform* hero = player.get();
    GrandMaController* gm = grandma.get();
    if (!hero || !gm) {
        return;
    }
    // The move has to come first: both the turn and the distance below are taken from this
    // object's own position, which should be the hero's current one.
    transform().setPosition(hero->position());
    const Vector3 target = gm->transform().position();
    transform().LookAt(target);
    const bool show = glm::distance(transform().position(), target) > kShowDistance && !gm->isDead;
    if (Transform* a = arrow.get()) {
        a->gameObject().SetActive(show);
    }
}

}  // namespace vm
