#include "actors/GrandMaController.h"

namespace vm {

VM_REFLECT(GrandMaController) {
    b.Operation("PrepareGrandMa", &Self::PrepareGrandMa);
    b.Field("isDead", &Self::isDead);
    b.Property("startPosition", &Self::startPosition);
}

void GrandMaController::Awake() {
    RecordStartPose();
}

void GrandMaController::Start() {
    RecordStartPose();
}

void GrandMaController::RecordStartPose() {
    // The game manager may read the start before her own first frame: take the pose at creation
    // and again before the first frame, after a spawner had the chance to place her.
    startPosition_ = transform().position();
    startRotation_ = transform().rotation();
}

void GrandMaController::PrepareGrandMa() {
    transform().setPosition(startPosition_);
    transform().setRotation(startRotation_);
    isDead = false;
}

}  // namespace vm
