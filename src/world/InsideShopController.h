#pragma once
// The zone inside a shop: a cart rolled in is filled for the location, and whoever comes in
// makes the traffic outside as heavy as after a long run.

#include "platform/physics.h"
#include "platform/scene.h"

namespace vm {

class InsideShopController : public Behaviour {
    VM_COMPONENT(InsideShopController, Behaviour)

  protected:
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace vm
