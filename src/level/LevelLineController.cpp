/*
 * Registers the row index as state under its own name.
 */
#include "level/LevelLineController.h"

namespace vm {

VM_REFLECT(LevelLineController) {
    b.State("indexLineInRoadList", &Self::indexLineInRoadList);
}

}  // namespace vm
