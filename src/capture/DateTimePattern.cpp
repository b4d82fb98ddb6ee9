/*
 * Turns a calendar time into text by walking a pattern from left to right: quoted text and
 * backslash escapes are copied, and each run of one repeated letter becomes a number or a name,
 * chosen by the run's length. The whole pattern is first scanned for a day number, because that
 * decides the form of the month names wherever they stand. The names come from the caller and can
 * be built from a string table, where a missing entry becomes an empty string.
 */
#include "capture/DateTimePattern.h"

#include <algorithm>

namespace vm {

namespace {

// The width is a minimum, not a limit: 7 with two digits gives "07", while 2026 with three stays
// "2026".
std::string Padded(int value, size_t digits) {
    std::string s = std::to_string(value);
    if (s.size() < digits) {
        s.insert(0, digits - s.size(), '0');
    }
    return s;
}

// How many times `c` repeats from `at`.
size_t RunLength(std::string_view pattern, size_t at) {
    size_t n = 1;
    while (at + n < pattern.size() && pattern[at + n] == pattern[at]) {
        ++n;
    }
    return n;
}

// A day number (d or dd, outside quotes) anywhere in the pattern.
bool HasDayNumber(std::string_view pattern) {
    // Quotes and escapes must be skipped just as Format skips them, or a literal such as 'd' would
    // count as a day number.
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'' || c == '"') {
            const size_t close = pattern.find(c, i + 1);
            i = close == std::string_view::npos ? pattern.size() : close + 1;
        } else if (c == '\\') {
            i += 2;
        } else {
            const size_t n = RunLength(pattern, i);
            if (c == 'd' && n <= 2) {
                return true;
            }
            i += n;
        }
    }
    return false;
}

}  // namespace

std::string DateTimePattern::Format(const CalendarTime& time, std::string_view pattern,
                                    const DateNames& names) {
    const bool genitive = HasDayNumber(pattern);
    // Only the index into the name arrays is clamped; a numeric month is printed as it was given.
    const size_t month = static_cast<size_t>(std::clamp(time.month, 1, 12) - 1);
    const size_t weekday = static_cast<size_t>(std::clamp(time.dayOfWeek, 0, 6));
    std::string out;
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'' || c == '"') {
            const size_t close = pattern.find(c, i + 1);
            // Without a closing quote of the same kind, the rest of the pattern is literal, and i
            // then lands past the end and stops the loop.
            const size_t end = close == std::string_view::npos ? pattern.size() : close;
            out.append(pattern.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (c == '\\') {
            if (i + 1 < pattern.size()) {
                out += pattern[i + 1];
            }
            i += 2;
            continue;
        }
        const size_t n = RunLength(pattern, i);
        i += n;
        switch (c) {
            case 'd':
                out += n >= 3 ? names.weekdays[weekday] : Padded(time.day, n);
                break;
            case 'M':
                if (n >= 3) {
                    const std::string& g = names.monthsGenitive[month];
                    out += genitive && !g.empty() ? g : names.months[month];
                } else {
                    out += Padded(time.month, n);
                }
                break;
            case 'y':
                out += n <= 2 ? Padded(time.year % 100, n) : Padded(time.year, n);
                break;
            case 'H':
                out += Padded(time.hour, std::min<size_t>(n, 2));
                break;
            case 'h':
                // Hours 0 and 12 both show as 12, and 13 shows as 1. Runs longer than two letters
                // still pad to two digits.
                out += Padded(time.hour % 12 == 0 ? 12 : time.hour % 12, std::min<size_t>(n, 2));
                break;
            case 'm':
                out += Padded(time.minute, std::min<size_t>(n, 2));
                break;
            case 's':
                out += Padded(time.second, std::min<size_t>(n, 2));
                break;
            default:
                out.append(n, c);
                break;
        }
    }
    return out;
}

DateNames DateTimePattern::NamesFromTable(const StringTable& table) {
    auto entry = [&](const std::string& key) {
        auto it = table.find(key);
        // An empty genitive makes Format fall back to the plain month name.
        return it == table.end() ? std::string() : it->second;
    };
    DateNames names;
    for (size_t i = 0; i < 12; ++i) {
        names.months[i] = entry("Key_Month" + std::to_string(i + 1));
        names.monthsGenitive[i] = entry("Key_MonthGenitive" + std::to_string(i + 1));
    }
    for (size_t i = 0; i < 7; ++i) {
        names.weekdays[i] = entry("Key_Weekday" + std::to_string(i));
    }
    return names;
}

}  // namespace vm
