#pragma once
// The hero the player steers. For now: the two sticks shown and hidden with the run, the start
// pose, the standing or lying idle by games left, and the skin swapped with the selected hero.
// Movement, the punch, damage and sound come with the physics and animation layers.

#include "platform/scene.h"

namespace vm {

class PlayerController : public Behaviour {
    VM_COMPONENT(PlayerController, Behaviour)

  public:
    Ref<GameObject> MoveJoystick;
    Ref<GameObject> ShootJoystick;
    // The current hero model, a child of the hero.
    Ref<GameObject> CurrentSkin;

    // Shows both sticks.
    void StartGame();
    // Hides both sticks and lets go of them.
    void StopGame();
    // Back to the start pose, standing or lying by the current hero's games left.
    void PreparePlayer();
    // Puts on the model of the current hero of the catalogue.
    void SelectSkin();

    void SetPlayerEnoughLives() { lyingIdle_ = false; }
    void SetPlayerNotEnoughLives() { lyingIdle_ = true; }

    bool isLyingIdle() const { return lyingIdle_; }
    const Vector3& StartPosition() const { return startPosition; }

  protected:
    void Start() override;

  private:
    Vector3 startPosition{0, 0, 0};
    Quaternion startRotation{1, 0, 0, 0};
    bool isMoveJoystickActive = false;
    bool isShootJoystickActive = false;
    bool lyingIdle_ = false;
};

}  // namespace vm
