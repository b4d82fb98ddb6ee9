#pragma once
// Turns its object steadily about a local axis: pick-ups, signs and props that catch the eye.

#include "platform/scene.h"

namespace vm {

class Spinner : public Behaviour {
    VM_COMPONENT(Spinner, Behaviour)
  public:
    Vector3 axis{0, 1, 0};
    float degreesPerSecond = 90;
    // Keeps turning while the game is paused (menus).
    bool unscaledTime = false;

    void SetSpeed(float pDegreesPerSecond) { degreesPerSecond = pDegreesPerSecond; }
    void Reverse() { degreesPerSecond = -degreesPerSecond; }
    // Degrees turned since it was created (negative when turning backwards).
    float turnedDegrees() const { return turned_; }

  protected:
    void Update() override;

  private:
    float turned_ = 0;
};

}  // namespace vm
