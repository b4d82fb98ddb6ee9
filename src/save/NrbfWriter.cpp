/*
 * Turns one save record into an MS-NRBF byte stream held in memory. The writer emits the header,
 * the library and the root object, then drains a first-in, first-out queue of the lists, arrays
 * and entries that were only referenced so far. Writing such an object can queue more, so the loop
 * runs until nothing is pending and the end marker closes the stream. Ids come from one counter
 * shared by queued objects and inline strings, which means the order of calls decides both the
 * bytes and the numbering.
 */
#include "save/NrbfWriter.h"

#include <bit>
#include <cstring>
#include <deque>
#include <string>

#include "save/NrbfFormat.h"

namespace vm {
namespace {

using nrbf::BinaryArrayType;
using nrbf::BinaryType;
using nrbf::PrimitiveType;
using nrbf::RecordType;

// Used twice, as the type of the root's member and as the class name of the list record itself;
// the two must stay identical.
constexpr std::string_view kStringListClass =
    "System.Collections.Generic.List`1[[System.String, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";

std::string FeatureListClass() {
    return "System.Collections.Generic.List`1[[" + std::string(kCharacterFeaturesClassName) + ", " +
           std::string(kSaveLibraryName) + "]]";
}

// A list grown one Add at a time: capacity 0, then 4, then doubling. Writing the same spare
// capacity keeps our files in the shape other tools produce for the same record.
int32_t ListCapacity(size_t count) {
    // Without this case the minimum of 4 below would give an empty list four null slots.
    if (count == 0) {
        return 0;
    }
    // 3 gives 4, 4 stays 4 and 5 gives 8. The result is never below the count, so the null padding
    // computed from it cannot go negative.
    return static_cast<int32_t>(std::bit_ceil(std::max<size_t>(count, 4)));
}

// Append-only byte buffer that knows the stream's basic encodings. It checks nothing about record
// order; that is up to the caller.
class Out {
  public:
    std::vector<uint8_t> bytes;

