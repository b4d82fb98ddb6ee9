#pragma once
// The local wall clock, as the play allowance and the newspaper page read it: 64-bit ticks of
// 100 ns since 0001-01-01 00:00 of the local time zone (the UTC offset included). It can be
// moved forward (the scenario command `clock +MINUTES`) or frozen for tests.

#include <cstdint>
#include <optional>

namespace vm {

struct CalendarTime {
    int year = 1;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 1;  // 0 = Sunday ... 6 = Saturday
};

class Clock {
  public:
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;
    // Ticks at 1970-01-01 00:00.
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

    // The local time now, plus the offset; or the fixed time plus the offset.
    static std::int64_t NowTicks();

    // Moves every later reading by an offset (may be negative), in minutes.
    static void SetOffsetMinutes(double minutes);
    static void AdvanceMinutes(double minutes);
    static double OffsetMinutes();

    // Freezes the clock at a reading (the offset still applies); nullopt runs it again.
    static void SetFixedForTesting(std::optional<std::int64_t> ticks);

    // Local ticks of a moment given as seconds since 1970-01-01 UTC, using the process time
    // zone (TZ) as of that moment.
    static std::int64_t LocalTicksFromUnixSeconds(std::int64_t unixSeconds,
                                                  std::int64_t subSecondTicks = 0);

    // The calendar of the proleptic Gregorian calendar, both ways. Ticks before year 1 are
    // clamped to its start.
    static CalendarTime ToCalendar(std::int64_t ticks);
    static std::int64_t FromCalendar(int year, int month, int day, int hour = 0, int minute = 0,
                                     int second = 0);
};

}  // namespace vm
