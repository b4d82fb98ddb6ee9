#pragma once
// Writes the save record as MS-NRBF bytes, in the shape the .NET serializer gives this graph:
// the record class with typed members, the two generic lists as system classes with their
// `_items`, `_size` and `_version`, the items as a string array and a class array, later entries
// of a class by reference to the first one's metadata, runs of nulls for spare capacity.

#include <cstdint>
#include <string_view>
#include <vector>

#include "save/GeneralGameData.h"

namespace vm {

inline constexpr std::string_view kSaveLibraryName =
    "VantryMobbel, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
inline constexpr std::string_view kGeneralGameDataClassName = "VantryMobbel.GeneralGameData";
inline constexpr std::string_view kCharacterFeaturesClassName =
    "VantryMobbel.CharacterFeaturesToPlay";

std::vector<uint8_t> WriteGeneralGameDataNrbf(const GeneralGameData& data);

}  // namespace vm
