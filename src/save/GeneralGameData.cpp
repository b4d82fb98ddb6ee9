/*
 * Binds the general save record's members to string keys for reflection, and repairs out-of-range
 * values in a loaded record. The repair edits the record in place and takes the current time from
 * its caller.
 */
#include "save/GeneralGameData.h"

#include <algorithm>
#include <cmath>

namespace vm {

VM_REFLECT_RECORD(GeneralGameData) {
    b.Field("TotalBestDistance", &Self::TotalBestDistance);
    b.Field("TotalScore", &Self::TotalScore);
    b.Field("TotalCoins", &Self::TotalCoins);
    b.Field("UnlockedCharactersSeqNumbers", &Self::UnlockedCharactersSeqNumbers);
    b.Field("UnlockedCharactersID", &Self::UnlockedCharactersID);
    b.Field("CharacterFeaturesList", &Self::CharacterFeaturesList);
    b.Field("SelectedCharacterSeqNumber", &Self::SelectedCharacterSeqNumber);
    b.Field("SelectedCharacterID", &Self::SelectedCharacterID);
    b.Field("ScoreFromInstallGame", &Self::ScoreFromInstallGame);
    b.Field("CoinsFromInstallGame", &Self::CoinsFromInstallGame);
    b.Field("RewardCoinsFromInstallGame", &Self::RewardCoinsFromInstallGame);
    b.Field("DistanceFromInstallGame", &Self::DistanceFromInstallGame);
    b.Field("TimeInSecondsOnLevelFromInstallGame", &Self::TimeInSecondsOnLevelFromInstallGame);
    b.Field("NotNeedTraining", &Self::NotNeedTraining);
    b.Field("CountPlayedGamesFromInstallGame", &Self::CountPlayedGamesFromInstallGame);
}

namespace {

// NaN and both infinities become 0; finite values, negative ones included, stay.
void MakeFinite(float& value) {
    if (!std::isfinite(value)) {
        value = 0.0f;
    }
}

}  // namespace

void MakeLoadedRecordSane(GeneralGameData& data, int64_t nowTicks) {
    MakeFinite(data.TotalBestDistance);
    MakeFinite(data.TimeInSecondsOnLevelFromInstallGame);
    for (CharacterFeaturesToPlay& entry : data.CharacterFeaturesList) {
        entry.MaximumGames = std::max(entry.MaximumGames, 0);
        entry.MinutesToAddGame = std::max(entry.MinutesToAddGame, 0);
        // Needs the maximum raised to at least 0 first, because std::clamp is undefined when its
        // low bound exceeds the high one. A saved 7 of 5 becomes 5; with a maximum of -2 it
        // becomes 0.
        entry.GamesLeft = std::clamp(entry.GamesLeft, 0, entry.MaximumGames);
        // A reading ahead of now, as after the clock was set back, is pulled to now; earlier
        // readings stay.
        if (entry.TimePlayToAddGame > nowTicks) {
            entry.TimePlayToAddGame = nowTicks;
        }
    }
}

}  // namespace vm
