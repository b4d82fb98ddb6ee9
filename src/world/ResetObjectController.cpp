/*
 * Passes the ResetObject operation on to whatever is bound to the event.
 */
#include "world/ResetObjectController.h"

namespace vm {

VM_REFLECT(ResetObjectController) {
    b.Field("ResetObjectEvent", &Self::ResetObjectEvent);
    b.Operation("ResetObject", &Self::ResetObject);
}

void ResetObjectController::ResetObject() {
    ResetObjectEvent.Invoke();
}

}  // namespace vm
