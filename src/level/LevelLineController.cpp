/*
 * Keeps a row's record of taken things as a 64-bit mask: the dressing asks for a number, checks it
 * against the mask and offers the object it made, and a later reading adds whatever has vanished
 * since.
 */
#include "level/LevelLineController.h"

#include "world/DemolitionEnviromentController.h"

namespace vm {

VM_REFLECT(LevelLineController) {
    b.State("indexLineInRoadList", &Self::indexLineInRoadList);
    b.State("hasRandomSeed", &Self::hasRandomSeed);
    b.State("randomSeed", &Self::randomSeed);
    b.State("takenItems", &Self::takenItems);
    b.Property("itemCount", &Self::itemCount);
    b.Property("takenNow", &Self::TakenNow);
}

int LevelLineController::NextItem() {
    return itemCount_++;
}

// The range check comes before the shift, since shifting a 64-bit value by 64 or more is
// undefined; number 64 reads as not taken.
bool LevelLineController::WasTaken(int pItem) const {
    return pItem >= 0 && pItem < kMaxRememberedItems && ((takenItems >> pItem) & 1u) != 0;
}

void LevelLineController::Offer(int pItem, GameObject& pObject) {
    if (pItem >= 0 && pItem < kMaxRememberedItems) {
        items_[static_cast<size_t>(pItem)] = &pObject;
        offered_ |= std::uint64_t{1} << pItem;
    }
}

std::uint64_t LevelLineController::TakenNow() const {
    // Earlier bits carry over: with items 0 and 2 marked and offered item 3 now destroyed, 0b0101
    // becomes 0b1101.
    std::uint64_t taken = takenItems;
    for (int i = 0; i < kMaxRememberedItems && i < itemCount_; ++i) {
        // Left out this time (taken before), or not offered (a generator's coin that belongs
        // to other games) are not taken now.
        if (((offered_ >> i) & 1u) == 0) {
            continue;
        }
        const GameObject* object = items_[static_cast<size_t>(i)].get();
        const auto* prop =
            object ? object->GetComponent<DemolitionEnviromentController>() : nullptr;
        if (!object || !object->activeSelf() || (prop && prop->isBroken)) {
            taken |= std::uint64_t{1} << i;
        }
    }
    return taken;
}

}  // namespace vm
