#pragma once
// The player's whole progress: the record the save file holds. Members keep the order in which
// the file records them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/reflect.h"
#include "save/CharacterFeaturesToPlay.h"

namespace vm {

struct GeneralGameData {
    VM_RECORD(GeneralGameData)

    float TotalBestDistance = 0.0f;
    int32_t TotalScore = 0;
    int32_t TotalCoins = 0;
    // The older form of the unlocked list; null in every file written since the id list exists.
    std::optional<std::vector<int32_t>> UnlockedCharactersSeqNumbers;
    // Items are optional because a list entry in the file may be a null string.
    std::vector<std::optional<std::string>> UnlockedCharactersID;
    std::vector<CharacterFeaturesToPlay> CharacterFeaturesList;
    int32_t SelectedCharacterSeqNumber = 0;
    std::optional<std::string> SelectedCharacterID;
    int32_t ScoreFromInstallGame = 0;
    int32_t CoinsFromInstallGame = 0;
    int32_t RewardCoinsFromInstallGame = 0;
    int32_t DistanceFromInstallGame = 0;
    float TimeInSecondsOnLevelFromInstallGame = 0.0f;
    bool NotNeedTraining = false;
    int32_t CountPlayedGamesFromInstallGame = 0;

    // The file may record either list as a null reference. The game treats that exactly as an
    // empty list; the marks only carry the file's form through a load and a save (and through
    // `save dump` and `save write`). A marked list that gains items is written as a list.
    bool UnlockedCharactersIDIsNull = false;
    bool CharacterFeaturesListIsNull = false;

    // Member by member; floats compare by value, as the file stores them bit-exact anyway.
    friend bool operator==(const GeneralGameData&, const GeneralGameData&) = default;
};

// Brings what a file may hold but the game never writes back into range, once, on load and
// before the catalogue's caps are copied in: a float that is not finite reads as 0; an
// allowance's MaximumGames and MinutesToAddGame are not negative and its GamesLeft lies in
// [0, MaximumGames]; a refill clock reading later than `nowTicks` (a clock put right, a
// time-zone change, a bad file) becomes `nowTicks`, so the next game is never due more than one
// refill period ahead.
void MakeLoadedRecordSane(GeneralGameData& data, int64_t nowTicks);

}  // namespace vm
