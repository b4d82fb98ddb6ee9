#pragma once
// The zone inside a pharmacy: the grandma walking in finds her cart waiting, and the traffic
// outside gets as heavy as after a long run.

#include "platform/physics.h"
#include "platform/scene.h"

namespace vm {

class InsidePharmacyController : public Behaviour {
    VM_COMPONENT(InsidePharmacyController, Behaviour)

  public:
    // A hidden food cart, shown when she comes in.
    Ref<GameObject> PharmacyCart;

  protected:
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace vm
