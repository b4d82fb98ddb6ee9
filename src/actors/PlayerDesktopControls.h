#pragma once
// Desktop ways to drive the hero's two on-screen sticks: the arrow keys or WASD hold the move
// stick, Space or a click on the level (not on the interface) taps the shoot stick, which
// punches along the hero's facing. Mouse dragging and the gamepad sticks reach the sticks
// through the sticks themselves.

#include "core/GameTypes.h"
#include "platform/scene.h"

namespace vm {

class Joystick;
class PlayerController;

class PlayerDesktopControls : public Behaviour {
    VM_COMPONENT(PlayerDesktopControls, Behaviour)

  public:
    Ref<Joystick> moveStick;
    Ref<Joystick> shootStick;
    bool keyboardMoves = true;
    bool spacePunches = true;
    bool clickPunches = true;

    bool isKeyboardHolding() const { return keyboardHolding_; }

  protected:
    void Start() override;
    void Update() override;

  private:
    void Punch();

    Ref<PlayerController> player;
    bool keyboardHolding_ = false;
    GameState lastState_ = GameState::Prepare;
};

}  // namespace vm