    void U8(uint8_t v) { bytes.push_back(v); }
    void Record(RecordType t) { U8(static_cast<uint8_t>(t)); }
    void Binary(BinaryType t) { U8(static_cast<uint8_t>(t)); }
    void Prim(PrimitiveType t) { U8(static_cast<uint8_t>(t)); }
    void I32(int32_t v) { Le(static_cast<uint32_t>(v), 4); }
    void I64(int64_t v) { Le(static_cast<uint64_t>(v), 8); }
    void F32(float v) {
        // Copies the bit pattern rather than converting the value, so negative zero and NaN
        // survive as they are.
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        Le(bits, 4);
    }
    // The length prefix counts bytes, not characters, and is stored seven bits at a time, lowest
    // first, with the high bit meaning that more follows. A length of 300 becomes AC 02; an empty
    // string is a single 00.
    void Str(std::string_view s) {
        auto n = static_cast<uint32_t>(s.size());
        while (n >= 0x80) {
            U8(static_cast<uint8_t>(n | 0x80));
            n >>= 7;
        }
        U8(static_cast<uint8_t>(n));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void Reference(int32_t id) {
        Record(RecordType::MemberReference);
        I32(id);
    }
    // Picks the smallest record for a run of nulls: one byte for a single null, two bytes for 2 to
    // 255, five bytes beyond that. Zero writes nothing, so callers need not test for it.
    void Nulls(int64_t n) {
        while (n > 0) {
            if (n == 1) {
                Record(RecordType::ObjectNull);
                return;
            }
            if (n < 256) {
                Record(RecordType::ObjectNullMultiple256);
                U8(static_cast<uint8_t>(n));
                return;
            }
            // The count field is a signed 32-bit number, so a longer run is split and the loop
            // writes the rest.
            const int32_t run = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
            Record(RecordType::ObjectNullMultiple);
            I32(run);
            n -= run;
        }
    }

  private:
    // Writes the low n bytes of v, least significant first: 0x01020304 with n = 4 gives 04 03 02
    // 01.
    void Le(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) {
            U8(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
};

// Good for one Write call: the buffer is moved out at the end, and the id counter and metadata id
// are not reset. It keeps a reference to the record, which must outlive it.
class Writer {
  public:
    explicit Writer(const GeneralGameData& d) : d_(d) {}

    std::vector<uint8_t> Write() {
        // The header names the root's id, so it must match the id WriteRoot uses. The -1 is the
        // header id of a stream without a method call, and 1 and 0 are the format's major and
        // minor version.
        out_.Record(RecordType::SerializedStreamHeader);
        out_.I32(kRootId);
        out_.I32(-1);
        out_.I32(1);
        out_.I32(0);
        // Comes before the first class record, because classes refer to the library by this id.
        out_.Record(RecordType::BinaryLibrary);
        out_.I32(kLibraryId);
        out_.Str(kSaveLibraryName);
        WriteRoot();
        // Objects that members point at follow in the order they were first met.
        while (!queue_.empty()) {
            // Copied before the pop, since the entry is destroyed there and the calls below may
            // push new ones.
            Pending p = queue_.front();
            queue_.pop_front();
            switch (p.kind) {
                case Pending::Kind::SeqNumbers:
                    WriteSeqNumbers(p.id);
                    break;
                case Pending::Kind::StringList:
                    WriteStringList(p.id);
                    break;
                case Pending::Kind::FeatureList:
                    WriteFeatureList(p.id);
                    break;
                case Pending::Kind::StringItems:
                    WriteStringItems(p.id);
                    break;
                case Pending::Kind::FeatureItems:
                    WriteFeatureItems(p.id);
                    break;
                case Pending::Kind::Feature:
                    WriteFeature(p.id, p.index);
                    break;
            }
        }
        out_.Record(RecordType::MessageEnd);
        return std::move(out_.bytes);
    }

  private:
    static constexpr int32_t kRootId = 1;
    static constexpr int32_t kLibraryId = 2;

    // An object whose id is already in the stream as a reference but whose record is still to be
    // written. The index matters only for Feature.
    struct Pending {
        enum class Kind { SeqNumbers, StringList, FeatureList, StringItems, FeatureItems, Feature };
        Kind kind;
        int32_t id;
        size_t index = 0;
    };

    const GeneralGameData& d_;
    Out out_;
    std::deque<Pending> queue_;
    // Starts after the root and library ids. With all three collections present they take 3, 4 and
    // 5, and a non-null selected id string takes 6.
    int32_t nextId_ = 3;
    int32_t featureMetaId_ = 0;  // the first entry's id, whose metadata later entries reuse

    // Also writes the reference at the current output position, so call it exactly where the
    // member's or item's value belongs.
    int32_t Schedule(Pending::Kind kind, size_t index = 0) {
        const int32_t id = nextId_++;
        queue_.push_back({kind, id, index});
        out_.Reference(id);
        return id;
    }

    // Strings are written in place with a fresh id, even when an equal one came earlier. Null uses
    // up no id, and an empty string stays distinct from null.
    void StringValue(const std::optional<std::string>& s) {
        if (!s) {
            out_.Record(RecordType::ObjectNull);
            return;
        }
        out_.Record(RecordType::BinaryObjectString);
        out_.I32(nextId_++);
        out_.Str(*s);
    }

    void Members(std::initializer_list<std::string_view> names) {
        out_.I32(static_cast<int32_t>(names.size()));
        for (std::string_view n : names) {
            out_.Str(n);
        }
    }

    void WriteRoot() {
        out_.Record(RecordType::ClassWithMembersAndTypes);
        out_.I32(kRootId);
        out_.Str(kGeneralGameDataClassName);
        out_.I32(static_cast<int32_t>(nrbf::kGeneralGameDataMembers.size()));
        for (std::string_view n : nrbf::kGeneralGameDataMembers) {
            out_.Str(n);
        }
        // Matched by position with the member names above, so the names, these kinds, the extra
        // type details and the values below must all change together.
        const BinaryType kinds[] = {
            BinaryType::Primitive,      BinaryType::Primitive,   BinaryType::Primitive,
            BinaryType::PrimitiveArray, BinaryType::SystemClass, BinaryType::SystemClass,
            BinaryType::Primitive,      BinaryType::String,      BinaryType::Primitive,
            BinaryType::Primitive,      BinaryType::Primitive,   BinaryType::Primitive,
            BinaryType::Primitive,      BinaryType::Primitive,   BinaryType::Primitive,
        };
        for (BinaryType k : kinds) {
            out_.Binary(k);
        }
        // Only kinds that need more detail have an entry here. The string member has none, so the
        // details go straight from the selected sequence number to the four install counters.
        out_.Prim(PrimitiveType::Single);
        out_.Prim(PrimitiveType::Int32);
        out_.Prim(PrimitiveType::Int32);
        out_.Prim(PrimitiveType::Int32);  // element type of the sequence-number array
        out_.Str(kStringListClass);
        out_.Str(FeatureListClass());
        out_.Prim(PrimitiveType::Int32);
        for (int i = 0; i < 4; ++i) {
            out_.Prim(PrimitiveType::Int32);
        }
        out_.Prim(PrimitiveType::Single);
        out_.Prim(PrimitiveType::Boolean);
        out_.Prim(PrimitiveType::Int32);
        out_.I32(kLibraryId);

        // Primitive values carry no record header; a reader can tell them apart only by the order
        // declared above.
        out_.F32(d_.TotalBestDistance);
        out_.I32(d_.TotalScore);
        out_.I32(d_.TotalCoins);
        if (d_.UnlockedCharactersSeqNumbers) {
            Schedule(Pending::Kind::SeqNumbers);
        } else {
            out_.Record(RecordType::ObjectNull);
        }
        // A list the file recorded as null goes back as null while it is still empty.
        if (d_.UnlockedCharactersIDIsNull && d_.UnlockedCharactersID.empty()) {
            out_.Record(RecordType::ObjectNull);
        } else {
            // Reached as well when the null flag is set but the list has gained items, so those
            // are not lost. An empty list without the flag is written as a real list with a
            // zero-length array.
            Schedule(Pending::Kind::StringList);
        }
        if (d_.CharacterFeaturesListIsNull && d_.CharacterFeaturesList.empty()) {
            out_.Record(RecordType::ObjectNull);
        } else {
            Schedule(Pending::Kind::FeatureList);
        }
        out_.I32(d_.SelectedCharacterSeqNumber);
        StringValue(d_.SelectedCharacterID);
        out_.I32(d_.ScoreFromInstallGame);
        out_.I32(d_.CoinsFromInstallGame);
        out_.I32(d_.RewardCoinsFromInstallGame);
        out_.I32(d_.DistanceFromInstallGame);
        out_.F32(d_.TimeInSecondsOnLevelFromInstallGame);
        out_.U8(d_.NotNeedTraining ? 1 : 0);
        out_.I32(d_.CountPlayedGamesFromInstallGame);
    }

    void WriteSeqNumbers(int32_t id) {
        // Safe to dereference because WriteRoot queues this kind only when the optional holds a
        // value.
        const std::vector<int32_t>& v = *d_.UnlockedCharactersSeqNumbers;
        out_.Record(RecordType::ArraySinglePrimitive);
        out_.I32(id);
        out_.I32(static_cast<int32_t>(v.size()));
        out_.Prim(PrimitiveType::Int32);
        for (int32_t n : v) {
            out_.I32(n);
        }
    }

    // Writes only the start of a list record. The caller must follow with the three member kinds,
    // their details and the values; this system class record takes no library id at the end.
    void ListHeader(int32_t id, std::string_view className) {
        out_.Record(RecordType::SystemClassWithMembersAndTypes);
        out_.I32(id);
        out_.Str(className);
        Members({"_items", "_size", "_version"});
    }

    void WriteStringList(int32_t id) {
        ListHeader(id, kStringListClass);
        out_.Binary(BinaryType::StringArray);
        out_.Binary(BinaryType::Primitive);
        out_.Binary(BinaryType::Primitive);
        out_.Prim(PrimitiveType::Int32);
        out_.Prim(PrimitiveType::Int32);
        // Must come after the type details and before the counts, because the reference it writes
        // is the value of the first member, _items.
        Schedule(Pending::Kind::StringItems);
        const auto count = static_cast<int32_t>(d_.UnlockedCharactersID.size());
        out_.I32(count);
        out_.I32(count);  // one change per item added
    }

    void WriteFeatureList(int32_t id) {
        ListHeader(id, FeatureListClass());
        // A Class kind needs both a type name and a library id as its detail, which is why those
        // two come before the primitive types.
        out_.Binary(BinaryType::Class);
        out_.Binary(BinaryType::Primitive);
        out_.Binary(BinaryType::Primitive);
        out_.Str(std::string(kCharacterFeaturesClassName) + "[]");
        out_.I32(kLibraryId);
        out_.Prim(PrimitiveType::Int32);
        out_.Prim(PrimitiveType::Int32);
        Schedule(Pending::Kind::FeatureItems);
        const auto count = static_cast<int32_t>(d_.CharacterFeaturesList.size());
        out_.I32(count);
        out_.I32(count);
    }

    // Nulls are counted and written as runs. For a, null, null, b, c the capacity is 8: a, a run
    // of 2, b, c, then a run of 3 for the spare slots.
    void WriteStringItems(int32_t id) {
        const auto& items = d_.UnlockedCharactersID;
        const int32_t capacity = ListCapacity(items.size());
        out_.Record(RecordType::ArraySingleString);
        out_.I32(id);
        out_.I32(capacity);
        int64_t nulls = 0;
        for (const std::optional<std::string>& s : items) {
            if (!s) {
                ++nulls;
                continue;
            }
            out_.Nulls(nulls);
            nulls = 0;
            StringValue(s);
        }
        // Joins null items at the end with the spare capacity in one run: a, null has capacity 4,
        // so 1 + 4 - 2 = 3 nulls follow a.
        out_.Nulls(nulls + capacity - static_cast<int64_t>(items.size()));
    }

    void WriteFeatureItems(int32_t id) {
        const auto& items = d_.CharacterFeaturesList;
        const int32_t capacity = ListCapacity(items.size());
        out_.Record(RecordType::BinaryArray);
        out_.I32(id);
        // A single-dimension array: rank 1, one length and no lower bounds.
        out_.U8(static_cast<uint8_t>(BinaryArrayType::Single));
        out_.I32(1);
        out_.I32(capacity);
        out_.Binary(BinaryType::Class);
        out_.Str(kCharacterFeaturesClassName);
        out_.I32(kLibraryId);
        // The slots hold references only; the entries follow as separate records. Five entries
        // give five references and then three nulls to fill the capacity of 8.
        for (size_t i = 0; i < items.size(); ++i) {
            Schedule(Pending::Kind::Feature, i);
        }
        out_.Nulls(capacity - static_cast<int64_t>(items.size()));
    }

    void WriteFeature(int32_t id, size_t index) {
        const CharacterFeaturesToPlay& c = d_.CharacterFeaturesList[index];
        if (featureMetaId_ != 0) {
            // Borrows names and types from the first entry's record. That record is already in the
            // stream, because the queue is drained in order and the id is set only when it is
            // written.
            out_.Record(RecordType::ClassWithId);
            out_.I32(id);
            out_.I32(featureMetaId_);
        } else {
            featureMetaId_ = id;
            out_.Record(RecordType::ClassWithMembersAndTypes);
            out_.I32(id);
            out_.Str(kCharacterFeaturesClassName);
            out_.I32(static_cast<int32_t>(nrbf::kCharacterFeaturesMembers.size()));
            for (std::string_view n : nrbf::kCharacterFeaturesMembers) {
                out_.Str(n);
            }
            // One string, then three 32-bit and two 64-bit integers; the values at the end of this
            // method follow the same order for both record forms.
            out_.Binary(BinaryType::String);
            for (int i = 0; i < 5; ++i) {
                out_.Binary(BinaryType::Primitive);
            }
            out_.Prim(PrimitiveType::Int32);
            out_.Prim(PrimitiveType::Int32);
            out_.Prim(PrimitiveType::Int32);
            out_.Prim(PrimitiveType::Int64);
            out_.Prim(PrimitiveType::Int64);
            out_.I32(kLibraryId);
        }
        StringValue(c.CharacterID);
        out_.I32(c.GamesLeft);
        out_.I32(c.MaximumGames);
        out_.I32(c.MinutesToAddGame);
        out_.I64(c.TimePlayToAddGame);
        out_.I64(c.TimeLastGame);
    }
};

}  // namespace

std::vector<uint8_t> WriteGeneralGameDataNrbf(const GeneralGameData& data) {
    return Writer(data).Write();
}

}  // namespace vm
