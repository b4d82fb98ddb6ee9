#pragma once
// The pieces of the .NET binary serialization format (MS-NRBF) that the save file's reader and
// writer share: record types, member types, primitive types and the class and member names the
// save record's graph uses.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vm::nrbf {

enum class RecordType : uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

enum class BinaryArrayType : uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

// "ClassWithMembersAndTypes" and so on; "record type N" for anything unknown.
std::string_view RecordTypeName(uint8_t type);
std::string_view PrimitiveTypeName(uint8_t type);

// Fixed size of a primitive value in bytes; 0 for the variable-length ones (Char, Decimal) and
// for values that are not primitive types at all.
size_t PrimitiveSize(uint8_t type);
bool IsValuePrimitive(uint8_t type);  // a type a member or array element may hold

// The save record's member names in the order the record declares and writes them. The reader
// recognises the classes of the graph by these sets, not by their type names, so that files
// written under another assembly or namespace still load.
inline constexpr std::array<std::string_view, 15> kGeneralGameDataMembers = {
    "TotalBestDistance",
    "TotalScore",
    "TotalCoins",
    "UnlockedCharactersSeqNumbers",
    "UnlockedCharactersID",
    "CharacterFeaturesList",
    "SelectedCharacterSeqNumber",
    "SelectedCharacterID",
    "ScoreFromInstallGame",
    "CoinsFromInstallGame",
    "RewardCoinsFromInstallGame",
    "DistanceFromInstallGame",
    "TimeInSecondsOnLevelFromInstallGame",
    "NotNeedTraining",
    "CountPlayedGamesFromInstallGame",
};

inline constexpr std::array<std::string_view, 6> kCharacterFeaturesMembers = {
    "CharacterID",      "GamesLeft",         "MaximumGames",
    "MinutesToAddGame", "TimePlayToAddGame", "TimeLastGame",
};

// A generic list keeps its items array, its count and a change counter.
inline constexpr std::string_view kListItems = "_items";
inline constexpr std::string_view kListSize = "_size";
inline constexpr std::string_view kListVersion = "_version";

}  // namespace vm::nrbf
