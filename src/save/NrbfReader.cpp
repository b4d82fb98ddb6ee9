/*
 * Reads a save file's byte stream into a GeneralGameData in two passes. The parser walks the
 * records front to back, checks every length and count against the bytes left, and stores each
 * object under its id; once the end record is reached it checks that all references and library
 * ids resolve. The builder then starts at the root id, matches classes by their member names and
 * converts each value with a strict type check. The order matters, because a reference may point
 * at an object that comes later in the stream. Both passes stop at the first error and keep its
 * text, byte offset and record name for the caller.
 */
#include "save/NrbfReader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "save/NrbfFormat.h"

namespace vm {

// Builds one line such as "a run of zero nulls at byte offset 42 (in record
// ObjectNullMultiple256)". The record part is dropped when the error belongs to no known record.
std::string NrbfError::Describe() const {
    std::string s = what + " at byte offset " + std::to_string(offset);
    if (!record.empty()) {
        s += " (in record " + record + ")";
    }
    return s;
}

namespace {

using nrbf::BinaryArrayType;
using nrbf::BinaryType;
using nrbf::PrimitiveType;
using nrbf::RecordType;

// Records nest only where a class member or an array element is written inline. The save graph
// needs five levels; anything much deeper is hostile or broken.
constexpr int kMaxDepth = 32;
// Bounds the loops over an array's dimensions; a rank above this is refused before any length is
// read.
constexpr int32_t kMaxRank = 32;

// What a class or array declares about one member or element. The primitive byte has meaning only
// for the two primitive kinds and stays 0 otherwise.
struct MemberType {
    BinaryType binary = BinaryType::Object;
    uint8_t primitive = 0;  // for Primitive and PrimitiveArray
};

// The layout of a class, shared by all objects that name it through ClassWithId. Members and types
// run in parallel when hasTypes is set; without it, types is empty and each member value must
// bring its own record.
struct ClassMeta {
    std::string name;
    std::vector<std::string> members;
    std::vector<MemberType> types;
    bool hasTypes = false;
};

// One member value or array element. Objects written inline are stored as a Reference to their id,
// so the builder handles an inline object and a referenced one in the same way.
struct Value {
    enum class Kind : uint8_t { Null, Primitive, Reference };
    Kind kind = Kind::Null;
    uint8_t primitive = 0;
    // A Char holds its UTF-8 bytes here with the first byte highest, and a Decimal leaves this at
    // 0 because its text is only checked and dropped.
    uint64_t bits = 0;  // the raw little-endian value for fixed-size primitives
    int32_t ref = 0;
    size_t offset = 0;  // where the value (or its record) starts
};

// One parsed object of any kind. Only the fields for its kind are filled in, so kind has to be
// checked before meta, text, prims or elements is used.
struct Object {
    enum class Kind : uint8_t { Class, String, PrimitiveArray, ObjectArray };
    Kind kind = Kind::Class;
    size_t offset = 0;
    // Points at a literal from RecordTypeName, so it does not depend on the input buffer.
    std::string_view record;
    // Class
    size_t meta = 0;
    // Parallel to the members of the class metadata. It is filled in only after the last member
    // has been read, so it is empty while nested records are being parsed.
    std::vector<Value> values;
    // String
    std::string text;
    // Arrays
    int32_t rank = 1;
    int64_t length = 0;
    uint8_t primitive = 0;
    // Raw bits per element; the builder narrows them to the type it expects.
    std::vector<uint64_t> prims;
    // Only the elements that are not null, in index order: a run of nulls costs the file a few
    // bytes whatever its length, so it must not cost memory per element here either.
    std::vector<std::pair<int64_t, Value>> elements;
};

// Strict check for whole strings and single Char values. It decodes each sequence to a code point
// so that ranges can be tested: E2 82 AC gives 0x2, then 0x82, then 0x20AC, which lies in the
// three-byte range and passes. An empty string is valid.
bool IsUtf8(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len = 0;
        uint32_t cp = 0;
        // Leads C0 and C1 are left out because they could only start overlong two-byte forms,
        // which is why the range test further down needs no case for length 2.
        if (c >= 0xc2 && c <= 0xdf) {
            len = 2;
            cp = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            len = 3;
            cp = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence must fit before its continuation bytes are indexed; a string cut off in the
        // middle of a character fails here.
        if (n - i < len) {
            return false;
        }
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xc0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
            (cp >= 0xd800 && cp <= 0xdfff)) {
            return false;
        }
        i += len;
    }
    return true;
}

// First pass: turns bytes into a table of objects keyed by id, without knowing what the save
// record looks like. The read methods return false once Fail has filled in the error, and callers
// pass that straight up, so the first error is the one reported.
class Parser {
  public:
    // The bytes are viewed, not copied, so the buffer must outlive the parse. Strings are copied
    // out into the objects.
    explicit Parser(std::span<const uint8_t> bytes) : data_(bytes) {}

    // When set, receives the name of each record as it is met; left null for a normal load.
    std::vector<std::string>* trace = nullptr;

    // Reads the header, then top-level records until MessageEnd. Running out of bytes before that
    // record is an error, so a truncated file can't pass as a shorter complete one.
    bool Parse() {
        if (!ReadHeader()) {
            return false;
        }
        for (;;) {
            const size_t at = pos_;
            uint8_t type = 0;
            if (!U8(type, "record type")) {
                return false;
            }
            if (type == static_cast<uint8_t>(RecordType::MessageEnd)) {
                Trace(type);
                // The end record must also be the last byte of the data; anything after it makes
                // the whole file unreadable.
                if (pos_ != data_.size()) {
                    return Fail(std::to_string(data_.size() - pos_) + " bytes after MessageEnd",
                                pos_, "MessageEnd");
                }
                // Left until now because a reference may come before the object or library it
                // names.
                return CheckReferences();
            }
            if (type == static_cast<uint8_t>(RecordType::BinaryLibrary)) {
                if (!ReadLibrary(at)) {
                    return false;
                }
                continue;
            }
            // Nulls, references and typed primitives make sense only as a value inside an object,
            // so they are refused here.
            if (!IsObjectRecord(type)) {
                return Unexpected(type, at, "at the top level of the stream");
            }
            int32_t id = 0;
            // Top-level objects start at depth 0. The id is not needed here, since the object is
            // already in the table for later references.
            if (!ReadObjectRecord(type, at, 0, id)) {
                return false;
            }
        }
    }

    const NrbfError& error() const { return error_; }
    int32_t rootId() const { return rootId_; }
    size_t rootOffset() const { return rootOffset_; }

