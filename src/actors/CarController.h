#pragma once
// A vehicle of the traffic. So far only what the combo reads: the score it pays when broken.

#include "platform/scene.h"

namespace vm {

class CarController : public Behaviour {
    VM_COMPONENT(CarController, Behaviour)

  public:
    int scoreToAdd = 0;
};

}  // namespace vm
