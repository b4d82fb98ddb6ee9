#pragma once
// The cue over a knocked-down hero: a bar that empties as the stun runs out, with a few stars
// circling above it, so the player sees at once that the hero is down and when he is up again.
// It follows the hero's position (not his tumble) and turns to face the camera.

#include "platform/scene.h"

namespace vm {

class PlayerController;

class StunCueController : public Behaviour {
    VM_COMPONENT(StunCueController, Behaviour)

  public:
    // Shown only during a knock-down.
    Ref<GameObject> cue;
    // Scaled along its x from 1 (a fresh knock-down) to 0 (the hero stands up); its pivot is
    // the bar's left end.
    Ref<Transform> fill;
    // Above the hero's feet, units.
    float heightAboveHero = 2.1f;

    bool isShown() const;
    float fillShare() const;

  protected:
    void Start() override;
    void Update() override;

  private:
    Ref<PlayerController> player;
};

}  // namespace vm