    // Gives null for an unknown id. The pointer stays valid while the parser lives, as objects are
    // never removed and the map does not move its nodes.
    const Object* Find(int32_t id) const {
        auto it = objects_.find(id);
        return it == objects_.end() ? nullptr : &it->second;
    }
    const ClassMeta& Meta(size_t index) const { return metas_[index]; }

  private:
    std::span<const uint8_t> data_;
    // Never passes data_.size(): reads go through Need or an equal check first, which keeps the
    // subtraction in Remaining from wrapping.
    size_t pos_ = 0;
    NrbfError error_;
    int32_t rootId_ = 0;
    size_t rootOffset_ = 0;
    // Keyed by the id in the file, which may be any int32, negative ones included. An id can be
    // defined only once.
    std::unordered_map<int32_t, Object> objects_;
    // Grows while nested classes are read, so code elsewhere holds indexes into it and not
    // references across a read.
    std::vector<ClassMeta> metas_;
    std::unordered_map<int32_t, size_t> metaById_;  // class object id -> its metadata
    // Library id to the offset of its record. Names are checked as text but not kept, since
    // nothing here depends on the assembly.
    std::unordered_map<int32_t, size_t> libraries_;
    // Collected during the parse and resolved in CheckReferences, with the offset kept so that the
    // error can point at the use.
    std::vector<std::pair<int32_t, size_t>> libraryUses_;  // id, offset
    std::vector<std::pair<int32_t, size_t>> references_;   // id, offset
    // Used as the record name by the short form of Fail. A nested record overwrites it, so code
    // that goes on after one has to set it again or keep a copy.
    std::string_view record_;                              // the record being read

    size_t Remaining() const { return data_.size() - pos_; }

    void Trace(uint8_t type) {
        if (trace != nullptr) {
            trace->emplace_back(nrbf::RecordTypeName(type));
        }
    }

    // Returns false so that a check can report and leave in one statement.
    bool Fail(std::string what, size_t offset, std::string_view record) {
        error_.what = std::move(what);
        error_.offset = offset;
        error_.record = std::string(record);
        return false;
    }
    bool Fail(std::string what, size_t offset) { return Fail(std::move(what), offset, record_); }

    // Picks the message for a record type that is not allowed at this spot: method calls get their
    // own wording, numbers above 17 count as unknown, and a known record in the wrong place is
    // named together with where it stood.
    bool Unexpected(uint8_t type, size_t at, std::string_view where) {
        if (type == static_cast<uint8_t>(RecordType::MethodCall) ||
            type == static_cast<uint8_t>(RecordType::MethodReturn)) {
            return Fail("method call records are not allowed in a save file (" +
                            std::string(nrbf::RecordTypeName(type)) + ")",
                        at, nrbf::RecordTypeName(type));
        }
        if (type > static_cast<uint8_t>(RecordType::ArraySingleString)) {
            return Fail("unknown record type " + std::to_string(type), at, "");
        }
        return Fail("unexpected " + std::string(nrbf::RecordTypeName(type)) + " record " +
                        std::string(where),
                    at, nrbf::RecordTypeName(type));
    }

    // Compares with what is left instead of adding n to the position, so a huge n can't overflow.
    // The position is unchanged on failure, and the error points at the start of the field.
    bool Need(size_t n, const char* what) {
        if (Remaining() < n) {
            return Fail(std::string("data ends inside ") + what + " (" + std::to_string(n) +
                            " bytes needed, " + std::to_string(Remaining()) + " left)",
                        pos_);
        }
        return true;
    }

    bool U8(uint8_t& v, const char* what) {
        if (!Need(1, what)) {
            return false;
        }
        v = data_[pos_++];
        return true;
    }

    // Assembles n bytes, at most 8, with the lowest byte first whatever the host's byte order: 2C
    // 01 00 00 becomes 0x2C + (0x01 << 8) = 300.
    bool Raw(uint64_t& v, size_t n, const char* what) {
        if (!Need(n, what)) {
            return false;
        }
        v = 0;
        for (size_t i = 0; i < n; ++i) {
            v |= uint64_t{data_[pos_ + i]} << (8 * i);
        }
        pos_ += n;
        return true;
    }

    bool I32(int32_t& v, const char* what) {
        uint64_t raw = 0;
        if (!Raw(raw, 4, what)) {
            return false;
        }
        // Narrowing through uint32_t keeps the bit pattern, so FF FF FF FF reads as -1.
        v = static_cast<int32_t>(static_cast<uint32_t>(raw));
        return true;
    }

    // A count that must be non-negative and, at min_bytes per item, fit in what is left.
    bool Count(int32_t& v, const char* what, size_t minBytes) {
        const size_t at = pos_;
        if (!I32(v, what)) {
            return false;
        }
        if (v < 0) {
            return Fail("negative " + std::string(what) + " " + std::to_string(v), at);
        }
        // The product is taken in 64 bits, where a count below 2^31 times a few bytes can't
        // overflow. This check comes before the caller allocates, so a short file can't ask for a
        // huge table. With minBytes 0 only the sign is checked, and the caller must bound the
        // memory itself.
        if (minBytes > 0 && static_cast<uint64_t>(v) * minBytes > Remaining()) {
            return Fail(std::string(what) + " " + std::to_string(v) + " needs at least " +
                            std::to_string(static_cast<uint64_t>(v) * minBytes) + " bytes, only " +
                            std::to_string(Remaining()) + " left",
                        at);
        }
        return true;
    }

    // A string is its byte length in groups of seven bits, lowest group first, with the top bit
    // set while more follow, and then the UTF-8 bytes. AC 02 gives 0x2C + (2 << 7) = 300. A length
    // of 0 gives an empty string.
    bool String(std::string& out, const char* what) {
        const size_t at = pos_;
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            uint8_t b = 0;
            if (!U8(b, what)) {
                return false;
            }
            // Four bytes have supplied 28 bits, so the fifth may add only three. The test also
            // refuses a set continuation bit, which ends the loop here at the latest.
            if (i == 4 && b > 0x07) {
                return Fail(std::string("length prefix of ") + what + " exceeds 2^31-1", at);
            }
            length |= static_cast<uint32_t>(b & 0x7f) << (7 * i);
            if ((b & 0x80) == 0) {
                break;
            }
        }
        // Must come before the assign, which would otherwise read past the buffer.
        if (length > Remaining()) {
            return Fail(std::string(what) + " length " + std::to_string(length) +
                            " runs past the end of the data (" + std::to_string(Remaining()) +
                            " bytes left)",
                        at);
        }
        out.assign(reinterpret_cast<const char*>(data_.data() + pos_), length);
        if (!IsUtf8(out)) {
            return Fail(std::string(what) + " is not valid UTF-8", pos_);
        }
        pos_ += length;
        return true;
    }

