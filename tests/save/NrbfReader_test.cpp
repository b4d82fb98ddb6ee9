/*
 * Checks the save record's binary codec from both ends: fixtures are decoded from Base64, read
 * into a GeneralGameData and compared with their JSON twins, then written back and read again. The
 * writer is also held to the record order that another serializer produced. For encodings the
 * writer never emits, Stream assembles bytes by hand; for inputs that must be refused, Patched
 * mostly alters a few bytes of a valid fixture, and the reader's message and offset are checked.
 * Many byte patterns below spell out object ids and lengths of the typical and legacy fixtures, so
 * regenerating those files means updating the patterns too.
 */
#include "save/NrbfReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "save/Base64.h"
#include "save/NrbfFormat.h"
#include "save/NrbfWriter.h"
#include "save/SaveJson.h"
#include "save_fixtures.h"

namespace vm {
namespace {

using test::ReadText;
using test::SaveFixtureNames;
using test::SaveFixturePath;

// The dat file holds Base64 text, not raw bytes. EXPECT is used because ASSERT compiles only in
// functions that return void; after a failed decode the caller goes on with whatever bytes came
// out, so later failures in the same test may only be echoes of this one.
std::vector<uint8_t> FixtureBytes(const std::string& name) {
    Base64Result b = Base64Decode(ReadText(SaveFixturePath(name, "dat")));
    EXPECT_TRUE(b.ok) << name << ": " << b.message;
    return b.bytes;
}

GeneralGameData FixtureRecord(const std::string& name) {
    NrbfReadResult r = ReadGeneralGameDataNrbf(FixtureBytes(name));
    EXPECT_TRUE(r.ok) << name << ": " << r.error.Describe();
    return r.record;
}

// Equal JSON, with numbers compared as 32-bit floats where either side has a fraction or an
// exponent (the fixtures print floats in another tool's notation), and keys in the same order.
void ExpectSameJson(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b,
                    const std::string& where) {
    // One float can be printed in several ways: 123.45 and 123.449997 differ as doubles but round
    // to the same 32-bit float. This branch comes before the type check because 300.0 parses as a
    // float and 300 as an integer, which would otherwise count as different types.
    if (a.is_number_float() || b.is_number_float()) {
        ASSERT_TRUE(a.is_number() && b.is_number()) << where;
        EXPECT_EQ(static_cast<float>(a.get<double>()), static_cast<float>(b.get<double>()))
            << where;
        return;
    }
    // The JSON library gives a parsed whole number an unsigned type, or a signed one if it is
    // negative, so equal texts get equal types. That holds while both sides come from parse; a
    // document built from int values in code could fail here with equal numbers.
    ASSERT_EQ(a.type(), b.type()) << where;
    if (a.is_object()) {
        // The loop advances ib without checking its end, so equal sizes must be established first.
        // A failed ASSERT in the recursive call leaves only that call, and the walk goes on with
        // the next key.
        ASSERT_EQ(a.size(), b.size()) << where;
        auto ia = a.begin();
        auto ib = b.begin();
        for (; ia != a.end(); ++ia, ++ib) {
            ASSERT_EQ(ia.key(), ib.key()) << where;
            ExpectSameJson(ia.value(), ib.value(), where + "." + ia.key());
        }
    } else if (a.is_array()) {
        ASSERT_EQ(a.size(), b.size()) << where;
        for (size_t i = 0; i < a.size(); ++i) {
            ExpectSameJson(a[i], b[i], where + "[" + std::to_string(i) + "]");
        }
    } else {
        EXPECT_EQ(a, b) << where;
    }
}

TEST(NrbfReader, EveryFixtureReadsAsItsJson) {
    for (const std::string& name : SaveFixtureNames()) {
        SCOPED_TRACE(name);
        const GeneralGameData record = FixtureRecord(name);
        const auto expected =
            nlohmann::ordered_json::parse(ReadText(SaveFixturePath(name, "json")));
        const auto actual = nlohmann::ordered_json::parse(GeneralGameDataToJson(record));
        ExpectSameJson(actual, expected, name);

        // The other direction: the fixture's JSON, read by the save's own JSON reader, must give
        // the very record that the binary file gave.
        GeneralGameData fromJson;
        std::string error;
        ASSERT_TRUE(
            GeneralGameDataFromJson(ReadText(SaveFixturePath(name, "json")), fromJson, error))
            << error;
        EXPECT_EQ(fromJson, record);
    }
}

TEST(NrbfReader, FixtureDetailsSurviveExactly) {
    const GeneralGameData ticks = FixtureRecord("big-ticks");
    ASSERT_EQ(ticks.CharacterFeaturesList.size(), 2u);
    // This is 2^53 + 1, the first whole number a double cannot hold: a detour through one would
    // give 9007199254740992. Ticks therefore have to stay 64-bit integers all the way, in the
    // binary file and in the JSON.
    EXPECT_EQ(ticks.CharacterFeaturesList[0].TimePlayToAddGame, 9007199254740993);
    EXPECT_EQ(ticks.CharacterFeaturesList[1].TimePlayToAddGame, INT64_MAX);
    EXPECT_EQ(ticks.TotalScore, INT32_MAX);
    EXPECT_EQ(ticks.TimeInSecondsOnLevelFromInstallGame, 3.40282347e38f);

    const GeneralGameData shared = FixtureRecord("shared-strings");
    EXPECT_EQ(shared.SelectedCharacterID, "ID_Superman");
    EXPECT_EQ(shared.UnlockedCharactersID[0], "ID_Superman");
    EXPECT_EQ(shared.CharacterFeaturesList[0].CharacterID, "ID_Superman");

    const GeneralGameData legacy = FixtureRecord("legacy");
    EXPECT_EQ(legacy.UnlockedCharactersSeqNumbers, (std::vector<int32_t>{0, 2}));
    EXPECT_FALSE(legacy.SelectedCharacterID.has_value());

    const GeneralGameData unicode = FixtureRecord("unicode");
    EXPECT_EQ(unicode.UnlockedCharactersID[1], "ID_\xF0\x9F\x8E\x84");
    // The size is in UTF-8 bytes. 143 is above 127, so the string's length prefix takes two bytes,
    // which the short ids checked above do not need.
    EXPECT_EQ(unicode.UnlockedCharactersID[2]->size(), 3u + 140u);
}

TEST(NrbfWriter, RecordRoundTripsForEveryFixture) {
    for (const std::string& name : SaveFixtureNames()) {
        SCOPED_TRACE(name);
        const GeneralGameData record = FixtureRecord(name);
        // The two records are compared, not the bytes: list capacities and shared strings may be
        // encoded differently in two valid files that hold the same record.
        NrbfReadResult again = ReadGeneralGameDataNrbf(WriteGeneralGameDataNrbf(record));
        ASSERT_TRUE(again.ok) << again.error.Describe();
        EXPECT_EQ(again.record, record);
    }
}

TEST(NrbfWriter, RoundTripsNullsAndEdgeValues) {
    GeneralGameData d;
    d.TotalBestDistance = -0.0f;
    // An empty list is not an absent one, just as the empty SelectedCharacterID below is not a
    // null one; both differences have to survive the file.
    d.UnlockedCharactersSeqNumbers = std::vector<int32_t>{};
    // Nulls at the start and as a run between values: a run counted wrongly would move "b" to
    // another index or change the size.
    d.UnlockedCharactersID = {std::nullopt, "a", std::nullopt, std::nullopt, "b"};
    CharacterFeaturesToPlay c;
    c.TimePlayToAddGame = (int64_t{1} << 53) + 1;
    c.TimeLastGame = INT64_MIN;
    d.CharacterFeaturesList.assign(300, c);  // 212 spare slots: a long null run
    d.SelectedCharacterID = "";
    d.TimeInSecondsOnLevelFromInstallGame = 1e-45f;  // the smallest subnormal
    NrbfReadResult r = ReadGeneralGameDataNrbf(WriteGeneralGameDataNrbf(d));
    ASSERT_TRUE(r.ok) << r.error.Describe();
    EXPECT_EQ(r.record, d);
    // Needed besides the comparison above, because -0.0f == 0.0f is true and a lost sign would go
    // unnoticed.
    EXPECT_TRUE(std::signbit(r.record.TotalBestDistance));
}

// Fixtures whose graph has no shared strings and list capacities a list grown by adding items
// would have: our file must list the same records in the same order.
TEST(NrbfWriter, WritesTheRecordKindsOfTheIndependentSerializer) {
    for (const std::string name : {"new", "typical", "legacy", "big-ticks", "unicode"}) {
        SCOPED_TRACE(name);
        NrbfRecordListing theirs = ListNrbfRecords(FixtureBytes(name));
        ASSERT_TRUE(theirs.ok) << theirs.error.Describe();
        NrbfRecordListing ours = ListNrbfRecords(WriteGeneralGameDataNrbf(FixtureRecord(name)));
        ASSERT_TRUE(ours.ok) << ours.error.Describe();
        EXPECT_EQ(ours.kinds, theirs.kinds);
    }
    // The loop above sends both streams through the same lister, so a mistake in the lister could
    // cancel out. The written list pins it down. It also shows the layout: the root's members come
    // first with references to both lists, the lists and their arrays follow, each array ends in a
    // run of nulls for its spare slots, and the second entry is a ClassWithId that reuses the
    // first one's class description.
    NrbfRecordListing typical = ListNrbfRecords(FixtureBytes("typical"));
    const std::vector<std::string> expected = {
        "SerializedStreamHeader",   "BinaryLibrary",
        "ClassWithMembersAndTypes", "ObjectNull",
        "MemberReference",          "MemberReference",
        "BinaryObjectString",       "SystemClassWithMembersAndTypes",
        "MemberReference",          "SystemClassWithMembersAndTypes",
        "MemberReference",          "ArraySingleString",
        "BinaryObjectString",       "BinaryObjectString",
        "ObjectNullMultiple256",    "BinaryArray",
        "MemberReference",          "MemberReference",
        "ObjectNullMultiple256",    "ClassWithMembersAndTypes",
        "BinaryObjectString",       "ClassWithId",
        "BinaryObjectString",       "MessageEnd"};
    EXPECT_EQ(typical.kinds, expected);
}

TEST(NrbfWriter, UsesTheGamesOwnNames) {
    const std::vector<uint8_t> bytes = WriteGeneralGameDataNrbf(FixtureRecord("typical"));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find(kSaveLibraryName), std::string::npos);
    EXPECT_NE(text.find(kGeneralGameDataClassName), std::string::npos);
    // The fixtures name their classes under NrbfPeer. The record carries no class names, so a file
    // written from a fixture's record must show the names of the save format and no trace of that
    // one.
    EXPECT_EQ(text.find("NrbfPeer"), std::string::npos);
}

// ---- other valid encodings --------------------------------------------------------------------

// Builds MS-NRBF streams by hand, for encodings our writer never produces.
struct Stream {
    std::vector<uint8_t> b;
    Stream& U8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Stream& I32(int32_t v) {
        for (int i = 0; i < 4; ++i) {
            // Converting to unsigned before the shift gives the two's complement bytes, lowest
            // first: -1 becomes ff ff ff ff.
            U8(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        }
        return *this;
    }
    Stream& I64(int64_t v) {
        for (int i = 0; i < 8; ++i) {
            U8(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
        }
        return *this;
    }
    Stream& Str(std::string_view s) {
        auto n = static_cast<uint32_t>(s.size());
        // The length goes out in groups of seven bits, lowest first, with the high bit set on
        // every byte but the last. 300 becomes 0xac 0x02: 300 & 0x7f is 0x2c, plus 0x80, and 300
        // >> 7 is 2. The narrowing cast drops the bits that belong to later groups.
        while (n >= 0x80) {
            U8(static_cast<uint8_t>(n | 0x80));
            n >>= 7;
        }
        U8(static_cast<uint8_t>(n));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Record type 0, the root's object id, a header id, then major version 1 and minor version 0:
    // 17 bytes in all.
    Stream& Header(int32_t root) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
    // In a class without member type information a primitive value has to be a record of its own:
    // the record type, the primitive type, then the value. Long, Float and Bool follow the same
    // pattern with their own type codes.
    Stream& Int(int32_t v) { return U8(8).U8(8).I32(v); }  // MemberPrimitiveTyped Int32
    Stream& Long(int64_t v) { return U8(8).U8(9).I64(v); }
    Stream& Float(float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        return U8(8).U8(11).I32(static_cast<int32_t>(bits));
    }
    Stream& Bool(bool v) { return U8(8).U8(1).U8(v ? 1 : 0); }
    Stream& Ref(int32_t id) { return U8(9).I32(id); }
    Stream& String(int32_t id, std::string_view s) { return U8(6).I32(id).Str(s); }
    Stream& Null() { return U8(10); }
    Stream& Members(std::vector<std::string_view> names) {
        I32(static_cast<int32_t>(names.size()));
        for (auto n : names) {
            Str(n);
        }
        return *this;
    }
};

// The typical fixture's record in an encoding as far from the serializer's as the format allows:
// no member type information, members in reverse order, other names, the library defined after
// its first use, a forward reference to a string defined inside a list, object arrays, an
// offset binary array, inline class entries, the second entry by ClassWithId.
std::vector<uint8_t> UntypedTypical() {
    Stream s;
    s.Header(100);
    // With the names reversed, the values below must run from the last member to the first as
    // well: 42 belongs to the last name, 123.45f to the first.
    std::vector<std::string_view> names(nrbf::kGeneralGameDataMembers.rbegin(),
                                        nrbf::kGeneralGameDataMembers.rend());
    s.U8(3).I32(100).Str("Elsewhere.Progress").Members(names).I32(7);  // ClassWithMembers
    s.Int(42);                                                         // CountPlayedGames...
    s.Bool(true);
    s.Float(3600.5f);
    s.Int(17).Int(40).Int(300).Int(20000);
    s.Ref(205);  // SelectedCharacterID: forward, defined inside the string list's items
    s.Int(1);
    s.Ref(300);                                     // CharacterFeaturesList
    s.U8(12).I32(7).Str("Elsewhere, Version=9.9");  // a library between member values
    s.Ref(200);                                     // UnlockedCharactersID
    s.Null();                                       // UnlockedCharactersSeqNumbers
    s.Int(87).Int(5400).Float(123.45f);
    // The string list, untyped, members in another order.
    s.U8(2).I32(200).Str("Some.StringList").Members({"_version", "_size", "_items"});
    // The values follow the names just given, so 9 is _version, 2 is _size and the reference is
    // _items. The typical fixture has _version 2 and the records must still be equal, so the
    // version must not influence the result.
    s.Int(9).Int(2).Ref(201);
    s.U8(16).I32(201).I32(5);  // ArraySingleObject of 5
    s.String(202, "ID_Superman").U8(6).I32(205).Str("ID_ChristmasDeer");
    // The two strings and this run of three nulls fill the five slots. Only the first two count,
    // as _size says; the rest is spare capacity.
    s.U8(14).I32(3);  // ObjectNullMultiple
    // The features list with an offset binary array of class elements, entries inline.
    s.U8(2).I32(300).Str("Some.FeatureList").Members({"_items", "_size"});
    // The array stands directly where the value of _items belongs, not behind a reference. Its
    // three slots are filled by the inline entry, the ClassWithId entry and the null, and only
    // after them comes _size.
    s.U8(7).I32(301).U8(3).I32(1).I32(3).I32(5).U8(2);  // SingleOffset, lower bound 5, Object
    s.U8(3).I32(302).Str("X.Entry").Members({"TimeLastGame", "CharacterID", "GamesLeft",
                                             "MaximumGames", "MinutesToAddGame",
                                             "TimePlayToAddGame"});
    // The library id closes the class description. The six values that follow are in the order of
    // the names above, which is not the order of the fixture, so they can only be matched by name.
    s.I32(7);
    s.Long(639012345678909999).Ref(202).Int(7).Int(10).Int(30).Long(639012345678901234);
    // Object 303 takes its names and their order from object 302, so the next line starts with
    // TimeLastGame again.
    s.U8(1).I32(303).I32(302);  // ClassWithId
    s.Long(0).String(304, "ID_ChristmasDeer").Int(10).Int(10).Int(30).Long(639000000000000000);
    s.Null();
    s.Int(2);  // _size of the features list
    s.U8(11);
    return s.b;
}

TEST(NrbfReader, AcceptsAnyValidEncodingOfTheGraph) {
    NrbfReadResult r = ReadGeneralGameDataNrbf(UntypedTypical());
    ASSERT_TRUE(r.ok) << r.error.Describe();
    EXPECT_EQ(r.record, FixtureRecord("typical"));
}

TEST(NrbfReader, AcceptsAPrimitiveBinaryArrayAndRectangularArraysElsewhere) {
    // The legacy record with its sequence numbers as a BinaryArray of Int32, and an unrelated
    // 2x2 rectangular array of strings before MessageEnd.
    GeneralGameData legacy = FixtureRecord("legacy");
    std::vector<uint8_t> bytes = FixtureBytes("legacy");
    // The head of an ArraySinglePrimitive: object id 3, length 2, element type Int32. Only this
    // head is swapped for a BinaryArray head; the two values behind it are laid out alike in both
    // forms and stay in place.
    const std::vector<uint8_t> single = {0x0f, 3, 0, 0, 0, 2, 0, 0, 0, 8};
    auto at = std::search(bytes.begin(), bytes.end(), single.begin(), single.end());
    ASSERT_NE(at, bytes.end());
    Stream replacement;
    replacement.U8(7).I32(3).U8(0).I32(1).I32(2).U8(0).U8(8);  // Single, Primitive Int32
    // erase returns a valid iterator to the gap, which the insert needs because the old one is
    // invalid by then.
    at = bytes.erase(at, at + static_cast<std::ptrdiff_t>(single.size()));
    bytes.insert(at, replacement.b.begin(), replacement.b.end());
    Stream extra;
    extra.U8(7).I32(900).U8(2).I32(2).I32(2).I32(2).U8(1);  // Rectangular 2x2 of String
    // The four cells of the 2x2 array: one string, a run of two nulls and a reference back to the
    // string. No member refers to object 900, so the record must come out unchanged.
    extra.String(901, "a").U8(13).U8(2).Ref(901);
    // The last byte is MessageEnd, and the extra record has to stand before it.
    bytes.insert(bytes.end() - 1, extra.b.begin(), extra.b.end());
    NrbfReadResult r = ReadGeneralGameDataNrbf(bytes);
    ASSERT_TRUE(r.ok) << r.error.Describe();
    EXPECT_EQ(r.record, legacy);
}

// ---- refused inputs ---------------------------------------------------------------------------

std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, const std::vector<uint8_t>& find,
                             const std::vector<uint8_t>& replace, size_t nth = 0) {
    // Replaces match number nth, counted from 0, with bytes that may be longer or shorter. If
    // there is no such match, the test is marked as failed and the bytes come back unchanged, so a
    // stale pattern shows up here as "pattern not found".
    auto at = bytes.begin();
    for (size_t i = 0;; ++i) {
        at = std::search(at, bytes.end(), find.begin(), find.end());
        EXPECT_NE(at, bytes.end()) << "pattern not found";
        if (at == bytes.end() || i == nth) {
            break;
        }
        // Moves on by one byte, not by the pattern's length, so overlapping matches count
        // separately.
        ++at;
    }
    if (at == bytes.end()) {
        return bytes;
    }
    at = bytes.erase(at, at + static_cast<std::ptrdiff_t>(find.size()));
    bytes.insert(at, replace.begin(), replace.end());
    return bytes;
}

// Patterns often start with the length byte, as in "\x09GamesLeft", to hit a whole name and not
// the tail of a longer one. A hex escape swallows any hex digits after it, so a name that starts
// with a to f, in either case, needs its literal split behind the escape.
std::vector<uint8_t> Text(std::string_view s) {
    return {s.begin(), s.end()};
}

struct BadCase {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;  // part of the error
};

// Each case should break one thing, so that the expected message is the first one the reader
// meets. Renamed members keep their length, for example, so the stream still parses and the class
// check is what refuses it; a changed length would fail earlier with another message.
std::vector<BadCase> BadCases() {
    const std::vector<uint8_t> typical = FixtureBytes("typical");
    // Appends behind MessageEnd, leaving a complete valid stream in front.
    auto with = [&](std::vector<uint8_t> extra) {
        std::vector<uint8_t> b = typical;
        b.insert(b.end(), extra.begin(), extra.end());
        return b;
    };
    // Drops the final MessageEnd byte, so the tail is read as further records at the top level. A
    // tail that should get past its own records must bring its own 11.
    auto endingWith = [&](std::vector<uint8_t> tail) {
        std::vector<uint8_t> b(typical.begin(), typical.end() - 1);
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // The string list's members: _items -> 6, _size 2, _version 2.
    const std::vector<uint8_t> stringList = {9, 6, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
    // The features array's first element, a reference to object 10.
    const std::vector<uint8_t> firstEntry = {9, 10, 0, 0, 0, 9, 11, 0, 0, 0};
    Stream deep;
    deep.Header(1);
    // Each object's only member holds the next object inline, so 100 objects nest 100 deep, well
    // over the limit of 32. The chain needs no MessageEnd, since the refusal must come long before
    // its end.
    for (int i = 0; i < 100; ++i) {
        deep.U8(2).I32(i + 1).Str("N").Members({"next"});
    }
    deep.Null();
    // Two strings claim id 1, which would leave any reference to it ambiguous.
    Stream dup;
    dup.Header(1).String(1, "a").String(1, "b").U8(11);
    return {
        {"empty", {}, "data ends inside stream header"},
        {"no header", Patched(typical, {0, 1, 0, 0, 0, 0xff}, {5, 1, 0, 0, 0, 0xff}),
         "does not start with a SerializedStreamHeader"},
        {"other version",
         Patched(typical, {1, 0, 0, 0, 0, 0, 0, 0, 0x0c}, {2, 0, 0, 0, 0, 0, 0, 0, 0x0c}),
         "unsupported format version 2.0"},
        {"root is a string", Patched(typical, {0, 1, 0, 0, 0}, {0, 5, 0, 0, 0}),
         "the root object is a BinaryObjectString"},
        {"root is the string list", Patched(typical, {0, 1, 0, 0, 0}, {0, 3, 0, 0, 0}),
         "the root object is of a foreign class"},
        {"root missing", Patched(typical, {0, 1, 0, 0, 0}, {0, 99, 0, 0, 0}),
         "the root object 99 is not in the stream"},
        {"foreign record class", Patched(typical, Text("NotNeedTraining"), Text("NotNeedTrainin!")),
         "the root object is of a foreign class 'NrbfPeer.GeneralGameData'"},
        {"foreign entry class", Patched(typical, Text("\x09GamesLeft"), Text("\x09GamesLefX")),
         "CharacterFeaturesList item 0 is of a foreign class"},
        {"foreign list class", Patched(typical, Text("\x05_size"), Text("\x05_sizE")),
         "member UnlockedCharactersID is of a foreign class"},
        {"huge string length",
         Patched(typical, Text("\x0bID_Superman"), {0xff, 0xff, 0xff, 0xff, 0x07}),
         "string value length 2147483647 runs past the end of the data"},
        {"string length prefix beyond 31 bits",
         Patched(typical, Text("\x0bID_Superman"), {0xff, 0xff, 0xff, 0xff, 0x0f}),
         "length prefix of string value exceeds 2^31-1"},
        {"huge member count",
         Patched(typical, {0x0f, 0, 0, 0, 0x11}, {0xff, 0xff, 0xff, 0x7f, 0x11}),
         "member count 2147483647 needs at least"},
        {"negative member count",
         Patched(typical, {0x0f, 0, 0, 0, 0x11}, {0xff, 0xff, 0xff, 0xff, 0x11}),
         "negative member count -1"},
        {"huge array",
         Patched(typical, {0x11, 6, 0, 0, 0, 4, 0, 0, 0},
                 {0x11, 6, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f}),
         "unexpected MessageEnd record where a value is expected"},
        {"huge primitive array",
         Patched(FixtureBytes("legacy"), {0x0f, 3, 0, 0, 0, 2, 0, 0, 0},
                 {0x0f, 3, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f}),
         "array of 2147483647 Int32 values runs past the end of the data"},
        {"null run beyond the array", Patched(typical, {0x0d, 2, 0x07}, {0x0d, 3, 0x07}),
         "a run of 3 nulls exceeds the 2 elements left"},
        {"size beyond the items",
         Patched(typical, stringList, {9, 6, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0}),
         "has _size 5 but its item array holds 4"},
        {"negative size",
         Patched(typical, stringList, {9, 6, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 2, 0, 0, 0}),
         "has _size -1"},
        {"unresolved reference",
         Patched(typical, stringList, {9, 66, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}),
         "unresolved reference to object 66"},
        {"cycle through the root", Patched(typical, firstEntry, {9, 1, 0, 0, 0, 9, 11, 0, 0, 0}),
         "cyclic reference to object 1"},
        {"list holding itself",
         Patched(typical, stringList, {9, 3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}),
         "cyclic reference to object 3"},
        {"wrong primitive type", Patched(typical, {0x0b, 8, 8, 8, 0x7f}, {0x0b, 0x0b, 8, 8, 0x7f}),
         "member TotalScore of NrbfPeer.GeneralGameData holds a Single where an Int32 is expected"},
        {"entry is a string", Patched(typical, firstEntry, {9, 8, 0, 0, 0, 9, 11, 0, 0, 0}),
         "holds a BinaryObjectString where a CharacterFeaturesToPlay is expected"},
        {"null entry inside the count", Patched(typical, firstEntry, {10, 9, 11, 0, 0, 0}),
         "CharacterFeaturesList item 0 is null"},
        {"string where a list belongs",
         Patched(typical, {9, 3, 0, 0, 0, 9, 4}, {9, 5, 0, 0, 0, 9, 4}),
         "member UnlockedCharactersID of NrbfPeer.GeneralGameData holds a BinaryObjectString"},
        {"method call", endingWith({21}), "method call records are not allowed"},
        {"method return", endingWith({22, 0, 0}), "method call records are not allowed"},
        {"unknown record", endingWith({19}), "unknown record type 19"},
        {"stray reference at the top", endingWith({9, 1, 0, 0, 0, 11}),
         "unexpected MemberReference record at the top level"},
        {"no MessageEnd", std::vector<uint8_t>(typical.begin(), typical.end() - 1),
         "data ends inside record type"},
        {"bytes after MessageEnd", with({0}), "1 bytes after MessageEnd"},
        {"a second stream after the first",
         with(std::vector<uint8_t>(typical.begin(), typical.begin() + 17)),
         "17 bytes after MessageEnd"},
        {"invalid UTF-8", Patched(typical, Text("\x0bID_Superman"), Text("\x0bID_Su\xc3\x28rman")),
         "string value is not valid UTF-8"},
        {"class metadata not yet defined",
         Patched(typical, {1, 11, 0, 0, 0, 10}, {1, 11, 0, 0, 0, 12}),
         "ClassWithId refers to class 12, which has not been defined"},
        {"undefined library", Patched(typical, {0x0c, 2, 0, 0, 0}, {0x0c, 9, 0, 0, 0}),
         "reference to library 2, which the stream never defines"},
        {"nesting too deep", deep.b, "nested more than 32 deep"},
        {"duplicate object id", dup.b, "object id 1 defined twice"},
    };
}

TEST(NrbfReader, RefusesBrokenInputsSayingWhatAndWhere) {
    for (const BadCase& c : BadCases()) {
        SCOPED_TRACE(c.name);
        NrbfReadResult r = ReadGeneralGameDataNrbf(c.bytes);
        ASSERT_FALSE(r.ok);
        const std::string described = r.error.Describe();
        EXPECT_NE(described.find(c.message), std::string::npos) << described;
        // The offset may equal the size, as when data ends too early: for the empty input both are
        // 0.
        EXPECT_LE(r.error.offset, c.bytes.size()) << described;
        EXPECT_NE(described.find("at byte offset"), std::string::npos);
    }
}

TEST(NrbfReader, RefusesEveryTruncation) {
    for (const std::string name : {"typical", "unicode"}) {
        const std::vector<uint8_t> bytes = FixtureBytes(name);
        // Runs from no bytes at all to everything but the final MessageEnd, so even a stream that
        // lacks only its end mark is refused. The span keeps the reader's view to n bytes, though
        // the buffer goes on behind it.
        for (size_t n = 0; n < bytes.size(); ++n) {
            NrbfReadResult r = ReadGeneralGameDataNrbf(std::span<const uint8_t>(bytes.data(), n));
            ASSERT_FALSE(r.ok) << name << " cut at " << n;
            EXPECT_LE(r.error.offset, n) << name << " cut at " << n;
        }
    }
}

TEST(NrbfReader, PointsAtTheOffendingByte) {
    // The features array's first element reference sits at a known place in typical.
    const std::vector<uint8_t> typical = FixtureBytes("typical");
    const std::vector<uint8_t> firstEntry = {9, 10, 0, 0, 0, 9, 11, 0, 0, 0};
    const auto at = static_cast<size_t>(
        std::search(typical.begin(), typical.end(), firstEntry.begin(), firstEntry.end()) -
        typical.begin());
    // The patch has the same length and changes only the object id, from 10 to 1, so the position
    // found in the original also holds in the patched bytes.
    NrbfReadResult r =
        ReadGeneralGameDataNrbf(Patched(typical, firstEntry, {9, 1, 0, 0, 0, 9, 11, 0, 0, 0}));
    ASSERT_FALSE(r.ok);
    // The offset is that of the reference itself, where its record type byte stands, while the
    // record named is the array that contains it.
    EXPECT_EQ(r.error.offset, at);
    EXPECT_EQ(r.error.record, "BinaryArray");
}

}  // namespace
}  // namespace vm
