/*
 * Checks how Culture picks a language and decimal separator, and how it turns numbers into text
 * with them. Each test either names a locale directly or changes the environment and has Culture
 * read it, then compares the results with a table. The chosen locale is shared static state, so
 * the fixture saves the three locale variables, puts them back after the test and has Culture read
 * them again. Without that, a locale picked in one test would carry over into the next.
 */
#include "platform/culture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace vm {
namespace {

class CultureTest : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
            const char* value = std::getenv(name);
            // nullopt keeps a variable that was unset apart from one that was set but empty. The
            // value is copied, because the pointer getenv returns may not survive a later setenv.
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        // Must come after the loop, since it reads the variables that were just restored.
        Culture::ConfigureFromEnvironment();
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(CultureTest, LocaleNamesGiveLanguageAndSeparator) {
    struct Case {
        const char* locale;
        const char* language;
        char separator;
    };
    // The region decides the separator, not the language alone: de_DE gives a comma and de_CH a
    // point, es_ES a comma and es_MX a point. Encoding and @ suffixes do not matter, a hyphen
    // works like an underscore, and case is ignored. An unknown language such as xx falls back to
    // "en" and a point.
    const Case cases[] = {
        {"ru_RU.UTF-8", "ru", ','}, {"en_US.UTF-8", "en", '.'},
        {"en", "en", '.'},          {"de_DE@euro", "de", ','},
        {"de_CH.UTF-8", "de", '.'}, {"fr-FR", "fr", ','},
        {"es_MX", "es", '.'},       {"es_ES", "es", ','},
        {"uk_UA", "uk", ','},       {"ja_JP.eucJP", "ja", '.'},
        {"C", "en", '.'},           {"C.UTF-8", "en", '.'},
        {"POSIX", "en", '.'},       {"", "en", '.'},
        {"xx_YY", "en", '.'},       {"RU_ru", "ru", ','},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        Culture::Set(c.locale);
        EXPECT_EQ(Culture::Language(), c.language);
        EXPECT_EQ(Culture::DecimalSeparator(), c.separator);
    }
}

TEST_F(CultureTest, EnvironmentPrecedenceIsLcAllThenLcNumericThenLang) {
    struct Case {
        const char* lcAll;
        const char* lcNumeric;
        const char* lang;
        char separator;
    };
    // The third row shows the order at work: LC_NUMERIC asks for en_US and LANG for ru_RU, and the
    // point of en_US wins.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, '.'},
        {nullptr, nullptr, "ru_RU.UTF-8", ','},
        {nullptr, "en_US.UTF-8", "ru_RU.UTF-8", '.'},
        {"ru_RU.UTF-8", "en_US.UTF-8", "en_US.UTF-8", ','},
        {"", "", "ru_RU.UTF-8", ','},  // empty counts as unset
    };
    for (const Case& c : cases) {
        const char* values[] = {c.lcAll, c.lcNumeric, c.lang};
        const char* names[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
        // Every row writes or clears all three variables, so nothing is left over from the row
        // before.
        for (int i = 0; i < 3; ++i) {
            if (values[i] != nullptr) {
                setenv(names[i], values[i], 1);
            } else {
                unsetenv(names[i]);
            }
        }
        Culture::ConfigureFromEnvironment();
        EXPECT_EQ(Culture::DecimalSeparator(), c.separator)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcNumeric ? c.lcNumeric : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST_F(CultureTest, FixedFormatsRoundHalvesAwayFromZeroFromTheShortestForm) {
    struct Case {
        float value;
        const char* f1;
        const char* f0;
    };
    // Each precision rounds the value itself, not the other's result: 2.45 gives "2.5" with one
    // digit but "2" with none. A carry may add a digit, as 9.95 becomes "10.0". A negative value
    // that rounds to zero loses its sign, so -0.04 gives "0.0" while -0.05 still gives "-0.1".
    const Case cases[] = {
        {0.0f, "0.0", "0"},
        {-0.0f, "0.0", "0"},
        {2.25f, "2.3", "2"},
        {2.45f, "2.5", "2"},  // 2.4500000477 in binary
        {0.35f, "0.4", "0"},  // 0.3499999940 in binary: the player reads 0.35
        {0.05f, "0.1", "0"},
        {0.5f, "0.5", "1"},
        {1.5f, "1.5", "2"},
        {2.5f, "2.5", "3"},
        {-0.5f, "-0.5", "-1"},
        {-2.25f, "-2.3", "-2"},
        {-0.04f, "0.0", "0"},
        {-0.05f, "-0.1", "0"},
        {9.95f, "10.0", "10"},
        {99.96f, "100.0", "100"},
        {123.4f, "123.4", "123"},
        {1234567.0f, "1234567.0", "1234567"},  // no thousands separator
        {16777216.0f, "16777216.0", "16777216"},
        {1e-10f, "0.0", "0"},
        {FLT_MAX, "340282346638528859811704183484516925440.0",
         "340282346638528859811704183484516925440"},
        {NAN, "NaN", "NaN"},
        {INFINITY, "Infinity", "Infinity"},
        {-INFINITY, "-Infinity", "-Infinity"},
    };
    Culture::Set("en_US.UTF-8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Culture::FormatF1(c.value), c.f1);
        EXPECT_EQ(Culture::FormatF0(c.value), c.f0);
    }
    Culture::Set("ru_RU.UTF-8");
    EXPECT_EQ(Culture::FormatF1(2.45f), "2,5");
    EXPECT_EQ(Culture::FormatF1(-12.0f), "-12,0");
    EXPECT_EQ(Culture::FormatF0(1234.5f), "1235");
    EXPECT_EQ(Culture::FormatFixed(3.14159f, 3), "3,142");
    // 0.125 is exact in binary, so this is a true tie: rounding half to even would give 0,12.
    EXPECT_EQ(Culture::FormatFixed(0.125f, 2), "0,13");
}

TEST_F(CultureTest, IntegersAndTwoDigitSeconds) {
    struct Case {
        long long value;
        const char* plain;
        const char* twoDigits;
    };
    // Padding counts digits and not the sign, so -5 becomes "-05"; longer numbers pass through
    // whole. LLONG_MIN has no positive counterpart in long long, so a formatter that simply
    // negated it would overflow.
    const Case cases[] = {
        {0, "0", "00"},
        {5, "5", "05"},
        {59, "59", "59"},
        {123, "123", "123"},
        {-5, "-5", "-05"},
        {1234567, "1234567", "1234567"},
        {LLONG_MIN, "-9223372036854775808", "-9223372036854775808"},
    };
    // Both locales must give the same text, as integers have no separator of either kind.
    for (const char* locale : {"en_US", "ru_RU"}) {
        Culture::Set(locale);
        for (const Case& c : cases) {
            EXPECT_EQ(Culture::FormatInteger(c.value), c.plain) << locale;
            EXPECT_EQ(Culture::FormatTwoDigits(c.value), c.twoDigits) << locale;
        }
    }
}

}  // namespace
}  // namespace vm