    // Decodes a bare value whose type is already known. The Char branch shifts into out.bits, so
    // out has to be a fresh Value with bits at 0.
    bool Primitive(uint8_t type, Value& out) {
        out.kind = Value::Kind::Primitive;
        out.primitive = type;
        out.offset = pos_;
        if (type == static_cast<uint8_t>(PrimitiveType::Char)) {
            uint8_t lead = 0;
            if (!U8(lead, "Char value")) {
                return false;
            }
            // The lead byte tells how many bytes follow: C3 means one more, E2 two, F0 three. A
            // stray byte from 80 to BF is also given one, and then fails the UTF-8 check.
            const size_t extra = lead < 0x80 ? 0 : lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1;
            if (!Need(extra, "Char value")) {
                return false;
            }
            // Starts one byte back because the lead has already been consumed.
            std::string_view ch(reinterpret_cast<const char*>(data_.data() + pos_ - 1), extra + 1);
            if (!IsUtf8(ch)) {
                return Fail("Char value is not valid UTF-8", out.offset);
            }
            for (char c : ch) {
                out.bits = (out.bits << 8) | static_cast<unsigned char>(c);
            }
            pos_ += extra;
            return true;
        }
        // A Decimal is stored as length-prefixed text. It is read to move past it, and its value
        // is not kept.
        if (type == static_cast<uint8_t>(PrimitiveType::Decimal)) {
            std::string text;
            return String(text, "Decimal value");
        }
        const size_t size = nrbf::PrimitiveSize(type);
        if (size == 0) {
            return Fail("primitive type " + std::to_string(type) + " is not a value type",
                        pos_ - 1);
        }
        return Raw(out.bits, size, "primitive value");
    }

    // Refuses a bad type as soon as it is declared, so the error points at the declaration and not
    // at the first value using it.
    bool PrimitiveTypeByte(uint8_t& type) {
        const size_t at = pos_;
        if (!U8(type, "primitive type")) {
            return false;
        }
        if (!nrbf::IsValuePrimitive(type)) {
            return Fail("invalid primitive type " + std::to_string(type), at);
        }
        return true;
    }

    // Checks the fixed 17-byte start of the stream: the type byte and four int32 fields. The root
    // id is only noted here; whether that object exists is checked by the builder.
    bool ReadHeader() {
        record_ = "SerializedStreamHeader";
        uint8_t type = 0;
        if (!U8(type, "stream header")) {
            return false;
        }
        if (type != static_cast<uint8_t>(RecordType::SerializedStreamHeader)) {
            return Fail("the stream does not start with a SerializedStreamHeader (record type " +
                            std::to_string(type) + ")",
                        0);
        }
        Trace(type);
        int32_t headerId = 0;
        int32_t major = 0;
        int32_t minor = 0;
        // Kept so that a missing root object can be reported at the field that names it.
        rootOffset_ = pos_;
        if (!I32(rootId_, "root id") || !I32(headerId, "header id") ||
            !I32(major, "major version") || !I32(minor, "minor version")) {
            return false;
        }
        if (major != 1 || minor != 0) {
            // Both version fields have been read by now, so eight bytes back is where the major
            // version starts.
            return Fail(
                "unsupported format version " + std::to_string(major) + "." + std::to_string(minor),
                pos_ - 8);
        }
        return true;
    }

    // Called at the top level and also from ReadValue, since a library may be defined just ahead
    // of the value that needs it.
    bool ReadLibrary(size_t at) {
        record_ = "BinaryLibrary";
        Trace(static_cast<uint8_t>(RecordType::BinaryLibrary));
        int32_t id = 0;
        std::string name;
        const size_t idAt = pos_;
        if (!I32(id, "library id") || !String(name, "library name")) {
            return false;
        }
        if (!libraries_.emplace(id, at).second) {
            return Fail("library id " + std::to_string(id) + " defined twice", idAt);
        }
        return true;
    }

    // The records that define an object with an id. Parse and ReadValue both ask this before they
    // call ReadObjectRecord.
    static bool IsObjectRecord(uint8_t type) {
        switch (static_cast<RecordType>(type)) {
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::BinaryObjectString:
            case RecordType::BinaryArray:
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString:
                return true;
            default:
                return false;
        }
    }

    // Registers an object before its contents are read, so a nested record that reuses the id is
    // caught as a duplicate. Returns null after reporting the error; the first object with that id
    // is left untouched.
    Object* NewObject(int32_t id, size_t idAt, Object::Kind kind, uint8_t type, size_t at) {
        auto [it, fresh] = objects_.try_emplace(id);
        if (!fresh) {
            Fail("object id " + std::to_string(id) + " defined twice", idAt);
            return nullptr;
        }
        it->second.kind = kind;
        it->second.offset = at;
        it->second.record = nrbf::RecordTypeName(type);
        return &it->second;
    }

    // Reads one record that stands for an object (type byte already consumed at `at`).
    bool ReadObjectRecord(uint8_t type, size_t at, int depth, int32_t& id) {
        // Each nested record is a recursive call, so this bounds the stack depth. Only inline
        // nesting counts; a long chain of references does not add to it.
        if (depth > kMaxDepth) {
            return Fail("records nested more than " + std::to_string(kMaxDepth) + " deep", at,
                        nrbf::RecordTypeName(type));
        }
        record_ = nrbf::RecordTypeName(type);
        Trace(type);
        switch (static_cast<RecordType>(type)) {
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
                return ReadClass(type, at, depth, id);
            case RecordType::BinaryObjectString: {
                const size_t idAt = pos_;
                if (!I32(id, "object id")) {
                    return false;
                }
                Object* obj = NewObject(id, idAt, Object::Kind::String, type, at);
                // The pointer is still good here because reading the text adds no objects.
                return obj != nullptr && String(obj->text, "string value");
            }
            case RecordType::BinaryArray:
                return ReadBinaryArray(type, at, depth, id);
            case RecordType::ArraySinglePrimitive: {
                const size_t idAt = pos_;
                int32_t length = 0;
                uint8_t prim = 0;
                // The length can't be bounded yet, as the element type follows it.
                // ReadPrimitiveElements compares the two with the bytes left before it allocates.
                if (!I32(id, "object id") || !Count(length, "array length", 0) ||
                    !PrimitiveTypeByte(prim)) {
                    return false;
                }
                Object* obj = NewObject(id, idAt, Object::Kind::PrimitiveArray, type, at);
                return obj != nullptr && ReadPrimitiveElements(*obj, prim, length);
            }
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: {
                const size_t idAt = pos_;
                int32_t length = 0;
                // There is no lower limit on bytes per element to check against, because one run
                // record can stand for any number of nulls.
                if (!I32(id, "object id") || !Count(length, "array length", 0)) {
                    return false;
                }
                Object* obj = NewObject(id, idAt, Object::Kind::ObjectArray, type, at);
                if (obj == nullptr) {
                    return false;
                }
                obj->length = length;
                return ReadObjectElements(id, length, depth);
            }
            default:
                return Unexpected(type, at, "is not an object");
        }
    }

