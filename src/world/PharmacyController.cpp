/*
 * Swaps two objects on a timer: Update counts down and flips the flag through ShowCross, which
 * shows one cross and hides the other.
 */
#include "world/PharmacyController.h"

#include "platform/time.h"

namespace vm {

VM_REFLECT(PharmacyController) {
    b.Field("objectGreenCross", &Self::objectGreenCross);
    b.Field("objectRedCross", &Self::objectRedCross);
    b.State("timeToFlashCross", &Self::timeToFlashCross);
    b.State("timeRemainToFlashCross", &Self::timeRemainToFlashCross);
    b.State("isGreenCrossActive", &Self::isGreenCrossActive);
}

void PharmacyController::ShowCross(bool green) {
    isGreenCrossActive = green;
    if (GameObject* g = objectGreenCross.get()) {
        g->SetActive(green);
    }
    if (GameObject* r = objectRedCross.get()) {
        r->SetActive(!green);
    }
}

void PharmacyController::Start() {
    ShowCross(true);
    timeRemainToFlashCross = timeToFlashCross;
}

void PharmacyController::Update() {
    timeRemainToFlashCross -= Time::deltaTime();
    if (timeRemainToFlashCross <= 0.0f) {
        ShowCross(!isGreenCrossActive);
        // Restarts from the full interval, dropping any overshoot: ending at -0.02 still leaves a
        // whole second to the next flip, and a long frame gives one flip, not several.
        timeRemainToFlashCross = timeToFlashCross;
    }
}

}  // namespace vm
