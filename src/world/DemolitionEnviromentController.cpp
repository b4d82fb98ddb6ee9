#include "world/DemolitionEnviromentController.h"

namespace vm {

VM_REFLECT(DemolitionEnviromentController) {
    b.Field("scoreToAdd", &Self::scoreToAdd);
}

}  // namespace vm
