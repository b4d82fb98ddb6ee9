#include "world/CoinController.h"

#include "core/NotBuiltYet.h"

namespace vm {

VM_REFLECT(CoinController) {
    b.Operation("ActivateCoin", &Self::ActivateCoin);
}

void CoinController::ActivateCoin() {
    LogNotBuiltYet("CoinController.ActivateCoin");
}

}  // namespace vm
