#pragma once
// Sits on every row of the level: the row's index in the generator's list, so that a row can
// ask what it and its neighbours are.

#include "platform/scene.h"

namespace vm {

class LevelLineController : public Behaviour {
    VM_COMPONENT(LevelLineController, Behaviour)

  public:
    int indexLineInRoadList = 0;
};

}  // namespace vm
