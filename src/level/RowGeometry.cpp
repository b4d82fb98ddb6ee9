/*
 * Multiplies the collider's local x size by its absolute x scale, so mirrored rows stay positive;
 * failure leaves width untouched.
 */
#include "level/RowGeometry.h"

#include <cmath>

#include "platform/physics.h"

namespace vm {

bool RowWidth(const GameObject& row, float& width) {
    const BoxCollider* box = row.GetComponent<BoxCollider>();
    if (!box) {
        box = row.GetComponentInChildren<BoxCollider>(true);
    }
    if (!box) {
        return false;
    }
    width = box->size.x * std::fabs(box->transform().localScale().x);
    return true;
}

}  // namespace vm
