#pragma once
// The taps that are not on a control: on the main screen a tap, a click, Space, Enter or gamepad
// A starts a run (not while another panel is open over it, nor when the hero has no games left);
// on the training panel it carries on; during a pause it starts the resume countdown (Escape
// pauses a run through the pause panel and resumes it too); on the game-over screen it prepares
// the next run, again only while no panel is open over it.

#include "platform/scene.h"

namespace vm {

class MainScreenTapControl : public Behaviour {
    VM_COMPONENT(MainScreenTapControl, Behaviour)

  public:
    // Seconds the main screen waits before it takes a tap (a tap that ended the last screen
    // must not start the next run at once).
    float acceptAfterSeconds = 0.3f;

    // What a tap does in the current state.
    void Tap();

  protected:
    void Update() override;

  private:
    float shownFor_ = 0;
    int lastState_ = -1;
};

}  // namespace vm
