#pragma once
// A booster pick-up of one kind: it pops up out of a broken object, may spin where it lies, and
// when the hero or the grandma walks into it the grandma gets its booster (through the
// difficulty controller) and the pick-up is gone.

#include "core/GameTypes.h"
#include "platform/scene.h"

namespace vm {

class BoosterController : public Behaviour {
    VM_COMPONENT(BoosterController, Behaviour)

  public:
    BoosterType boosterType = BoosterType::IncreaseGrandMaSpeedX3;
    bool rotateAnimationActive = false;

    // Starts the pop-up (silently: the break that drops it makes the noise).
    void ActivateBooster();
    // One spin step; the booster runs it itself every frame.
    void RotateAnimation();

    bool isPlayingAppearance() const { return isPlayngAppearanceAnimation; }

  protected:
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;

  private:
    float speedRotationAnimation = 150;
    float maxHeight = 5;
    float stayHeight = 1.5f;
    float SpeedAppearance = 7;
    bool isPlayngAppearanceAnimation = false;
    float startHeight = 0;
    int directionAppearance = 1;
};

}  // namespace vm
