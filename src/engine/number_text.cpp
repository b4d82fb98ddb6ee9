/*
 * Turns float and double into the shortest text that reads back as the same value, and text back
 * into numbers, reporting through the result types of <charconv>. The public overloads forward to
 * the standard library where it has floating-point conversions and otherwise to a portable pair
 * built on snprintf, strtof and strtod. The portable code works in double throughout, so a flag
 * says when the value is really a float and float precision decides. Nothing here writes a
 * terminating zero.
 */
#include "platform/number_text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vm {

namespace {

// libstdc++ announces the floating-point overloads with this macro; libc++ 14 does not have them.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define VM_STANDARD_FLOAT_CHARS 1
#else
#define VM_STANDARD_FLOAT_CHARS 0
#endif

// All or nothing: a text that does not fit leaves the buffer untouched and returns `last` with
// value_too_large.
std::to_chars_result Put(char* first, char* last, const std::string& text) {
    if (static_cast<size_t>(last - first) < text.size()) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// `word` must be lower-case letters, since setting bit 0x20 folds only the input ('I' 0x49 becomes
// 'i' 0x69). Text after the word is ignored, so this tests a prefix.
bool StartsWithNoCase(const char* at, const char* last, const char* word) {
    for (; *word; ++word, ++at) {
        if (at == last || (*at | 0x20) != *word) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::to_chars_result NumberText::PortableToChars(char* first, char* last, double value,
                                                 bool isFloat, bool fixedOnly) {
    if (std::isnan(value)) {
        return Put(first, last, std::signbit(value) ? "-nan" : "nan");
    }
    if (std::isinf(value)) {
        return Put(first, last, value < 0 ? "-inf" : "inf");
    }
    // signbit rather than `value < 0`, so that negative zero comes out as "-0".
    std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0) {
        return Put(first, last, sign + "0");
    }
    // The fewest significant digits that read back as the same value; printf rounds correctly,
    // so the first precision that round-trips gives the nearest shortest decimal.
    char buf[64];
    // 9 significant digits always identify a float and 17 a double, so the loop ends with a text
    // that round-trips.
    const int most = isFloat ? 9 : 17;
    for (int digits = 1; digits <= most; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(value));
        // A float must be compared as a float: 0.1f widened to double is 0.10000000149..., yet
        // "1e-01" already reads back as 0.1f and one digit is enough.
        const bool same = isFloat
                              ? std::strtof(buf, nullptr) == static_cast<float>(std::fabs(value))
                              : std::strtod(buf, nullptr) == std::fabs(value);
        if (same) {
            break;
        }
    }
    // buf is "d.ddde+XX": split it into its digits and its decimal exponent.
    std::string mantissa;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p) {
        if (IsDigit(*p)) {
            mantissa += *p;
        }
    }
    const int exponent = std::atoi(p + 1);
    while (mantissa.size() > 1 && mantissa.back() == '0') {
        mantissa.pop_back();
    }
    const int count = static_cast<int>(mantissa.size());

    std::string fixed = sign;
    if (exponent >= 0) {
        if (count <= exponent + 1) {
            // A whole number: of the texts this long, its exact digits are the nearest.
            char whole[400];
            // Padding the short digits with zeros would be less exact: 2^60 has the digits
            // 1152921504606847 and would end in 7000, while %.0f gives 1152921504606846976. The
            // largest double has 309 digits, which fit.
            std::snprintf(whole, sizeof whole, "%.0f", std::fabs(value));
            fixed += whole;
        } else {
            // Digits 123456 with exponent 2 split after the third digit, giving 123.456.
            fixed += mantissa.substr(0, static_cast<size_t>(exponent + 1)) + "." +
                     mantissa.substr(static_cast<size_t>(exponent + 1));
        }
    } else {
        // Digits 123 with exponent -3 get two zeros after the point, giving 0.00123.
        fixed += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
    }
    if (fixedOnly) {
        return Put(first, last, fixed);
    }
    std::string scientific = sign + mantissa.substr(0, 1);
    if (count > 1) {
        scientific += "." + mantissa.substr(1);
    }
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += exp;
    // A tie goes to the fixed form: 10000 stays as it is against 1e+04, but 100000 is longer than
    // 1e+05 and gives way to it.
    return Put(first, last, fixed.size() <= scientific.size() ? fixed : scientific);
}

// The extent of the number is found by hand first, because strtod alone would also take leading
// spaces, a plus sign and hexadecimal. On any error `value` keeps what it held.
std::from_chars_result NumberText::PortableFromChars(const char* first, const char* last,
                                                     double& value, bool isFloat) {
    const char* p = first;
    if (p != last && *p == '-') {
        ++p;
    }
    const char* end = nullptr;
    // The long word is tried first; otherwise "infinity" would match "inf" and leave "inity"
    // unread.
    if (StartsWithNoCase(p, last, "infinity")) {
        end = p + 8;
    } else if (StartsWithNoCase(p, last, "inf") || StartsWithNoCase(p, last, "nan")) {
        end = p + 3;
        // nan may carry a payload in parentheses, as strtod reads it.
        if (StartsWithNoCase(p, last, "nan") && end != last && *end == '(') {
            const char* q = end + 1;
            while (q != last &&
                   (IsDigit(*q) || std::isalpha(static_cast<unsigned char>(*q)) || *q == '_')) {
                ++q;
            }
            // Without the closing parenthesis only "nan" itself is consumed.
            if (q != last && *q == ')') {
                end = q + 1;
            }
        }
    } else {
        const char* q = p;
        bool any = false;
        while (q != last && IsDigit(*q)) {
            ++q;
            any = true;
        }
        if (q != last && *q == '.') {
            ++q;
            while (q != last && IsDigit(*q)) {
                ++q;
                any = true;
            }
        }
        // "5." and ".5" pass, but a lone "." or "-" has no digit and is refused.
        if (!any) {
            return {first, std::errc::invalid_argument};
        }
        // An exponent counts only with at least one digit.
        if (q != last && (*q == 'e' || *q == 'E')) {
            const char* e = q + 1;
            if (e != last && (*e == '+' || *e == '-')) {
                ++e;
            }
            // In "1e+" the end stays before the 'e', so 1 is read and "e+" is left to the caller.
            if (e != last && IsDigit(*e)) {
                while (e != last && IsDigit(*e)) {
                    ++e;
                }
                q = e;
            }
        }
        end = q;
    }
    if (end == nullptr) {
        return {first, std::errc::invalid_argument};
    }
    // strtod needs a terminated string, which the caller's range need not be.
    const std::string text(first, end);
    errno = 0;
    // A float is parsed by strtof directly, as rounding to double first and then to float could
    // land on a neighbouring value.
    const double parsed = isFloat ? static_cast<double>(std::strtof(text.c_str(), nullptr))
                                  : std::strtod(text.c_str(), nullptr);
    // ERANGE may also be set for a subnormal result, which is still usable; only overflow to
    // infinity or underflow to zero is an error.
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0)) {
        return {end, std::errc::result_out_of_range};
    }
    value = parsed;
    return {end, std::errc()};
}

