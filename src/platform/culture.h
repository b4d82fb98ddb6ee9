#pragma once
// Numbers as the player's device writes them. On a desktop the culture is the process locale
// (LC_ALL, then LC_NUMERIC, then LANG): "ru_RU.UTF-8" writes 2,5 and "en_US" writes 2.5.
// Unset, "C", "POSIX" and unknown locales count as English. The formats match the standard
// numeric formats of phone runtimes: fixed point with halves rounded away from zero and no
// thousands separators.

#include <string>
#include <string_view>

namespace vm {

class Culture {
  public:
    // Reads the locale environment again (done by itself before the first format).
    static void ConfigureFromEnvironment();
    // Uses a locale name such as "ru_RU.UTF-8", "de-CH" or "en".
    static void Set(std::string_view localeName);

    // The two-letter (or three-letter) language code in effect, e.g. "en" or "ru".
    static const std::string& Language();
    static char DecimalSeparator();

    // "f1": one decimal. A float is rounded from its shortest decimal form, so 2.45f (stored as
    // 2.4500000476...) and 0.35f (stored as 0.3499999940...) both round up, as a player reading
    // "0.35" expects. A result that rounds to zero has no minus sign: -0.04 gives "0.0".
    static std::string FormatF1(float value);
    // "f0": a whole number, halves away from zero (0.5 gives "1", -0.5 gives "-1").
    static std::string FormatF0(float value);
    // "fN" for N in [0, 9].
    static std::string FormatFixed(float value, int decimals);
    // A plain integer, no separators.
    static std::string FormatInteger(long long value);
    // "{0:00}": at least two digits, e.g. the seconds of a countdown: 5 gives "05".
    static std::string FormatTwoDigits(long long value);
};

}  // namespace vm
