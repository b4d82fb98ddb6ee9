#pragma once
// The extent of a level row along x: the x size of its box collider (on the row's root, else the
// first one below it), scaled like the row.

#include "platform/scene.h"

namespace vm {

// False when the row has no box collider.
bool RowWidth(const GameObject& row, float& width);

}  // namespace vm
