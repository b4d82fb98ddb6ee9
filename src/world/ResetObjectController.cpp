#include "world/ResetObjectController.h"

#include "core/NotBuiltYet.h"

namespace vm {

VM_REFLECT(ResetObjectController) {
    b.Operation("ResetObject", &Self::ResetObject);
}

void ResetObjectController::ResetObject() {
    LogNotBuiltYet("ResetObjectController.ResetObject");
}

}  // namespace vm
