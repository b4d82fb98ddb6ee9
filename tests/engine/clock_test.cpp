/*
 * Checks the conversion between calendar fields and ticks, the local time derived from Unix
 * seconds, and the adjustable offset that shifts the current time. Zone, fixed time and offset
 * belong to the process, not to an object, so the fixture restores them after each test and a new
 * test that changes them should use it too. With a fixed time set, readings are exact and can be
 * compared for equality; against the running clock only ranges are checked.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <time.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace vm {
namespace {

// Switches the process time zone for one test and puts the old one back.
class ClockTest : public testing::Test {
  protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) {
            savedTz_ = tz;
        }
    }
    // The variable is put back before tzset(), which reads it; the other way round the test's zone
    // would stay in force.
    void TearDown() override {
        if (savedTz_) {
            setenv("TZ", savedTz_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        Clock::SetFixedForTesting(std::nullopt);
        Clock::SetOffsetMinutes(0);
    }
    static void UseTimeZone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    // Empty when TZ was not set, in which case TearDown removes the variable again.
    std::optional<std::string> savedTz_;
};

// 739,972 days after 0001-01-01 at 864,000,000,000 ticks a day, so a tick is 100 ns.
constexpr std::int64_t kDec23_2026 = 639'335'808'000'000'000;  // 2026-12-23 00:00
constexpr std::int64_t kDec23_2026Unix = 1'797'984'000;        // the same moment in UTC

TEST_F(ClockTest, CalendarConversionMatchesKnownDates) {
    struct Case {
        int y, mo, d, h, mi, s;
        std::int64_t ticks;
        int dayOfWeek;
    };
    // Sunday counts as 0, so 0001-01-01, a Monday, has 1. 29 February 2000 is 31 + 28 = 59 days
    // after 1 January.
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 0, 1},
        {1970, 1, 1, 0, 0, 0, Clock::UnixEpochTicks, 4},
        {2000, 1, 1, 0, 0, 0, 630'822'816'000'000'000, 6},
        {2000, 2, 29, 12, 30, 15,
         630'822'816'000'000'000 + 59 * Clock::TicksPerDay + 12 * Clock::TicksPerHour +
             30 * Clock::TicksPerMinute + 15 * Clock::TicksPerSecond,
         2},
        {2026, 12, 23, 0, 0, 0, kDec23_2026, 3},
        {9999, 12, 31, 23, 59, 59, 3'155'378'975'990'000'000, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(Clock::FromCalendar(c.y, c.mo, c.d, c.h, c.mi, c.s), c.ticks);
        // The extra 4567 ticks are less than one millisecond (10,000 ticks), so the reading must
        // drop them and still give 123.
        CalendarTime t = Clock::ToCalendar(c.ticks + 123 * Clock::TicksPerMillisecond + 4567);
        EXPECT_EQ(t.year, c.y);
        EXPECT_EQ(t.month, c.mo);
        EXPECT_EQ(t.day, c.d);
        EXPECT_EQ(t.hour, c.h);
        EXPECT_EQ(t.minute, c.mi);
        EXPECT_EQ(t.second, c.s);
        EXPECT_EQ(t.millisecond, 123);
        EXPECT_EQ(t.dayOfWeek, c.dayOfWeek);
    }
}

TEST_F(ClockTest, LocalTicksIncludeTheTimeZoneOffset) {
    struct Case {
        const char* tz;
        int y, mo, d, h;
    };
    // POSIX zone strings count west of UTC as positive: "MSK-3" is UTC+3.
    const Case cases[] = {
        {"UTC0", 2026, 12, 23, 0},
        {"MSK-3", 2026, 12, 23, 3},
        {"EST+5", 2026, 12, 22, 19},
        {"IST-5:30", 2026, 12, 23, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        UseTimeZone(c.tz);
        std::int64_t ticks = Clock::LocalTicksFromUnixSeconds(kDec23_2026Unix);
        CalendarTime t = Clock::ToCalendar(ticks);
        EXPECT_EQ(t.year, c.y);
        EXPECT_EQ(t.month, c.mo);
        EXPECT_EQ(t.day, c.d);
        EXPECT_EQ(t.hour, c.h);
    }
    // The loop compares whole hours only; this checks that the half hour is kept as well.
    UseTimeZone("IST-5:30");
    EXPECT_EQ(Clock::LocalTicksFromUnixSeconds(kDec23_2026Unix),
              kDec23_2026 + 5 * Clock::TicksPerHour + 30 * Clock::TicksPerMinute);
}

TEST_F(ClockTest, NowIsTheLocalTimeAndMovesWithTheOffset) {
    UseTimeZone("MSK-3");
    // ::time() reads the kernel's coarse clock, which can trail the precise one by a few
    // milliseconds around a second boundary, so the window is a second wider on each side.
    const std::int64_t before = Clock::LocalTicksFromUnixSeconds(::time(nullptr) - 1);
    const std::int64_t now = Clock::NowTicks();
    const std::int64_t after = Clock::LocalTicksFromUnixSeconds(::time(nullptr) + 2);
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);

    Clock::AdvanceMinutes(90);
    Clock::AdvanceMinutes(0.5);
    EXPECT_DOUBLE_EQ(Clock::OffsetMinutes(), 90.5);
    // At least, not exactly, 90.5 minutes: real time passes between the two readings.
    EXPECT_GE(Clock::NowTicks() - now, 90 * Clock::TicksPerMinute + 30 * Clock::TicksPerSecond);
}

TEST_F(ClockTest, FixedClockWithOffset) {
    Clock::SetFixedForTesting(kDec23_2026);
    EXPECT_EQ(Clock::NowTicks(), kDec23_2026);
    Clock::AdvanceMinutes(60);
    Clock::AdvanceMinutes(-15);
    EXPECT_EQ(Clock::NowTicks(), kDec23_2026 + 45 * Clock::TicksPerMinute);
    Clock::SetOffsetMinutes(24 * 60);
    EXPECT_EQ(Clock::ToCalendar(Clock::NowTicks()).day, 24);
    Clock::SetFixedForTesting(std::nullopt);
    Clock::SetOffsetMinutes(0);
    EXPECT_GT(Clock::NowTicks(), Clock::FromCalendar(2024, 1, 1));
}

// A script may move the clock by any number of minutes: it stops some 9,500 years away
// instead of overflowing a reading.
TEST_F(ClockTest, AClockMovedTooFarStopsAtItsBound) {
    Clock::SetFixedForTesting(kDec23_2026);
    // 3e18 ticks at 600,000,000 a minute are 5e9 minutes. Added to the fixed 6.4e17 ticks, this
    // stays well below the 64-bit limit of about 9.2e18.
    const double bound = 3e18 / static_cast<double>(Clock::TicksPerMinute);
    // Repeated steps show that the sum is held at the bound, not just a single step.
    for (int i = 0; i < 4; ++i) {
        Clock::AdvanceMinutes(1e300);
    }
    EXPECT_DOUBLE_EQ(Clock::OffsetMinutes(), bound);
    EXPECT_GT(Clock::NowTicks(), kDec23_2026);
    // NaN leaves the offset as it was.
    Clock::AdvanceMinutes(std::nan(""));
    EXPECT_DOUBLE_EQ(Clock::OffsetMinutes(), bound);
    Clock::SetOffsetMinutes(-1e300);
    Clock::AdvanceMinutes(-1e300);
    EXPECT_DOUBLE_EQ(Clock::OffsetMinutes(), -bound);
    // From -bound this lands on exactly zero, so the next 45 minutes can be checked to the tick.
    Clock::AdvanceMinutes(bound);
    Clock::AdvanceMinutes(45);
    EXPECT_EQ(Clock::NowTicks(), kDec23_2026 + 45 * Clock::TicksPerMinute);
    Clock::SetFixedForTesting(std::nullopt);
    Clock::SetOffsetMinutes(0);
}

}  // namespace
}  // namespace vm
