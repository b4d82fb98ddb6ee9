/*
 * Finds the bird controller up its own hierarchy once, on waking, and calls its take-off whenever
 * a collider tagged as the player enters; other colliders and a missing bird are ignored.
 */
#include "level/BirdSensorController.h"

#include "core/GameTypes.h"
#include "level/BirdController.h"
#include "platform/physics.h"

namespace vm {

VM_REFLECT(BirdSensorController) {
    b.State("birdController", &Self::birdController);
}

void BirdSensorController::Awake() {
    birdController = gameObject().GetComponentInParent<BirdController>();
}

void BirdSensorController::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag(Tags::Player)) {
        return;
    }
    if (BirdController* bird = birdController.get()) {
        bird->StartFlyAway();
    }
}

}  // namespace vm
