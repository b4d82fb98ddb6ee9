#include "actors/CarController.h"

namespace vm {

VM_REFLECT(CarController) {
    b.Field("scoreToAdd", &Self::scoreToAdd);
}

}  // namespace vm
