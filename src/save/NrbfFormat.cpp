/*
 * Turns the raw type bytes of a save stream into names for messages and into byte sizes for
 * decoding. The functions take the plain byte, not the enum, because it may come straight from a
 * file and match no enumerator; such a value drops out of the switch to a fallback result. They
 * share no state, but IsValuePrimitive rests on PrimitiveSize, so a fixed-size type added to the
 * size table is accepted as a value type as well.
 */
#include "save/NrbfFormat.h"

namespace vm::nrbf {

// The views point at string literals and so stay valid for the whole run; the reader keeps them in
// its objects and its current-record marker without copying the text.
std::string_view RecordTypeName(uint8_t type) {
    switch (static_cast<RecordType>(type)) {
        case RecordType::SerializedStreamHeader:
            return "SerializedStreamHeader";
        case RecordType::ClassWithId:
            return "ClassWithId";
        case RecordType::SystemClassWithMembers:
            return "SystemClassWithMembers";
        case RecordType::ClassWithMembers:
            return "ClassWithMembers";
        case RecordType::SystemClassWithMembersAndTypes:
            return "SystemClassWithMembersAndTypes";
        case RecordType::ClassWithMembersAndTypes:
            return "ClassWithMembersAndTypes";
        case RecordType::BinaryObjectString:
            return "BinaryObjectString";
        case RecordType::BinaryArray:
            return "BinaryArray";
        case RecordType::MemberPrimitiveTyped:
            return "MemberPrimitiveTyped";
        case RecordType::MemberReference:
            return "MemberReference";
        case RecordType::ObjectNull:
            return "ObjectNull";
        case RecordType::MessageEnd:
            return "MessageEnd";
        case RecordType::BinaryLibrary:
            return "BinaryLibrary";
        case RecordType::ObjectNullMultiple256:
            return "ObjectNullMultiple256";
        case RecordType::ObjectNullMultiple:
            return "ObjectNullMultiple";
        case RecordType::ArraySinglePrimitive:
            return "ArraySinglePrimitive";
        case RecordType::ArraySingleObject:
            return "ArraySingleObject";
        case RecordType::ArraySingleString:
            return "ArraySingleString";
        case RecordType::MethodCall:
            return "MethodCall";
        case RecordType::MethodReturn:
            return "MethodReturn";
    }
    return "unknown record";
}

// Type bytes 0, 4 and anything above 18 have no enumerator and end at the fallback text.
std::string_view PrimitiveTypeName(uint8_t type) {
    switch (static_cast<PrimitiveType>(type)) {
        case PrimitiveType::Boolean:
            return "Boolean";
        case PrimitiveType::Byte:
            return "Byte";
        case PrimitiveType::Char:
            return "Char";
        case PrimitiveType::Decimal:
            return "Decimal";
        case PrimitiveType::Double:
            return "Double";
        case PrimitiveType::Int16:
            return "Int16";
        case PrimitiveType::Int32:
            return "Int32";
        case PrimitiveType::Int64:
            return "Int64";
        case PrimitiveType::SByte:
            return "SByte";
        case PrimitiveType::Single:
            return "Single";
        case PrimitiveType::TimeSpan:
            return "TimeSpan";
        case PrimitiveType::DateTime:
            return "DateTime";
        case PrimitiveType::UInt16:
            return "UInt16";
        case PrimitiveType::UInt32:
            return "UInt32";
        case PrimitiveType::UInt64:
            return "UInt64";
        case PrimitiveType::Null:
            return "Null";
        case PrimitiveType::String:
            return "String";
    }
    return "unknown primitive";
}

size_t PrimitiveSize(uint8_t type) {
    switch (static_cast<PrimitiveType>(type)) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte:
            return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16:
            return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single:
            return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
            return 8;
        // Char, Decimal, Null and String land here together with bytes that are no type at all, so
        // a caller can't read 0 as "invalid"; it has to ask IsValuePrimitive for that.
        default:
            return 0;
    }
}

// A non-zero size is enough to accept a type, while Char and Decimal must be named because their
// size is 0. String (18) fails all three tests: the reader takes strings as objects with an id,
// not as inline primitives.
bool IsValuePrimitive(uint8_t type) {
    return PrimitiveSize(type) != 0 || type == static_cast<uint8_t>(PrimitiveType::Char) ||
           type == static_cast<uint8_t>(PrimitiveType::Decimal);
}

}  // namespace vm::nrbf
