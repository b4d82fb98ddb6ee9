/*
 * Gives its body a velocity along its forward axis once at the start, then destroys its own object
 * as soon as it is too far from where it began.
 */
#include "actors/BulletController.h"

#include "platform/physics.h"

namespace vm {

VM_REFLECT(BulletController) {
    b.Field("Speed", &Self::Speed);
    b.Field("BulletLifeDistance", &Self::BulletLifeDistance);
    b.State("startPosition", &Self::startPosition);
}

void BulletController::Start() {
    if (auto* body = GetComponent<Rigidbody>()) {
        body->setVelocity(transform().forward() * Speed);
    }
    startPosition = transform().position();
}

void BulletController::Update() {
    // Straight-line distance, so it measures displacement and not path length.
    if (glm::distance(transform().position(), startPosition) > BulletLifeDistance) {
        gameObject().scene().Destroy(&gameObject());
    }
}

}  // namespace vm
