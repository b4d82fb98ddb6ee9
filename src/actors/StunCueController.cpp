/*
 * Each frame reads the hero's remaining stun share, switches the cue object on or off to match,
 * and while it shows places this object above the hero, turns it with the camera and scales the
 * bar. Start looks the hero up once; without a hero or a cue, Update does nothing.
 */
#include "actors/StunCueController.h"

#include <algorithm>

#include "actors/PlayerController.h"
#include "platform/rendering.h"

namespace vm {

VM_REFLECT(StunCueController) {
    b.Field("cue", &Self::cue);
    b.Field("fill", &Self::fill);
    b.Field("heightAboveHero", &Self::heightAboveHero);
    b.State("player", &Self::player);
    b.Property("isShown", &Self::isShown);
    b.Property("fillShare", &Self::fillShare);
}

void StunCueController::Start() {
    player = gameObject().scene().FindObjectOfType<PlayerController>();
}

bool StunCueController::isShown() const {
    const GameObject* c = cue.get();
    return c && c->activeSelf();
}

// Reads the scale back from the bar itself, so it keeps the last drawn value while the cue is
// hidden.
float StunCueController::fillShare() const {
    const Transform* f = fill.get();
    return f ? f->localScale().x : 0.0f;
}

void StunCueController::Update() {
    PlayerController* hero = player.get();
    GameObject* c = cue.get();
    if (!hero || !c) {
        return;
    }
    const float share = hero->stunFractionLeft();
    // A share of 0 hides the cue even if the hero still counts as damaged.
    const bool show = hero->isDamaged && share > 0;
    if (c->activeSelf() != show) {
        c->SetActive(show);
    }
    if (!show) {
        return;
    }
    transform().setPosition(hero->transform().position() + Vector3(0, heightAboveHero, 0));
    if (const Camera* camera = Camera::main()) {
        transform().setRotation(camera->transform().rotation());
    }
    if (Transform* f = fill.get()) {
        // Never quite zero: a zero scale would make the bar's transform singular.
        f->setLocalScale(Vector3(std::max(share, 1e-3f), 1, 1));
    }
}

}  // namespace vm
