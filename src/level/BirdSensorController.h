#pragma once
// A trigger somewhere in a bird's hierarchy that sends the bird off when the hero enters it, so
// the bird may notice him from further away than its own collider reaches.

#include "platform/scene.h"

namespace vm {

class BirdController;

class BirdSensorController : public Behaviour {
    VM_COMPONENT(BirdSensorController, Behaviour)

  public:
    BirdController* bird() const { return birdController.get(); }

  protected:
    void Awake() override;
    void OnTriggerEnter(Collider& other) override;

  private:
    Ref<BirdController> birdController;
};

}  // namespace vm
