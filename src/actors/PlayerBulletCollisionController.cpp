#include "actors/PlayerBulletCollisionController.h"

#include "actors/PlayerController.h"
#include "platform/physics.h"

namespace vm {

VM_REFLECT(PlayerBulletCollisionController) {
    b.State("playerController", &Self::playerController);
}

void PlayerBulletCollisionController::Start() {
    playerController = gameObject().scene().FindObjectOfType<PlayerController>();
}

void PlayerBulletCollisionController::Touched(GameObject* other) {
    if (other && other->CompareTag("Bullet") && other->name() == "FistHand") {
        if (PlayerController* player = playerController.get()) {
            player->BackwardPushFist();
        }
    }
}

void PlayerBulletCollisionController::OnCollisionEnter(const Collision& collision) {
    // The fist rides on its own kinematic body, so the touch names the body's object; the
    // collider's own object is the fist hand.
    Touched(collision.collider ? &collision.collider->gameObject() : collision.gameObject);
}

void PlayerBulletCollisionController::OnTriggerEnter(Collider& other) {
    Touched(&other.gameObject());
}

}  // namespace vm
