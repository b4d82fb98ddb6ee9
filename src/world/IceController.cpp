/*
 * Answers a touch by the Player tag with an impulse worked out from the two positions, then
 * reports the damage with "Ice" as its cause. Touches outside the Playing state, or by a hero
 * already damaged, do nothing.
 */
#include "world/IceController.h"

#include "actors/PlayerController.h"
#include "core/GameTypes.h"
#include "flow/GameManager.h"

namespace vm {

namespace {
constexpr float kSlide = 10.0f;
}

VM_REFLECT(IceController) {
    b.State("playerController", &Self::playerController);
}

void IceController::Awake() {
    playerController = gameObject().scene().FindObjectOfType<PlayerController>();
}

void IceController::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag(Tags::Player)) {
        return;
    }
    const GameManager* gm = GameManager::instance();
    if (!gm || gm->GameState() != GameState::Playing) {
        return;
    }
    // The reference can be empty if no hero was in the scene at Awake, so it is looked up again on
    // contact.
    if (!playerController) {
        playerController = gameObject().scene().FindObjectOfType<PlayerController>();
    }
    PlayerController* hero = playerController.get();
    if (!hero || hero->isDamaged) {
        return;
    }
    if (Rigidbody* body = hero->GetComponent<Rigidbody>()) {
        // An impulse has no effect on a kinematic body.
        body->isKinematic = false;
        body->AddForce(PushForce(body->position(), transform().position(), kSlide),
                       ForceMode::Impulse);
    }
    hero->SetDamageToPlayer("Ice");
}

}  // namespace vm
