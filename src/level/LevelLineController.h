#pragma once
// Sits on every row of the level: the row's index in the generator's list, so that a row can
// ask what it and its neighbours are; and what the row needs to be built again as it was when
// the generator gives it up far behind and makes it anew later: its own random seed, and which
// of the things it offers (coins, props) were taken.

#include <array>
#include <cstdint>

#include "platform/scene.h"

namespace vm {

class LevelLineController : public Behaviour {
    VM_COMPONENT(LevelLineController, Behaviour)

  public:
    // Things a row remembers as taken; any beyond are offered again when it is rebuilt.
    static constexpr int kMaxRememberedItems = 64;

    int indexLineInRoadList = 0;
    // Set by the generator before the row dresses itself: the row's dressing draws from this
    // seed alone (see Random::Scope), so a row made again from it looks the same.
    bool hasRandomSeed = false;
    std::uint32_t randomSeed = 0;
    // Bit i: the i-th thing the row offered was taken before it was last given up.
    std::uint64_t takenItems = 0;

    // The things a row offers (a coin on a tile, a prop, a generator's coin) are numbered in the
    // order the row's dressing makes them, which a row made from the same seed repeats.
    // The number of the next one.
    int NextItem();
    // Whether that one was taken before: it is left out this time.
    bool WasTaken(int pItem) const;
    // The thing made under that number.
    void Offer(int pItem, GameObject& pObject);
    // takenItems with the things taken since the row was made: gone, collected (switched off)
    // or broken.
    std::uint64_t TakenNow() const;
    int itemCount() const { return itemCount_; }

  private:
    std::array<Ref<GameObject>, kMaxRememberedItems> items_{};
    // Bit i: item i was made (a destroyed one reads as none, like one never made).
    std::uint64_t offered_ = 0;
    int itemCount_ = 0;
};

}  // namespace vm