    // Reads what follows a member's or element's type byte: a primitive type, a class name, a
    // class name with a library id, or nothing. Class names are only checked and skipped, so the
    // declared class does not restrict what the value may be.
    bool ReadMemberType(MemberType& t, BinaryType binary) {
        t.binary = binary;
        switch (binary) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                return PrimitiveTypeByte(t.primitive);
            case BinaryType::SystemClass: {
                std::string name;
                return String(name, "class name");
            }
            case BinaryType::Class: {
                std::string name;
                int32_t library = 0;
                if (!String(name, "class name")) {
                    return false;
                }
                const size_t libAt = pos_;
                if (!I32(library, "library id")) {
                    return false;
                }
                libraryUses_.emplace_back(library, libAt);
                return true;
            }
            default:
                return true;
        }
    }

    // Handles the five class records. ClassWithId takes its layout from an earlier class; the
    // others define one, and the values follow right after. The layout is stored first, so a
    // member written inline can already refer to the class that contains it.
    bool ReadClass(uint8_t type, size_t at, int depth, int32_t& id) {
        const auto rt = static_cast<RecordType>(type);
        const size_t idAt = pos_;
        size_t metaIndex = 0;
        if (rt == RecordType::ClassWithId) {
            int32_t metaId = 0;
            if (!I32(id, "object id")) {
                return false;
            }
            const size_t metaAt = pos_;
            if (!I32(metaId, "metadata id")) {
                return false;
            }
            auto it = metaById_.find(metaId);
            // Unlike object references, this one can't be resolved later: without the layout there
            // is no telling how many values follow or how they are encoded.
            if (it == metaById_.end()) {
                return Fail("ClassWithId refers to class " + std::to_string(metaId) +
                                ", which has not been defined before it",
                            metaAt);
            }
            metaIndex = it->second;
        } else {
            ClassMeta meta;
            int32_t count = 0;
            // Each member name takes at least its length byte, so the count is held to the bytes
            // left before the names are allocated.
            if (!I32(id, "object id") || !String(meta.name, "class name") ||
                !Count(count, "member count", 1)) {
                return false;
            }
            meta.members.resize(static_cast<size_t>(count));
            for (std::string& name : meta.members) {
                if (!String(name, "member name")) {
                    return false;
                }
            }
            meta.hasTypes = rt == RecordType::SystemClassWithMembersAndTypes ||
                            rt == RecordType::ClassWithMembersAndTypes;
            if (meta.hasTypes) {
                // Checks all type bytes at once, which is what allows the loop below to index the
                // data directly.
                if (!Need(static_cast<size_t>(count), "member types")) {
                    return false;
                }
                std::vector<BinaryType> binaries(static_cast<size_t>(count));
                for (BinaryType& b : binaries) {
                    const size_t bAt = pos_;
                    uint8_t raw = data_[pos_++];
                    if (raw > static_cast<uint8_t>(BinaryType::PrimitiveArray)) {
                        return Fail("invalid member type " + std::to_string(raw), bAt);
                    }
                    b = static_cast<BinaryType>(raw);
                }
                meta.types.resize(binaries.size());
                // A second loop is needed because the stream gives all the type bytes first and
                // then the extra details in the same order. For types Primitive, String, Primitive
                // that is three type bytes followed by two primitive types.
                for (size_t i = 0; i < binaries.size(); ++i) {
                    if (!ReadMemberType(meta.types[i], binaries[i])) {
                        return false;
                    }
                }
            }
            // The system class records carry no library id, so reading one for them would shift
            // everything that follows by four bytes.
            if (rt == RecordType::ClassWithMembers || rt == RecordType::ClassWithMembersAndTypes) {
                int32_t library = 0;
                const size_t libAt = pos_;
                if (!I32(library, "library id")) {
                    return false;
                }
                libraryUses_.emplace_back(library, libAt);
            }
            metaIndex = metas_.size();
            metas_.push_back(std::move(meta));
            // Done before the values are read, for the sake of nested ClassWithId records.
            if (!metaById_.emplace(id, metaIndex).second) {
                return Fail("object id " + std::to_string(id) + " defined twice", idAt);
            }
        }
        Object* obj = NewObject(id, idAt, Object::Kind::Class, type, at);
        if (obj == nullptr) {
            return false;
        }
        obj->meta = metaIndex;
        // Inline records below may add objects and invalidate nothing (node-based map), but
        // copy what the loop needs: the metadata vector may grow while values are read.
        const size_t count = metas_[metaIndex].members.size();
        std::vector<Value> values(count);
        for (size_t i = 0; i < count; ++i) {
            const ClassMeta& meta = metas_[metaIndex];
            // A member declared as primitive is written as bare bytes with no record type in
            // front. Anything else, including every member of a class without types, starts with a
            // record byte and goes through ReadValue.
            if (meta.hasTypes && meta.types[i].binary == BinaryType::Primitive) {
                // An inline object read for an earlier member may have changed the current record
                // name, which would put the wrong record into an error.
                record_ = nrbf::RecordTypeName(type);
                if (!Primitive(meta.types[i].primitive, values[i])) {
                    return false;
                }
                continue;
            }
            // Only there to satisfy the call: runs of nulls are refused for members, so each
            // member takes exactly one record.
            int64_t nulls = 0;
            if (!ReadValue(depth, false, values[i], nulls)) {
                return false;
            }
        }
        objects_.at(id).values = std::move(values);
        return true;
    }

    // The general array record, with any rank and element type. It is reduced to the same stored
    // form as the simple array records: a flat element list plus the rank, which lets the builder
    // accept either form of a one-dimensional array.
    bool ReadBinaryArray(uint8_t type, size_t at, int depth, int32_t& id) {
        const size_t idAt = pos_;
        uint8_t arrayType = 0;
        int32_t rank = 0;
        if (!I32(id, "object id")) {
            return false;
        }
        const size_t typeAt = pos_;
        if (!U8(arrayType, "array type")) {
            return false;
        }
        if (arrayType > static_cast<uint8_t>(BinaryArrayType::RectangularOffset)) {
            return Fail("invalid binary array type " + std::to_string(arrayType), typeAt);
        }
        const size_t rankAt = pos_;
        // Each dimension brings a four-byte length, so the rank is checked against the bytes left.
        if (!Count(rank, "array rank", 4)) {
            return false;
        }
        const auto at_ = static_cast<BinaryArrayType>(arrayType);
        const bool single = at_ == BinaryArrayType::Single || at_ == BinaryArrayType::Jagged ||
                            at_ == BinaryArrayType::SingleOffset ||
                            at_ == BinaryArrayType::JaggedOffset;
        if (rank < 1 || rank > kMaxRank || (single && rank != 1)) {
            return Fail("invalid rank " + std::to_string(rank) + " for a " +
                            (single ? "single-dimensional" : "rectangular") + " array",
                        rankAt);
        }
        int64_t total = 1;
        for (int32_t r = 0; r < rank; ++r) {
            int32_t length = 0;
            if (!Count(length, "array length", 0)) {
                return false;
            }
            total *= length;
            // Tested after each factor, so the running product stays below 2^62 and fits in 64
            // bits: 65536 by 65536 gives 2^32 and stops here. A dimension of 0 makes the array
            // empty. The offset steps back to the length just read.
            if (total > INT32_MAX) {
                return Fail("array of more than 2^31-1 elements", pos_ - 4);
            }
        }
        if (at_ == BinaryArrayType::SingleOffset || at_ == BinaryArrayType::JaggedOffset ||
            at_ == BinaryArrayType::RectangularOffset) {
            // Lower bounds have to be read to reach the element type but are then dropped, so
            // elements are numbered from 0 whatever the file says.
            for (int32_t r = 0; r < rank; ++r) {
                int32_t bound = 0;
                if (!I32(bound, "lower bound")) {
                    return false;
                }
            }
        }
        const size_t elemAt = pos_;
        uint8_t elemRaw = 0;
        if (!U8(elemRaw, "element type")) {
            return false;
        }
        if (elemRaw > static_cast<uint8_t>(BinaryType::PrimitiveArray)) {
            return Fail("invalid element type " + std::to_string(elemRaw), elemAt);
        }
        MemberType elem;
        if (!ReadMemberType(elem, static_cast<BinaryType>(elemRaw))) {
            return false;
        }
        // Primitive elements follow as bare values; all other elements are records, in which runs
        // of nulls may appear.
        const bool primitive = elem.binary == BinaryType::Primitive;
        Object* obj = NewObject(
            id, idAt, primitive ? Object::Kind::PrimitiveArray : Object::Kind::ObjectArray, type,
            at);
        if (obj == nullptr) {
            return false;
        }
        obj->rank = rank;
        obj->length = total;
        if (primitive) {
            return ReadPrimitiveElements(*obj, elem.primitive, total);
        }
        return ReadObjectElements(id, total, depth);
    }

    // Expects the position to be at the first element. It also sets the length, so callers don't
    // have to do it before the call.
    bool ReadPrimitiveElements(Object& obj, uint8_t prim, int64_t length) {
        obj.primitive = prim;
        obj.length = length;
        const size_t size = nrbf::PrimitiveSize(prim);
        // Char and Decimal take at least one byte each.
        const size_t minSize = size == 0 ? 1 : size;
        // Has to come before the resize: a declared length of two billion in a short file would
        // otherwise claim gigabytes.
        if (static_cast<uint64_t>(length) * minSize > Remaining()) {
            return Fail("array of " + std::to_string(length) + " " +
                            std::string(nrbf::PrimitiveTypeName(prim)) +
                            " values runs past the end of the data (" +
                            std::to_string(Remaining()) + " bytes left)",
                        pos_);
        }
        obj.prims.resize(static_cast<size_t>(length));
        for (uint64_t& v : obj.prims) {
            Value value;
            if (!Primitive(prim, value)) {
                return false;
            }
            v = value.bits;
        }
        return true;
    }

    // The object is looked up again after each element: reading an inline element adds objects.
    bool ReadObjectElements(int32_t id, int64_t length, int depth) {
        // Copied because an inline element changes the current record name, and an overlong run
        // should be reported against the array.
        const std::string_view record = record_;
        std::vector<std::pair<int64_t, Value>> elements;
        int64_t index = 0;
        while (index < length) {
            Value v;
            int64_t nulls = 0;
            const size_t at = pos_;
            if (!ReadValue(depth, true, v, nulls)) {
                return false;
            }
            if (nulls > 0) {
                // With length 4 and index 1, a run of 3 ends the array exactly, while a run of 4
                // is refused instead of spilling into the data after it.
                if (nulls > length - index) {
                    return Fail("a run of " + std::to_string(nulls) + " nulls exceeds the " +
                                    std::to_string(length - index) + " elements left in the array",
                                at, record);
                }
                index += nulls;
                continue;
            }
            if (v.kind != Value::Kind::Null) {
                elements.emplace_back(index, v);
            }
            ++index;
        }
        objects_.at(id).elements = std::move(elements);
        return true;
    }

    // Reads a record standing where a member value or array element is expected.
    bool ReadValue(int depth, bool allowNullRuns, Value& out, int64_t& nulls) {
        for (;;) {
            const size_t at = pos_;
            uint8_t type = 0;
            if (!U8(type, "value record")) {
                return false;
            }
            out.offset = at;
            switch (static_cast<RecordType>(type)) {
                case RecordType::BinaryLibrary:
                    if (!ReadLibrary(at)) {
                        return false;
                    }
                    // A library definition is not a value, so the loop goes on to the record after
                    // it.
                    continue;
                case RecordType::ObjectNull:
                    Trace(type);
                    out.kind = Value::Kind::Null;
                    return true;
                case RecordType::ObjectNullMultiple256:
                case RecordType::ObjectNullMultiple: {
                    if (!allowNullRuns) {
                        return Unexpected(type, at, "outside an array");
                    }
                    Trace(type);
                    record_ = nrbf::RecordTypeName(type);
                    if (type == static_cast<uint8_t>(RecordType::ObjectNullMultiple256)) {
                        uint8_t n = 0;
                        if (!U8(n, "null count")) {
                            return false;
                        }
                        nulls = n;
                    } else {
                        int32_t n = 0;
                        if (!Count(n, "null count", 0)) {
                            return false;
                        }
                        nulls = n;
                    }
                    // Zero has to be refused because the caller reads a count of 0 as one single
                    // null and would move on by one element.
                    if (nulls == 0) {
                        return Fail("a run of zero nulls", at + 1);
                    }
                    out.kind = Value::Kind::Null;
                    return true;
                }
                case RecordType::MemberReference: {
                    Trace(type);
                    record_ = "MemberReference";
                    if (!I32(out.ref, "reference id")) {
                        return false;
                    }
                    out.kind = Value::Kind::Reference;
                    // Existence is checked at the end of the stream, since the target may still be
                    // to come.
                    references_.emplace_back(out.ref, at);
                    return true;
                }
                case RecordType::MemberPrimitiveTyped: {
                    Trace(type);
                    record_ = "MemberPrimitiveTyped";
                    uint8_t prim = 0;
                    if (!PrimitiveTypeByte(prim) || !Primitive(prim, out)) {
                        return false;
                    }
                    // Primitive set the offset to the bare value; this puts it back to the
                    // record's first byte, as for the other kinds of value.
                    out.offset = at;
                    return true;
                }
                default: {
                    if (!IsObjectRecord(type)) {
                        return Unexpected(type, at, "where a value is expected");
                    }
                    int32_t id = 0;
                    if (!ReadObjectRecord(type, at, depth + 1, id)) {
                        return false;
                    }
                    // Only the id is handed up, as the object itself is already in the table.
                    out.kind = Value::Kind::Reference;
                    out.ref = id;
                    return true;
                }
            }
        }
    }

    // Covers every reference in the stream, including those in objects the save record never
    // reaches, so a stray broken one still fails the load.
    bool CheckReferences() {
        for (const auto& [id, at] : references_) {
            if (objects_.find(id) == objects_.end()) {
                return Fail("unresolved reference to object " + std::to_string(id), at,
                            "MemberReference");
            }
        }
        for (const auto& [id, at] : libraryUses_) {
            if (libraries_.find(id) == libraries_.end()) {
                return Fail("reference to library " + std::to_string(id) +
                                ", which the stream never defines",
                            at, "");
            }
        }
        return true;
    }
};

