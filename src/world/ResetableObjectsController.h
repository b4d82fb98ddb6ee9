#pragma once
// Restores its children by copy between runs: a pristine, inactive copy of each child stands by
// to replace the used one. Declared so that the start platform and content can name it; the
// restoring is still to come.

#include "platform/scene.h"

namespace vm {

class ResetableObjectsController : public Behaviour {
    VM_COMPONENT(ResetableObjectsController, Behaviour)

  public:
    void ResetObjects();
};

}  // namespace vm
