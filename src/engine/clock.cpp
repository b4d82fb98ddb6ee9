/*
 * Turns the system clock into local time, counted in 100 ns ticks from 0001-01-01, and converts
 * such ticks to and from calendar fields. A reading starts from the system time or, while one is
 * set, from a fixed value, and then has a shared offset added. The offset is held within a bound
 * whether it is set or advanced.
 */
#include "platform/clock.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vm {
namespace {

std::int64_t g_offsetTicks = 0;
std::optional<std::int64_t> g_fixed;

// Days since 1970-01-01 of a civil date, and back (H. Hinnant's algorithms).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so that the leap day comes last: January and February belong to
    // the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March. For May, (153 * 2 + 2) / 5 = 61, the 31 days of March and 30 of April.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is 1970-01-01 counted from 0000-03-01: for that date era 4 gives 584388 and doe is
    // 135080, so the result is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

}  // namespace

std::int64_t Clock::LocalTicksFromUnixSeconds(std::int64_t unixSeconds,
                                              std::int64_t subSecondTicks) {
    time_t t = static_cast<time_t>(unixSeconds);
    tm local{};
    std::int64_t utcOffset = 0;
    // The UTC offset is the one in force at that instant, daylight saving included. When the
    // lookup fails it stays 0 and the result is UTC.
    if (localtime_r(&t, &local) != nullptr) {
        utcOffset = local.tm_gmtoff;
    }
    return UnixEpochTicks + (unixSeconds + utcOffset) * TicksPerSecond + subSecondTicks;
}

std::int64_t Clock::NowTicks() {
    // A fixed reading is taken as local ticks already, so no time zone is applied, but the offset
    // still counts.
    if (g_fixed) {
        return *g_fixed + g_offsetTicks;
    }
    using namespace std::chrono;
    const auto sinceEpoch = system_clock::now().time_since_epoch();
    // Rounded down, not toward zero, so the rest is never negative: 0.25 s before 1970 becomes
    // second -1 and 7,500,000 ticks.
    const auto secs = floor<seconds>(sinceEpoch);
    const auto rest =
        duration_cast<duration<std::int64_t, std::ratio<1, 10'000'000>>>(sinceEpoch - secs);
    return LocalTicksFromUnixSeconds(secs.count(), rest.count()) + g_offsetTicks;
}

namespace {

// About 9,500 years either way: a clock moved further stops there, so that no reading
// overflows.
constexpr std::int64_t kMaxOffsetTicks = 3'000'000'000'000'000'000;

std::int64_t OffsetTicks(double minutes) {
    const double ticks = minutes * static_cast<double>(Clock::TicksPerMinute);
    const double bound = static_cast<double>(kMaxOffsetTicks);
    // Clamped while still a double, because llround has no defined result outside the 64-bit
    // range. NaN counts as no offset.
    return std::llround(std::isnan(ticks) ? 0.0 : std::clamp(ticks, -bound, bound));
}

}  // namespace

void Clock::SetOffsetMinutes(double minutes) {
    g_offsetTicks = OffsetTicks(minutes);
}

void Clock::AdvanceMinutes(double minutes) {
    // Both within the bound, so the sum cannot overflow before it is held to it again.
    g_offsetTicks =
        std::clamp(g_offsetTicks + OffsetTicks(minutes), -kMaxOffsetTicks, kMaxOffsetTicks);
}

double Clock::OffsetMinutes() {
    return static_cast<double>(g_offsetTicks) / static_cast<double>(TicksPerMinute);
}

void Clock::SetFixedForTesting(std::optional<std::int64_t> ticks) {
    g_fixed = ticks;
}

CalendarTime Clock::ToCalendar(std::int64_t ticks) {
    if (ticks < 0) {
        ticks = 0;
    }
    CalendarTime c;
    const std::int64_t days = ticks / TicksPerDay;
    std::int64_t rest = ticks % TicksPerDay;
    CivilFromDays(days + DaysFromCivil(1, 1, 1), c.year, c.month, c.day);
    c.hour = static_cast<int>(rest / TicksPerHour);
    rest %= TicksPerHour;
    c.minute = static_cast<int>(rest / TicksPerMinute);
    rest %= TicksPerMinute;
    c.second = static_cast<int>(rest / TicksPerSecond);
    rest %= TicksPerSecond;
    c.millisecond = static_cast<int>(rest / TicksPerMillisecond);
    // Sunday is 0: day 0 gives (0 + 1) % 7 = 1.
    c.dayOfWeek = static_cast<int>((days + 1) % 7);  // 0001-01-01 was a Monday
    return c;
}

std::int64_t Clock::FromCalendar(int year, int month, int day, int hour, int minute, int second) {
    const std::int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
        DaysFromCivil(1, 1, 1);
    return days * TicksPerDay + hour * TicksPerHour + minute * TicksPerMinute +
           second * TicksPerSecond;
}

}  // namespace vm