// Turns the parsed object graph into the record, checking every type on the way.
class Builder {
  public:
    // Holds a reference, so the parser must outlive the builder and must have parsed successfully:
    // only then does each object have as many values as its class has members.
    explicit Builder(const Parser& parser) : p_(parser) {}

    const NrbfError& error() const { return error_; }

    // Fills a local record and moves it out at the end, so out is untouched if any member fails.
    bool Build(GeneralGameData& out) {
        const Object* root = p_.Find(p_.rootId());
        if (root == nullptr) {
            return Fail("the root object " + std::to_string(p_.rootId()) + " is not in the stream",
                        p_.rootOffset(), "SerializedStreamHeader");
        }
        // Needed before Match, which looks up class metadata that only a class object has.
        if (root->kind != Object::Kind::Class) {
            return Fail(
                "the root object is a " + std::string(root->record) + ", not the save record",
                root->offset, root->record);
        }
        std::vector<const Value*> m;
        if (!Match(*root, nrbf::kGeneralGameDataMembers, "the root object", m)) {
            return false;
        }
        // With the root on the path, a member that points back to the root is refused as a cycle.
        path_.push_back(p_.rootId());
        GeneralGameData d;
        const auto& names = nrbf::kGeneralGameDataMembers;
        // Match puts the values in the order of the expected names, so m[i] belongs to names[i]
        // whatever order the file used. The && chain stops at the first failure, keeping that
        // error. The indexes here must follow any change to the name table.
        bool ok = Float(*root, names[0], *m[0], d.TotalBestDistance) &&
                  Int(*root, names[1], *m[1], d.TotalScore) &&
                  Int(*root, names[2], *m[2], d.TotalCoins) &&
                  IntArray(*root, names[3], *m[3], d.UnlockedCharactersSeqNumbers) &&
                  StringList(*root, names[4], *m[4], d.UnlockedCharactersID,
                             d.UnlockedCharactersIDIsNull) &&
                  FeatureList(*root, names[5], *m[5], d.CharacterFeaturesList,
                              d.CharacterFeaturesListIsNull) &&
                  Int(*root, names[6], *m[6], d.SelectedCharacterSeqNumber) &&
                  Str(*root, names[7], *m[7], d.SelectedCharacterID) &&
                  Int(*root, names[8], *m[8], d.ScoreFromInstallGame) &&
                  Int(*root, names[9], *m[9], d.CoinsFromInstallGame) &&
                  Int(*root, names[10], *m[10], d.RewardCoinsFromInstallGame) &&
                  Int(*root, names[11], *m[11], d.DistanceFromInstallGame) &&
                  Float(*root, names[12], *m[12], d.TimeInSecondsOnLevelFromInstallGame) &&
                  Bool(*root, names[13], *m[13], d.NotNeedTraining) &&
                  Int(*root, names[14], *m[14], d.CountPlayedGamesFromInstallGame);
        if (!ok) {
            return false;
        }
        out = std::move(d);
        return true;
    }

