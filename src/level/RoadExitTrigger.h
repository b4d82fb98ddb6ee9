#pragma once
// The far end of a lane: a vehicle whose body drives into it leaves the road and goes back to its
// pool.

#include "platform/scene.h"

namespace vm {

class RoadExitTrigger : public Behaviour {
    VM_COMPONENT(RoadExitTrigger, Behaviour)

  protected:
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace vm
