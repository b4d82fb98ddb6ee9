#pragma once
// A breakable piece of street furniture. So far only what the combo reads: the score it pays.

#include "platform/scene.h"

namespace vm {

class DemolitionEnviromentController : public Behaviour {
    VM_COMPONENT(DemolitionEnviromentController, Behaviour)

  public:
    int scoreToAdd = 0;
};

}  // namespace vm