std::to_chars_result NumberText::ToChars(char* first, char* last, float value) {
#if VM_STANDARD_FLOAT_CHARS
    return std::to_chars(first, last, value);
#else
    return PortableToChars(first, last, value, true, false);
#endif
}

std::to_chars_result NumberText::ToChars(char* first, char* last, double value) {
#if VM_STANDARD_FLOAT_CHARS
    return std::to_chars(first, last, value);
#else
    return PortableToChars(first, last, value, false, false);
#endif
}

// With no exponent to fall back on, small values need a roomy buffer: 1e-10f takes 12 characters.
std::to_chars_result NumberText::ToCharsFixed(char* first, char* last, float value) {
#if VM_STANDARD_FLOAT_CHARS
    return std::to_chars(first, last, value, std::chars_format::fixed);
#else
    return PortableToChars(first, last, value, true, true);
#endif
}

std::from_chars_result NumberText::FromChars(const char* first, const char* last, double& value) {
#if VM_STANDARD_FLOAT_CHARS
    return std::from_chars(first, last, value);
#else
    return PortableFromChars(first, last, value, false);
#endif
}

std::from_chars_result NumberText::FromChars(const char* first, const char* last, float& value) {
#if VM_STANDARD_FLOAT_CHARS
    return std::from_chars(first, last, value);
#else
    double wide = 0;
    const auto result = PortableFromChars(first, last, wide, true);
    if (result.ec == std::errc()) {
        // Narrowing loses nothing, since strtof produced the number as a float.
        value = static_cast<float>(wide);
    }
    return result;
#endif
}

}  // namespace vm
