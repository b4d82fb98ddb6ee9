#include "world/ResetableObjectsController.h"

#include "core/NotBuiltYet.h"

namespace vm {

VM_REFLECT(ResetableObjectsController) {
    b.Operation("ResetObjects", &Self::ResetObjects);
}

void ResetableObjectsController::ResetObjects() {
    LogNotBuiltYet("ResetableObjectsController.ResetObjects");
}

}  // namespace vm