  private:
    const Parser& p_;
    NrbfError error_;
    // Holds the root, then the list, its item array and the current entry. Using one object from
    // two places is allowed, for example one string for a list item and the selected id; only a
    // reference to an object still being built is refused.
    std::vector<int32_t> path_;  // objects being built, outermost first: a repeat is a cycle

    bool Fail(std::string what, size_t offset, std::string_view record) {
        error_.what = std::move(what);
        error_.offset = offset;
        error_.record = std::string(record);
        return false;
    }

    // Names an object in messages; strings and arrays have no class name, so their record name is
    // used.
    std::string ClassName(const Object& obj) const {
        return obj.kind == Object::Kind::Class ? p_.Meta(obj.meta).name : std::string(obj.record);
    }

    // Finds each expected member by name; the class must have exactly these members.
    template <size_t N>
    bool Match(const Object& obj, const std::array<std::string_view, N>& expected,
               const std::string& role, std::vector<const Value*>& out) {
        const ClassMeta& meta = p_.Meta(obj.meta);
        out.assign(N, nullptr);
        // An equal member count, no unknown name and no name twice together mean that each
        // expected member was found once, so no slot in out stays null on success.
        bool foreign = meta.members.size() != N;
        for (size_t i = 0; i < meta.members.size() && !foreign; ++i) {
            auto it = std::find(expected.begin(), expected.end(), meta.members[i]);
            if (it == expected.end() || out[static_cast<size_t>(it - expected.begin())]) {
                foreign = true;
                break;
            }
            out[static_cast<size_t>(it - expected.begin())] = &obj.values[i];
        }
        if (foreign) {
            return Fail(role + " is of a foreign class '" + meta.name + "' with " +
                            std::to_string(meta.members.size()) + " members",
                        obj.offset, obj.record);
        }
        return true;
    }

