#pragma once
// A pick-up that pops up where it is dropped and spins until collected. Declared so that what
// drops it can call it; the pop-up and the collection are still to come.

#include "platform/scene.h"

namespace vm {

class BoosterController : public Behaviour {
    VM_COMPONENT(BoosterController, Behaviour)

  public:
    void ActivateBooster();
};

}  // namespace vm
