#pragma once
// A reset hook: operations bound in content, fired in binding order when the area it sits in is
// made ready for a run. Content binds them the way a button's click is bound:
//   "ResetObjectEvent": [{"target": "./Bench:DemolitionEnviromentController",
//                         "operation": "ResetObject"}]
// so an object that others refer to can be put right in place instead of being replaced.

#include "platform/scene.h"
#include "platform/ui.h"

namespace vm {

class ResetObjectController : public Behaviour {
    VM_COMPONENT(ResetObjectController, Behaviour)

  public:
    // Operations without arguments; a missing target or operation is logged and skipped.
    UIEvent<> ResetObjectEvent;

    void ResetObject();
};

}  // namespace vm