    // Says what was found as well as what was expected. A reference is described by the record it
    // leads to, so a string where a list belongs reads as "a BinaryObjectString".
    bool WrongType(const Object& owner, std::string_view member, const Value& v,
                   std::string_view expected) {
        std::string got;
        switch (v.kind) {
            case Value::Kind::Null:
                got = "null";
                break;
            case Value::Kind::Primitive:
                got = "a " + std::string(nrbf::PrimitiveTypeName(v.primitive));
                break;
            case Value::Kind::Reference: {
                const Object* o = p_.Find(v.ref);
                got = o == nullptr ? "a reference" : "a " + std::string(o->record);
                break;
            }
        }
        return Fail("member " + std::string(member) + " of " + ClassName(owner) + " holds " + got +
                        " where " + std::string(expected) + " is expected",
                    v.offset, owner.record);
    }

    // No conversion takes place: an Int16 or Int64 where an Int32 belongs is an error even if the
    // number would fit.
    bool Prim(const Object& owner, std::string_view member, const Value& v, PrimitiveType type,
              std::string_view expected, uint64_t& bits) {
        if (v.kind != Value::Kind::Primitive || v.primitive != static_cast<uint8_t>(type)) {
            return WrongType(owner, member, v, expected);
        }
        bits = v.bits;
        return true;
    }

    bool Int(const Object& o, std::string_view m, const Value& v, int32_t& out) {
        uint64_t bits = 0;
        if (!Prim(o, m, v, PrimitiveType::Int32, "an Int32", bits)) {
            return false;
        }
        out = static_cast<int32_t>(static_cast<uint32_t>(bits));
        return true;
    }
    bool Long(const Object& o, std::string_view m, const Value& v, int64_t& out) {
        uint64_t bits = 0;
        if (!Prim(o, m, v, PrimitiveType::Int64, "an Int64", bits)) {
            return false;
        }
        out = static_cast<int64_t>(bits);
        return true;
    }
    bool Float(const Object& o, std::string_view m, const Value& v, float& out) {
        uint64_t bits = 0;
        if (!Prim(o, m, v, PrimitiveType::Single, "a Single", bits)) {
            return false;
        }
        const auto b32 = static_cast<uint32_t>(bits);
        // Copies the bit pattern, so the float is exactly what the file holds. NaN and infinities
        // pass through unchanged.
        std::memcpy(&out, &b32, sizeof out);
        return true;
    }
    bool Bool(const Object& o, std::string_view m, const Value& v, bool& out) {
        uint64_t bits = 0;
        if (!Prim(o, m, v, PrimitiveType::Boolean, "a Boolean", bits)) {
            return false;
        }
        // Any non-zero byte counts as true.
        out = bits != 0;
        return true;
    }

    // The object a reference value points at; null when the value is null. Refuses cycles.
    bool Deref(const Object& owner, std::string_view member, const Value& v, const Object*& out,
               std::string_view expected) {
        out = nullptr;
        if (v.kind == Value::Kind::Null) {
            return true;
        }
        if (v.kind != Value::Kind::Reference) {
            return WrongType(owner, member, v, expected);
        }
        out = p_.Find(v.ref);
        if (out == nullptr) {
            return Fail("unresolved reference to object " + std::to_string(v.ref), v.offset,
                        "MemberReference");
        }
        // Compares with the objects currently open, not with all those seen, so shared objects
        // stay legal.
        if (std::find(path_.begin(), path_.end(), v.ref) != path_.end()) {
            return Fail("cyclic reference to object " + std::to_string(v.ref) + " from member " +
                            std::string(member),
                        v.offset, owner.record);
        }
        return true;
    }

    // Keeps null and the empty string apart: null resets out, while an empty string object gives a
    // present but empty value.
    bool Str(const Object& o, std::string_view m, const Value& v, std::optional<std::string>& out) {
        const Object* s = nullptr;
        if (!Deref(o, m, v, s, "a string")) {
            return false;
        }
        if (s == nullptr) {
            out.reset();
            return true;
        }
        if (s->kind != Object::Kind::String) {
            return WrongType(o, m, v, "a string");
        }
        out = s->text;
        return true;
    }

    // Null resets out, whereas an array of length 0 gives a present, empty vector.
    bool IntArray(const Object& o, std::string_view m, const Value& v,
                  std::optional<std::vector<int32_t>>& out) {
        const Object* a = nullptr;
        if (!Deref(o, m, v, a, "an Int32 array")) {
            return false;
        }
        if (a == nullptr) {
            out.reset();
            return true;
        }
        // An Int32 array must hold bare primitives in one dimension; an object array whose
        // elements are typed Int32 values is refused.
        if (a->kind != Object::Kind::PrimitiveArray || a->rank != 1 ||
            a->primitive != static_cast<uint8_t>(PrimitiveType::Int32)) {
            return WrongType(o, m, v, "an Int32 array");
        }
        out.emplace();
        out->reserve(a->prims.size());
        for (uint64_t bits : a->prims) {
            out->push_back(static_cast<int32_t>(static_cast<uint32_t>(bits)));
        }
        return true;
    }

    // A generic list: the members _items and _size, and optionally _version. On success `items`
    // is the item array, `size` the count (checked against the array's length).
    bool List(const Object& o, std::string_view m, const Value& v, const Object*& list,
              const Object*& items, int32_t& size) {
        items = nullptr;
        size = 0;
        if (!Deref(o, m, v, list, "a list")) {
            return false;
        }
        if (list == nullptr) {
            return true;
        }
        if (list->kind != Object::Kind::Class) {
            return WrongType(o, m, v, "a list");
        }
        const ClassMeta& meta = p_.Meta(list->meta);
        const Value* itemsValue = nullptr;
        const Value* sizeValue = nullptr;
        const Value* versionValue = nullptr;
        bool foreign = false;
        for (size_t i = 0; i < meta.members.size(); ++i) {
            const std::string& name = meta.members[i];
            // Points at the variable that is to receive this member. No match, or a variable
            // already filled by an earlier member of the same name, marks the class as foreign.
            const Value** slot = name == nrbf::kListItems     ? &itemsValue
                                 : name == nrbf::kListSize    ? &sizeValue
                                 : name == nrbf::kListVersion ? &versionValue
                                                              : nullptr;
            if (slot == nullptr || *slot != nullptr) {
                foreign = true;
                break;
            }
            *slot = &list->values[i];
        }
        if (foreign || itemsValue == nullptr || sizeValue == nullptr) {
            return Fail("member " + std::string(m) + " is of a foreign class '" + meta.name +
                            "', not a list",
                        list->offset, list->record);
        }
        // Open from here on, so an item array reference that leads back to the list is refused.
        path_.push_back(v.ref);
        if (!Int(*list, nrbf::kListSize, *sizeValue, size)) {
            return false;
        }
        // The counter's type is checked when it is present, but its value is not used.
        int32_t version = 0;
        if (versionValue != nullptr && !Int(*list, nrbf::kListVersion, *versionValue, version)) {
            return false;
        }
        if (!Deref(*list, nrbf::kListItems, *itemsValue, items, "an item array")) {
            return false;
        }
        if (items == nullptr || items->kind != Object::Kind::ObjectArray || items->rank != 1) {
            return WrongType(*list, nrbf::kListItems, *itemsValue, "an item array");
        }
        // The array is usually longer than the list because of spare capacity: _size 3 with an
        // array of 4 is fine, _size 5 is not.
        if (size < 0 || size > items->length) {
            return Fail("list " + std::string(m) + " has _size " + std::to_string(size) +
                            " but its item array holds " + std::to_string(items->length),
                        sizeValue->offset, list->record);
        }
        // Comparing with the array length is not enough, because one null run lets a tiny file
        // declare a huge array. This limit comes before the callers size their vectors from the
        // count.
        if (size > kMaxNrbfListItems) {
            return Fail("list " + std::string(m) + " has " + std::to_string(size) +
                            " items, more than a save record can hold",
                        sizeValue->offset, list->record);
        }
        // The item array is not null at this point, so the value is a reference and ref is a real
        // id.
        path_.push_back(itemsValue->ref);
        return true;
    }

