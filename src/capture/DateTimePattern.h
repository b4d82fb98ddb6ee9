#pragma once
// Dates written with a custom pattern in the syntax phone runtimes use ("d MMMM yyyy",
// "dddd, MMMM d, yyyy"), with the month and weekday names of a language.
//
//   d dd        day of the month, 1 or 01          ddd dddd   weekday name
//   M MM        month number, 3 or 03              MMM MMMM   month name
//   y yy        year of the century, 6 or 06       yyy yyyy   the year, at least 3 or 4 digits
//   H HH h hh   hour of 24 or of 12                m mm s ss  minutes, seconds
//   'text' "text" \c   written as they are; anything else is written as it is.
//
// A month name next to a day number ("24 декабря") takes the genitive form when the language
// has one, as Russian does; alone ("декабрь 2026") it takes the nominative.

#include <array>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/localization.h"

namespace vm {

struct DateNames {
    std::array<std::string, 12> months;          // January first
    std::array<std::string, 12> monthsGenitive;  // empty entries use `months`
    std::array<std::string, 7> weekdays;         // Sunday first
};

class DateTimePattern {
  public:
    static std::string Format(const CalendarTime& time, std::string_view pattern,
                              const DateNames& names);

    // The names of a string table: "Key_Month1" to "Key_Month12", "Key_MonthGenitive1" to
    // "Key_MonthGenitive12" and "Key_Weekday0" (Sunday) to "Key_Weekday6".
    static DateNames NamesFromTable(const StringTable& table);
};

}  // namespace vm
