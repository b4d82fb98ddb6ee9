/*
 * Binds one hero's allowance fields to string keys for reflection, covering every member that the
 * record's equality operator compares.
 */
#include "save/CharacterFeaturesToPlay.h"

namespace vm {

VM_REFLECT_RECORD(CharacterFeaturesToPlay) {
    b.Field("CharacterID", &Self::CharacterID);
    b.Field("GamesLeft", &Self::GamesLeft);
    b.Field("MaximumGames", &Self::MaximumGames);
    b.Field("MinutesToAddGame", &Self::MinutesToAddGame);
    b.Field("TimePlayToAddGame", &Self::TimePlayToAddGame);
    b.Field("TimeLastGame", &Self::TimeLastGame);
}

}  // namespace vm
