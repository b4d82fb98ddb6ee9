#include "save/GeneralGameData.h"

#include <gtest/gtest.h>

#include "save/NrbfFormat.h"

namespace vm {
namespace {

// Scripts and the scene see the record through its reflection table; the file through the
// codec's member list. Both must name the same members in the same order.
TEST(GeneralGameData, ReflectionMatchesTheFileMembers) {
    const auto& members = GeneralGameData::StaticRecord().members;
    ASSERT_EQ(members.size(), nrbf::kGeneralGameDataMembers.size());
    for (size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(members[i].name, nrbf::kGeneralGameDataMembers[i]);
    }
    const auto& features = CharacterFeaturesToPlay::StaticRecord().members;
    ASSERT_EQ(features.size(), nrbf::kCharacterFeaturesMembers.size());
    for (size_t i = 0; i < features.size(); ++i) {
        EXPECT_EQ(features[i].name, nrbf::kCharacterFeaturesMembers[i]);
    }
}

TEST(GeneralGameData, NewRecordHasEmptyListsAndNulls) {
    const GeneralGameData d;
    EXPECT_FALSE(d.UnlockedCharactersSeqNumbers.has_value());
    EXPECT_TRUE(d.UnlockedCharactersID.empty());
    EXPECT_TRUE(d.CharacterFeaturesList.empty());
    EXPECT_FALSE(d.SelectedCharacterID.has_value());
    EXPECT_EQ(d, GeneralGameData{});
}

}  // namespace
}  // namespace vm
