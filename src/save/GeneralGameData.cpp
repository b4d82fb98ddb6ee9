#include "save/GeneralGameData.h"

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

}  // namespace vm
