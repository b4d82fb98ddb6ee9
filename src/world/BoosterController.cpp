#include "world/BoosterController.h"

#include "core/NotBuiltYet.h"

namespace vm {

VM_REFLECT(BoosterController) {
    b.Operation("ActivateBooster", &Self::ActivateBooster);
}

void BoosterController::ActivateBooster() {
    LogNotBuiltYet("BoosterController.ActivateBooster");
}

}  // namespace vm
