#pragma once
// The barbecue's trigger: a fist, a vehicle or the grandma reaching it dismays the seated figure.

#include "platform/physics.h"
#include "platform/scene.h"

namespace vm {

class BatmanSittedController;

class BarbequeController : public Behaviour {
    VM_COMPONENT(BarbequeController, Behaviour)

  public:
    Ref<BatmanSittedController> batmanSittedController;

  protected:
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace vm
