#pragma once
// A reset hook: callbacks bound in the scene, fired when the area it sits in is made ready for
// a run. Declared so that the start platform and content can name it; firing is still to come.

#include "platform/scene.h"

namespace vm {

class ResetObjectController : public Behaviour {
    VM_COMPONENT(ResetObjectController, Behaviour)

  public:
    void ResetObject();
};

}  // namespace vm
