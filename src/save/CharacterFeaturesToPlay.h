#pragma once
// One hero's play allowance as the save file keeps it.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/reflect.h"

namespace vm {

struct CharacterFeaturesToPlay {
    VM_RECORD(CharacterFeaturesToPlay)

    // Any string in the save file may be null, so the hero id may be missing.
    std::optional<std::string> CharacterID;
    int32_t GamesLeft = 0;
    int32_t MaximumGames = 0;
    int32_t MinutesToAddGame = 0;
    // Local clock readings in ticks of 100 ns; 0 means the refill has not started.
    int64_t TimePlayToAddGame = 0;
    int64_t TimeLastGame = 0;

    friend bool operator==(const CharacterFeaturesToPlay&,
                           const CharacterFeaturesToPlay&) = default;
};

}  // namespace vm
