#include "level/LevelLineController.h"

namespace vm {

VM_REFLECT(LevelLineController) {
    b.Field("indexLineInRoadList", &Self::indexLineInRoadList);
}

}  // namespace vm
