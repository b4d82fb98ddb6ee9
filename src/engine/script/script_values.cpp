// Shows values the way print and failures write them, and compares them for expect.
#include "engine/script/script_values.h"

#include <charconv>
#include <cmath>

#include "platform/number_text.h"

namespace vm::script {

// Turns script values into readable text and decides whether a comparison holds. Format walks
// lists and records by calling itself and hands each number it meets to FormatNumber. Compare
// takes one of two paths: two numbers are compared as doubles under any operator, while other
// values only support == and !=. Its return value says whether the comparison made sense, and the
// answer itself goes into `holds`. Nothing is kept between calls.
std::string FormatNumber(const Json& v) {
    if (v.is_number_integer()) {
        return v.dump();
    }
    const double d = v.get<double>();
    char buf[64];
    // Fields are mostly floats: show the shortest text that reads back as the same float.
    const float f = static_cast<float>(d);
    // A float field holding 0.1 arrives as the double 0.10000000149011612. It survives the trip to
    // float and back unchanged, so it is written as a float, 0.1. A double that needs more
    // precision than a float fails that test and is written as a double.
    std::to_chars_result r = static_cast<double>(f) == d
                                 ? NumberText::ToChars(buf, buf + sizeof buf, f)
                                 : NumberText::ToChars(buf, buf + sizeof buf, d);
    // The buffer is not null-terminated, so its length comes from `r.ptr`.
    return std::string(buf, r.ptr);
}

std::string Format(const Json& v) {
    // Without quotes, the string "5" and the number 5 look the same in the output.
    if (v.is_string()) {
        return v.get<std::string>();
    }
    if (v.is_number()) {
        return FormatNumber(v);
    }
    if (v.is_array()) {
        std::string s = "[";
        for (size_t i = 0; i < v.size(); ++i) {
            s += (i ? ", " : "") + Format(v[i]);
        }
        return s + "]";
    }
    if (v.is_object()) {
        std::string s = "{";
        bool first = true;
        for (const auto& [key, value] : v.items()) {
            s += (first ? "" : ", ") + key + ": " + Format(value);
            first = false;
        }
        return s + "}";
    }
    return v.dump();  // true, false, null
}

namespace {

const char* KindName(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "true/false";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::object:
            return "a record";
        default:
            return "a number";
    }
}

}  // namespace

// `holds` is written only when this returns true; on false just `error` is set.
bool Compare(const Json& actual, Op op, const Json& expected, bool& holds, std::string& error) {
    if (actual.is_number() && expected.is_number()) {
        const double a = actual.get<double>();
        const double b = expected.get<double>();
        switch (op) {
            case Op::Eq:
                holds = a == b;
                break;
            case Op::Ne:
                holds = a != b;
                break;
            case Op::Lt:
                holds = a < b;
                break;
            case Op::Le:
                holds = a <= b;
                break;
            case Op::Gt:
                holds = a > b;
                break;
            case Op::Ge:
                holds = a >= b;
                break;
            case Op::Near:
                holds = std::abs(a - b) <= 1e-3;
                break;
        }
        return true;
    }
    if (op == Op::Eq || op == Op::Ne) {
        // Two numbers have already returned above, so the first test demands that neither side is
        // a number. Null may therefore be compared with a string, list, record or boolean, but not
        // with a number.
        const bool kindsMatch =
            actual.is_number() == expected.is_number() &&
            (actual.type() == expected.type() || actual.is_null() || expected.is_null());
        if (!kindsMatch) {
            error =
                std::string("cannot compare ") + KindName(actual) + " with " + KindName(expected);
            return false;
        }
        // The inner equality is matched against the operator: for "a" != "b" both sides are false,
        // so `holds` becomes true.
        holds = (actual == expected) == (op == Op::Eq);
        return true;
    }
    error = std::string("this comparison needs numbers, the value is ") + KindName(actual);
    return false;
}

}  // namespace vm::script