    void Leave(const Object* list) {
        if (list != nullptr) {
            // Both lists are direct members of the root, so cutting the path back to its first id
            // drops the list and its item array together. A list nested deeper would need its own
            // way back.
            path_.resize(1);
        }
    }

    // A null list reads as an empty one, marked so that it can be written back as null.
    bool StringList(const Object& o, std::string_view m, const Value& v,
                    std::vector<std::optional<std::string>>& out, bool& isNull) {
        const Object* list = nullptr;
        const Object* items = nullptr;
        int32_t size = 0;
        out.clear();
        if (!List(o, m, v, list, items, size)) {
            return false;
        }
        isNull = list == nullptr;
        if (list == nullptr) {
            return true;
        }
        // Every item starts out as null and only stored elements are filled in. With size 3 and
        // elements at 0 and 2, item 1 stays null, which this list permits.
        out.resize(static_cast<size_t>(size));
        const std::string item = std::string(m) + " item";
        for (const auto& [index, value] : items->elements) {
            // Elements are in index order, so the first one past the count ends the work; what
            // sits in the spare capacity is ignored.
            if (index >= size) {
                break;
            }
            if (!Str(*items, item, value, out[static_cast<size_t>(index)])) {
                return false;
            }
        }
        Leave(list);
        return true;
    }

    // Like StringList, but each item must be a complete class object, so a null within the count
    // is an error instead of an empty item.
    bool FeatureList(const Object& o, std::string_view m, const Value& v,
                     std::vector<CharacterFeaturesToPlay>& out, bool& isNull) {
        const Object* list = nullptr;
        const Object* items = nullptr;
        int32_t size = 0;
        out.clear();
        if (!List(o, m, v, list, items, size)) {
            return false;
        }
        isNull = list == nullptr;
        if (list == nullptr) {
            return true;
        }
        out.reserve(static_cast<size_t>(size));
        const std::string item = std::string(m) + " item";
        for (const auto& [index, value] : items->elements) {
            if (index >= size) {
                break;
            }
            // Nulls are missing from the elements, so a gap shows up as an index ahead of the
            // output. With size 3 and elements at 0 and 2, the second has index 2 while out holds
            // 1, and the final check names item 1.
            if (index != static_cast<int64_t>(out.size())) {
                break;  // a null inside the count, reported below
            }
            const Object* entry = nullptr;
            if (!Deref(*items, item, value, entry, "a CharacterFeaturesToPlay")) {
                return false;
            }
            // A reference that leads to a string or an array is refused here, before Match looks
            // for class metadata.
            if (entry == nullptr || entry->kind != Object::Kind::Class) {
                return WrongType(*items, item, value, "a CharacterFeaturesToPlay");
            }
            std::vector<const Value*> f;
            if (!Match(*entry, nrbf::kCharacterFeaturesMembers, item + " " + std::to_string(index),
                       f)) {
                return false;
            }
            // Opens the entry while its members are read, so none of them can refer to it; the pop
            // after the last member makes room for the next entry.
            path_.push_back(value.ref);
            const auto& names = nrbf::kCharacterFeaturesMembers;
            CharacterFeaturesToPlay c;
            if (!Str(*entry, names[0], *f[0], c.CharacterID) ||
                !Int(*entry, names[1], *f[1], c.GamesLeft) ||
                !Int(*entry, names[2], *f[2], c.MaximumGames) ||
                !Int(*entry, names[3], *f[3], c.MinutesToAddGame) ||
                !Long(*entry, names[4], *f[4], c.TimePlayToAddGame) ||
                !Long(*entry, names[5], *f[5], c.TimeLastGame)) {
                return false;
            }
            path_.pop_back();
            out.push_back(std::move(c));
        }
        // Also catches nulls at the end of the list, which leave no element behind and so never
        // reach the loop.
        if (out.size() != static_cast<size_t>(size)) {
            return Fail(std::string(m) + " item " + std::to_string(out.size()) +
                            " is null; every entry must be a CharacterFeaturesToPlay",
                        items->offset, items->record);
        }
        Leave(list);
        return true;
    }
};

}  // namespace

// Runs the parser, then the builder. The result has either ok set and a full record, or an error
// and a default record; the error is copied out because parser and builder end with this call.
NrbfReadResult ReadGeneralGameDataNrbf(std::span<const uint8_t> bytes) {
    NrbfReadResult result;
    Parser parser(bytes);
    if (!parser.Parse()) {
        result.error = parser.error();
        return result;
    }
    Builder builder(parser);
    // Values are taken as the file has them; only types, names and structure are checked, and
    // bringing numbers into range is left to the caller.
    if (!builder.Build(result.record)) {
        result.error = builder.error();
        result.record = GeneralGameData{};
        return result;
    }
    result.ok = true;
    return result;
}

// Runs the parser alone, so a well-formed stream that holds some other class is listed without
// error. When parsing fails, the names gathered up to that point are kept next to the error.
NrbfRecordListing ListNrbfRecords(std::span<const uint8_t> bytes) {
    NrbfRecordListing listing;
    Parser parser(bytes);
    parser.trace = &listing.kinds;
    listing.ok = parser.Parse();
    if (!listing.ok) {
        listing.error = parser.error();
    }
    return listing;
}

}  // namespace vm
