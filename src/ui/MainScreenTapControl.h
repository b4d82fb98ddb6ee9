#pragma once
// The taps that are not on a control: on the main screen a tap, a click, Space, Enter or gamepad
// A starts a run (not while another panel is open over it, nor when the hero has no games left);
// on the training panel it carries on; during a pause it starts the resume countdown (Escape
// pauses a run through the pause panel and resumes it too); on the game-over screen it prepares
// the next run, again only while no panel is open over it. The game-over screen's "Play again"
// comes here too.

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
    // "Play again": prepares the next run (with the interstitial when one is due) and starts it
    // when the current hero has a game left, once the advertisement's card (or any panel over
    // the main screen) has gone; without a game left the main screen stays and says so.
    void PlayAgain();

  protected:
    void Update() override;

  private:
    // Starts the run PlayAgain asked for, unless a panel still covers the main screen.
    void StartRequestedRun();

    float shownFor_ = 0;
    int lastState_ = -1;
    // A PlayAgain waits for the advertisement's card to close.
    bool runRequested_ = false;
};

}  // namespace vm
