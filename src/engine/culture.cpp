/*
 * Writes numbers as text with the decimal separator of the user's locale, which is held in one
 * process-wide state. The first access to that state configures it from the environment, and Set
 * can replace the choice later. Set reduces a locale name to language and country, looks the
 * language up in two lists, then lets a small table of exceptions change the separator.
 * Fixed-point values start as a plain decimal with a point and are rounded digit by digit as text,
 * with the separator put in last.
 */
#include "platform/culture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "platform/number_text.h"

namespace vm {
namespace {

// Languages whose decimal separator is a comma, and those known to use a point. Anything else
// is treated as English.
constexpr std::string_view kCommaLanguages[] = {
    "af", "az", "be", "bg", "bs", "ca", "cs", "da", "de", "el", "es", "et", "eu", "fi", "fo", "fr",
    "gl", "hr", "hu", "hy", "id", "is", "it", "ka", "kk", "ky", "lb", "lt", "lv", "mk", "mn", "nb",
    "nl", "nn", "no", "pl", "pt", "ro", "ru", "sk", "sl", "sq", "sr", "sv", "tk", "tr", "uk", "vi",
};
// A language listed here keeps its own code but leaves the separator at the default point.
constexpr std::string_view kPointLanguages[] = {
    "en", "ja", "zh", "ko", "he", "th", "hi", "ga", "mt", "ms", "fil", "sw", "ta", "te", "bn", "ur",
};
// Countries whose use differs from the language's.
struct Override {
    std::string_view language;
    std::string_view country;
    char separator;
};
constexpr Override kOverrides[] = {
    {"de", "CH", '.'}, {"de", "LI", '.'}, {"it", "CH", '.'}, {"es", "MX", '.'}, {"es", "US", '.'},
    {"es", "PR", '.'}, {"es", "GT", '.'}, {"es", "HN", '.'}, {"es", "NI", '.'}, {"es", "PA", '.'},
    {"es", "SV", '.'}, {"es", "DO", '.'}, {"en", "ZA", ','},
};

struct State {
    bool configured = false;
    std::string language = "en";
    char separator = '.';
};

State& Current() {
    static State state;
    if (!state.configured) {
        // The flag is raised before the call because ConfigureFromEnvironment ends in Set, which
        // calls Current again; raised afterwards, the two would recurse without end.
        state.configured = true;
        Culture::ConfigureFromEnvironment();
    }
    return state;
}

template <std::size_t N>
bool Contains(const std::string_view (&list)[N], std::string_view code) {
    return std::find(std::begin(list), std::end(list), code) != std::end(list);
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// Rounds a plain decimal ("-12.3456", from to_chars) to `decimals` places, halves away from
// zero, and writes it with the culture's separator.
std::string RoundDecimal(std::string_view text, int decimals, char separator) {
    bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    std::string_view whole = text;
    std::string_view fraction;
    if (auto dot = text.find('.'); dot != std::string_view::npos) {
        whole = text.substr(0, dot);
        fraction = text.substr(dot + 1);
    }
    // All kept digits in one string, then carry from the first dropped digit.
    std::string digits(whole);
    const auto keep = static_cast<std::size_t>(decimals);
    // Short fractions are padded with zeros: "2.5" at 3 places gives the digits "2500".
    for (std::size_t i = 0; i < keep; ++i) {
        digits += i < fraction.size() ? fraction[i] : '0';
    }
    // The first dropped digit alone decides. "9.96" at 1 place keeps "99" and drops '6': both
    // nines turn to '0' and a '1' is put in front, giving "100", which prints as "10.0".
    if (fraction.size() > keep && fraction[keep] >= '5') {
        std::size_t i = digits.size();
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                break;
            }
        }
    }
    // Tested after rounding, when the surviving digits are known: "-0.04" at 1 place leaves "00"
    // and loses its sign, while "-0.05" carries to "01" and stays "-0.1".
    if (std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; })) {
        negative = false;  // no "-0.0"
    }
    std::string out = negative ? "-" : "";
    // Counted back from the end because a carry may have made the whole part one digit longer.
    const std::size_t wholeDigits = digits.size() - keep;
    out.append(digits, 0, wholeDigits);
    if (keep > 0) {
        out += separator;
        out.append(digits, wholeDigits, keep);
    }
    return out;
}

}  // namespace

void Culture::ConfigureFromEnvironment() {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable that is set but empty counts as unset, so the search moves on to the next
        // one.
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    Set(name != nullptr ? name : "");
}

void Culture::Set(std::string_view localeName) {
    State& s = Current();
    // language[_COUNTRY][.charset][@modifier], also with '-' as in "de-CH".
    std::string_view base = localeName.substr(0, localeName.find_first_of(".@"));
    // "de_CH.UTF-8" has been cut to "de_CH" and now splits into "de" and "CH"; without a separator
    // the whole base is the language and the country stays empty.
    std::string_view language = base.substr(0, base.find_first_of("_-"));
    std::string_view country;
    if (language.size() < base.size()) {
        country = base.substr(language.size() + 1);
    }
    const std::string lang = Lower(language);
    const std::string ctry = Upper(country);

    // Back to English first, so nothing of an earlier call survives and names in neither list,
    // such as "C", end up here.
    s.language = "en";
    s.separator = '.';
    if (Contains(kCommaLanguages, lang)) {
        s.language = lang;
        s.separator = ',';
    } else if (Contains(kPointLanguages, lang)) {
        s.language = lang;
    }
    for (const Override& o : kOverrides) {
        if (o.language == s.language && o.country == ctry) {
            s.separator = o.separator;
        }
    }
}

const std::string& Culture::Language() {
    return Current().language;
}
char Culture::DecimalSeparator() {
    return Current().separator;
}

std::string Culture::FormatFixed(float value, int decimals) {
    decimals = std::clamp(decimals, 0, 9);
    // NaN and the infinities have no digits to round, so they return before the decimal text is
    // made.
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    char buffer[128];
    auto result = NumberText::ToCharsFixed(buffer, buffer + sizeof buffer, value);
    return RoundDecimal(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)),
                        decimals, DecimalSeparator());
}

std::string Culture::FormatF1(float value) {
    return FormatFixed(value, 1);
}
std::string Culture::FormatF0(float value) {
    return FormatFixed(value, 0);
}

std::string Culture::FormatInteger(long long value) {
    return std::to_string(value);
}

std::string Culture::FormatTwoDigits(long long value) {
    // Adding 1 before negating keeps the lowest long long from overflowing. For -5: -(-4) + 1 = 5,
    // padded to "05" and returned as "-05".
    std::string digits = std::to_string(value < 0 ? -(value + 1) + 1ULL : value + 0ULL);
    if (digits.size() < 2) {
        digits.insert(digits.begin(), '0');
    }
    return value < 0 ? "-" + digits : digits;
}

}  // namespace vm
