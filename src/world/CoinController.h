#pragma once
// A coin. It may spin where it lies, pops up out of a broken vehicle or object that drops it,
// and is collected when the hero walks into it: one coin more for the run, the collect sound,
// and the coin is gone.

#include "platform/scene.h"

namespace vm {

class PlayerController;

class CoinController : public Behaviour {
    VM_COMPONENT(CoinController, Behaviour)

  public:
    bool rotateAnimationActive = false;

    // Starts the pop-up with the hero's coin-pop sound.
    void ActivateCoin();
    // One spin step; the coin runs it itself every frame.
    void RotateAnimation();

    bool isCoinCollected() const { return isCoinCollected_; }
    bool isPlayingAppearance() const { return isPlayngAppearanceAnimation; }

  protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;

  private:
    float speedRotationAnimation = 200;
    float maxHeight = 5;
    float stayHeight = 1;
    float SpeedAppearance = 7;
    bool isPlayngAppearanceAnimation = false;
    float startHeight = 0;
    int directionAppearance = 1;
    bool isCoinCollected_ = false;
    Ref<PlayerController> playerController;
};

}  // namespace vm
