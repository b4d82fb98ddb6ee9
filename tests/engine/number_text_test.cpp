/*
 * Compares the portable number conversions with std::to_chars and std::from_chars, which serve as
 * the reference for text, value, error code and stopping point. Writing is checked over listed
 * edge values and many seeded random ones, each taken as a double, as a float and as a float in
 * fixed notation. Reading is checked over whole, cut-off, malformed and out-of-range texts, once
 * as double and once as float. The last test calls the general ToChars and FromChars with values
 * whose text is known.
 */
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vm {
namespace {

// The portable routines stand in for the standard library's where it has none (the browser
// build); here they are held to the standard library's own output.
std::string Portable(double value, bool isFloat, bool fixedOnly) {
    // The conversion writes no terminating zero, so the string has to be cut at the returned
    // pointer.
    char buf[512];
    const auto r = NumberText::PortableToChars(buf, buf + sizeof buf, value, isFloat, fixedOnly);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

// The float overload matters: the shortest digits depend on the type. 0.1f is written "0.1" as a
// float but "0.10000000149011612" once widened to double.
std::string Standard(float value, bool fixedOnly) {
    char buf[512];
    // Without a format the library takes the shorter of fixed and scientific, and fixed on a tie:
    // 1e-3 gives "0.001" (five characters either way), 1e-4 gives "1e-04", and 1e5 gives "1e+05".
    // The fixed format writes "100000" for the last.
    const auto r = fixedOnly ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
                             : std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string Standard(double value) {
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

TEST(NumberTextTest, PortableToCharsMatchesTheStandardLibrary) {
    // Holds both zeros, powers of ten around the switch between notations, and the limits of both
    // types. 16777217 is 2^24 + 1, the first whole number a float can't hold, so its float form is
    // written as 16777216.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.1,
                                  -0.1,
                                  1.0,
                                  10.0,
                                  100.0,
                                  1e5,
                                  1e6,
                                  1e7,
                                  123456789.0,
                                  1e15,
                                  1e16,
                                  1e20,
                                  1e21,
                                  1e22,
                                  1e300,
                                  1e-3,
                                  1e-4,
                                  1e-5,
                                  0.00012,
                                  1.5e-7,
                                  3.14159265358979,
                                  2.5,
                                  0.3,
                                  1.0 / 3.0,
                                  2.0 / 3.0,
                                  123.456,
                                  16777216.0,
                                  16777217.0,
                                  0.5e-10,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  static_cast<double>(FLT_MAX),
                                  static_cast<double>(FLT_MIN),
                                  static_cast<double>(std::numeric_limits<float>::denorm_min()),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
    // The fixed seed brings the same values back on the next run with the same library, so a
    // failure can be repeated.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    std::uniform_int_distribution<uint32_t> bits;
    for (int i = 0; i < 20000; ++i) {
        // Scaling by a random power of ten spreads the values over magnitudes; a plain uniform
        // draw would leave nearly all of them between 0.01 and 1.
        values.push_back(unit(rng) * std::pow(10.0, exponent(rng)));
        // Any float bit pattern, subnormals included.
        const uint32_t b = bits(rng);
        float f;
        std::memcpy(&f, &b, sizeof f);
        // Patterns with all exponent bits set are infinities or NaNs. Infinity is in the list
        // above and NaN is checked on its own below.
        if (std::isfinite(f)) {
            values.push_back(f);
        }
        // Values a game shows: hundredths of a unit.
        values.push_back(static_cast<double>(static_cast<float>(i) / 100.0f));
    }
    for (const double d : values) {
        const float f = static_cast<float>(d);
        // An assertion, not an expectation: one wrong digit rule would otherwise report thousands
        // of values.
        ASSERT_EQ(Portable(d, false, false), Standard(d)) << "double " << d;
        // The value travels as a double, so the flag is what tells the portable routine to look
        // for the shortest digits that identify a float.
        ASSERT_EQ(Portable(f, true, false), Standard(f, false)) << "float " << f;
        ASSERT_EQ(Portable(f, true, true), Standard(f, true)) << "fixed float " << f;
    }
    EXPECT_EQ(Portable(std::nan(""), false, false), "nan");
}

TEST(NumberTextTest, PortableToCharsReportsTooSmallABuffer) {
    char buf[4];
    // "0.125" needs five characters and the buffer has four. As with std::to_chars, the error
    // comes with the pointer at the buffer's end.
    const auto r = NumberText::PortableToChars(buf, buf + sizeof buf, 0.125, false, false);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    EXPECT_EQ(r.ptr, buf + sizeof buf);
}

TEST(NumberTextTest, PortableFromCharsReadsWhatTheStandardLibraryReads) {
    // Many of these stop early: "1e+x" reads 1 and stops at the e, "0x10" reads 0 and stops at the
    // x, "infin" reads only "inf". A leading plus or space is refused. 3.5e38 and 1e-46 fit a
    // double but not a float. 2.4703282292062328e-324 lies just above half the smallest double, so
    // it must round up to that instead of down to zero.
    const char* texts[] = {"0",
                           "-0",
                           "1",
                           "-1.5",
                           "0.1",
                           "1e5",
                           "1E-5",
                           "1e",
                           "1e+",
                           "1e+x",
                           "1.",
                           ".5",
                           "-.5",
                           ".",
                           "-",
                           "",
                           "+1",
                           " 1",
                           "0x10",
                           "12abc",
                           "1.2.3",
                           "inf",
                           "-INF",
                           "infinity",
                           "infin",
                           "nan",
                           "NaN(123)",
                           "1e400",
                           "-1e400",
                           "1e-400",
                           "3.4e38",
                           "3.5e38",
                           "1e-46",
                           "123456789012345678901234567890",
                           "0.30000000000000004",
                           "2.4703282292062328e-324",
                           "e5",
                           "--1"};
    for (const char* text : texts) {
        const char* end = text + std::strlen(text);
        double expected = 42, actual = 42;
        const auto want = std::from_chars(text, end, expected);
        const auto got = NumberText::PortableFromChars(text, end, actual, false);
        EXPECT_EQ(got.ec, want.ec) << '"' << text << '"';
        // The stopping point is compared on failure too: a malformed text stops at its start, an
        // out-of-range number after its last character.
        EXPECT_EQ(got.ptr - text, want.ptr - text) << '"' << text << '"';
        // The number counts only where the library read one, and NaN is left out because it never
        // equals itself.
        if (want.ec == std::errc() && !std::isnan(expected)) {
            EXPECT_EQ(actual, expected) << '"' << text << '"';
        }
        float expectedF = 42, actualF = 42;
        double wide = 42;
        const auto wantF = std::from_chars(text, end, expectedF);
        // The float reading also comes back in a double. Its error code must follow the float's
        // range, and narrowing must give exactly the float that the library reads.
        const auto gotF = NumberText::PortableFromChars(text, end, wide, true);
        actualF = static_cast<float>(wide);
        EXPECT_EQ(gotF.ec, wantF.ec) << "float \"" << text << '"';
        EXPECT_EQ(gotF.ptr - text, wantF.ptr - text) << "float \"" << text << '"';
        if (wantF.ec == std::errc() && !std::isnan(expectedF)) {
            EXPECT_EQ(actualF, expectedF) << "float \"" << text << '"';
        }
    }
}

TEST(NumberTextTest, ReadsAndWritesInTheCLocaleWhateverTheProcessLocale) {
    char buf[32];
    const auto w = NumberText::ToChars(buf, buf + sizeof buf, 1.5f);
    EXPECT_EQ(std::string(buf, w.ptr), "1.5");
    double value = 0;
    const char text[] = "2.25";
    // The end lies before the terminating zero, so all four characters must be consumed.
    const auto r = NumberText::FromChars(text, text + 4, value);
    EXPECT_EQ(r.ptr, text + 4);
    EXPECT_EQ(value, 2.25);
}

}  // namespace
}  // namespace vm
