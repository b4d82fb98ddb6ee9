/*
 * Runs a booster pick-up from its pop-up to its collection. ActivateBooster only sets the pop-up
 * going; Update then moves it frame by frame until PopUpStep reports the end. A touch by the hero
 * or the grandma hands boosterType to the DifficultyController and switches the object off.
 */
#include "world/BoosterController.h"

#include "flow/DifficultyController.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "world/PickUpMotion.h"

namespace vm {

VM_REFLECT(BoosterController) {
    b.Field("boosterType", &Self::boosterType);
    b.Field("rotateAnimationActive", &Self::rotateAnimationActive);
    b.State("speedRotationAnimation", &Self::speedRotationAnimation);
    b.State("maxHeight", &Self::maxHeight);
    b.State("stayHeight", &Self::stayHeight);
    b.State("SpeedAppearance", &Self::SpeedAppearance);
    b.State("isPlayngAppearanceAnimation", &Self::isPlayngAppearanceAnimation);
    b.State("startHeight", &Self::startHeight);
    b.State("directionAppearance", &Self::directionAppearance);
    b.Operation("ActivateBooster", &Self::ActivateBooster);
    b.Operation("RotateAnimation", &Self::RotateAnimation);
}

void BoosterController::Start() {
    ShowPickUpLocationLook(transform());
}

void BoosterController::Update() {
    if (rotateAnimationActive) {
        RotateAnimation();
    }
    if (isPlayngAppearanceAnimation) {
        // The step's result becomes the flag, so the pop-up ends itself and later frames skip it.
        isPlayngAppearanceAnimation = PopUpStep(transform(), directionAppearance, maxHeight,
                                                stayHeight, SpeedAppearance, Time::deltaTime());
    }
}

void BoosterController::RotateAnimation() {
    // Scaled by frame time to keep the spin even at any frame rate: 150 over a 0.02 s frame is a
    // step of 3.
    SpinAboutWorldUp(transform(), speedRotationAnimation * Time::deltaTime());
}

void BoosterController::ActivateBooster() {
    // A second call during a pop-up starts it over from the current height, going up again.
    isPlayngAppearanceAnimation = true;
    startHeight = transform().position().y;
    directionAppearance = 1;
}

void BoosterController::OnTriggerEnter(Collider& other) {
    // Hero and grandma may reach it in the same step, or with two colliders: it starts once.
    if (!gameObject().activeInHierarchy()) {
        return;
    }
    GameObject& who = other.gameObject();
    // The tag is read from the touched collider's own object, not from its body, so a collider on
    // an untagged child does not count.
    if (!who.CompareTag("Player") && !who.CompareTag("GrandMa")) {
        return;
    }
    if (DifficultyController* difficulty = DifficultyController::instance()) {
        difficulty->ActivateBooster(boosterType);
    }
    // Happens even when there is no DifficultyController: the pick-up is used up either way.
    gameObject().SetActive(false);
}

}  // namespace vm
