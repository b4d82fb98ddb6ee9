/*
 * Checks the static random generator: the limits and spread of its ranges, the exact numbers a
 * seed gives, and scopes that draw from a seed of their own. Tests that draw numbers first call
 * InitState, because all draws outside a scope advance one shared sequence and would otherwise
 * depend on the tests run before. The spread checks use fixed seeds, so their tolerances either
 * hold on each run or on none.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <vector>

namespace vm {
namespace {

TEST(RandomTest, IntegerRangeExcludesUpperBoundAndHitsEveryOtherValue) {
    Random::InitState(7);
    struct Case {
        int a, b;
    };
    for (Case c : {Case{0, 2}, Case{-3, 4}, Case{5, 6}, Case{-10, -7}}) {
        // One counter for each allowed value: {-3, 4} has seven, and -3 lands at index 0. The two
        // assertions in the loop keep the index inside the vector.
        std::vector<int> hits(static_cast<std::size_t>(c.b - c.a), 0);
        for (int i = 0; i < 2000; ++i) {
            int v = Random::Range(c.a, c.b);
            ASSERT_GE(v, c.a);
            ASSERT_LT(v, c.b);
            ++hits[static_cast<std::size_t>(v - c.a)];
        }
        for (int h : hits) {
            EXPECT_GT(h, 0) << c.a << ".." << c.b;
        }
    }
    // The widest range works without overflow.
    for (int i = 0; i < 1000; ++i) {
        // The width, 2^32 - 1, doesn't fit an int, so the range has to be computed in a wider or
        // unsigned type.
        EXPECT_LT(Random::Range(INT_MIN, INT_MAX), INT_MAX);
    }
}

TEST(RandomTest, DegenerateIntegerRangeReturnsLowerBound) {
    Random::InitState(1);
    EXPECT_EQ(Random::Range(3, 3), 3);
    // Reversed integer bounds are not swapped: the first argument comes back. The float mapping
    // below does accept them.
    EXPECT_EQ(Random::Range(3, -5), 3);
    EXPECT_EQ(Random::Range(INT_MAX, INT_MIN), INT_MAX);
    EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
}

TEST(RandomTest, IntegerRangeIsEvenlySpread) {
    Random::InitState(42);
    std::array<int, 6> hits{};
    const int draws = 60000;
    for (int i = 0; i < draws; ++i) {
        ++hits[static_cast<std::size_t>(Random::Range(0, 6))];
    }
    for (int h : hits) {
        // 10000 hits are expected with a standard deviation of about 91, so 400 is a little over
        // four deviations.
        EXPECT_NEAR(h, draws / 6, 400);
    }
}

TEST(RandomTest, FloatRangeReachesBothBoundsExactly) {
    struct Case {
        float a, b;
    };
    for (Case c : {Case{0.0f, 1.0f}, Case{-2.5f, 7.25f}, Case{1e-30f, 1e30f}, Case{5.0f, -5.0f},
                   Case{0.1f, 0.3f}}) {
        EXPECT_EQ(Random::MapToRange(0, c.a, c.b), c.a);
        // The upper bound must come out exactly, though a + (b - a) in floats need not round back
        // to b.
        EXPECT_EQ(Random::MapToRange(UINT32_MAX, c.a, c.b), c.b);
        for (std::uint32_t bits : {1u, 0x7fffffffu, 0x80000000u, UINT32_MAX - 1}) {
            float v = Random::MapToRange(bits, c.a, c.b);
            // The bounds of {5, -5} run downwards, hence min and max.
            EXPECT_GE(v, std::min(c.a, c.b));
            EXPECT_LE(v, std::max(c.a, c.b));
        }
    }
    // 0x80000000 lies a hair above the middle of 0..UINT32_MAX, so the result is near zero, not
    // necessarily equal to it.
    EXPECT_NEAR(Random::MapToRange(0x80000000u, -1.0f, 1.0f), 0.0f, 1e-6f);
}

TEST(RandomTest, FloatDrawsStayInsideAndSpreadOverTheRange) {
    Random::InitState(3);
    double sum = 0;
    float lowest = 1, highest = 0;
    for (int i = 0; i < 20000; ++i) {
        float v = Random::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        sum += v;
        float r = Random::Range(-4.0f, -3.0f);
        ASSERT_GE(r, -4.0f);
        ASSERT_LE(r, -3.0f);
    }
    // The mean of 20000 even draws strays by about 0.002, and some 20 of them should fall below
    // 0.001.
    EXPECT_NEAR(sum / 20000, 0.5, 0.01);
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);
}

TEST(RandomTest, InsideUnitCircleStaysInsideAndFillsIt) {
    Random::InitState(11);
    std::array<int, 4> quadrants{};
    int nearCentre = 0;
    for (int i = 0; i < 4000; ++i) {
        glm::vec2 p = Random::insideUnitCircle();
        ASSERT_LE(p.x * p.x + p.y * p.y, 1.0f);
        // Bit 0 of the index is the sign of x and bit 1 that of y: a point left of and above the
        // centre counts in slot 2.
        ++quadrants[(p.x >= 0 ? 1u : 0u) + (p.y >= 0 ? 2u : 0u)];
        nearCentre += (p.x * p.x + p.y * p.y <= 0.25f) ? 1 : 0;
    }
    for (int q : quadrants) {
        EXPECT_NEAR(q, 1000, 150);
    }
    // Drawing the radius evenly would crowd the centre and put about 2000 points here.
    EXPECT_NEAR(nearCentre, 1000, 150);  // a quarter of the area holds a quarter of the points
}

TEST(RandomTest, SameSeedGivesSameSequenceEverywhere) {
    // Pinned values: the sequence must not change with the compiler, the library or a refactor,
    // since recorded scenario runs depend on it.
    Random::InitState(5489);
    // Skips 9999 outputs so that the ten-thousandth is the one compared.
    for (int i = 0; i < 9999; ++i) {
        Random::NextBits();
    }
    EXPECT_EQ(Random::NextBits(), 4123659995u);  // the standard's check value for mt19937

    // Mixes the kinds of draw, so a change in how many bits one of them consumes shifts everything
    // after it.
    auto sequence = [] {
        std::vector<float> out;
        for (int i = 0; i < 5; ++i) {
            out.push_back(static_cast<float>(Random::Range(0, 100)));
            out.push_back(Random::Range(-1.0f, 1.0f));
            glm::vec2 p = Random::insideUnitCircle();
            out.push_back(p.x);
            out.push_back(p.y);
        }
        return out;
    };
    Random::InitState(1);
    std::vector<float> first = sequence();
    Random::InitState(1);
    EXPECT_EQ(sequence(), first);
    Random::InitState(2);
    EXPECT_NE(sequence(), first);

    Random::InitState(1);
    std::vector<int> ints;
    for (int i = 0; i < 6; ++i) {
        ints.push_back(Random::Range(0, 1000));
    }
    EXPECT_EQ(ints, (std::vector<int>{845, 139, 124, 368, 263, 313}));
    Random::InitState(1);
    EXPECT_FLOAT_EQ(Random::Range(10.0f, 20.0f), 14.1702204f);
}

// A scope draws its own seed's sequence, and the shared one goes on as if it had not been there.
TEST(RandomTest, AScopeDrawsItsOwnSequenceAndLeavesTheSharedOneAsItWas) {
    auto draws = [](int n) {
        std::vector<uint32_t> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(Random::NextBits());
        }
        return out;
    };
    // The expected sequences are drawn first, each from its own seed without a scope.
    Random::InitState(5);
    const std::vector<uint32_t> shared = draws(6);
    Random::InitState(77);
    const std::vector<uint32_t> own = draws(4);
    Random::InitState(9);
    const std::vector<uint32_t> inner = draws(2);

    Random::InitState(5);
    std::vector<uint32_t> got = draws(3);
    {
        Random::Scope scope(77);
        EXPECT_EQ(draws(2), std::vector<uint32_t>(own.begin(), own.begin() + 2));
        {
            Random::Scope nested(9);
            EXPECT_EQ(draws(2), inner);
        }
        // The outer scope goes on with its third number, untouched by the nested one.
        EXPECT_EQ(draws(2), std::vector<uint32_t>(own.begin() + 2, own.end()));
    }
    // Three draws before the scopes and three after must join into the six drawn without them.
    const std::vector<uint32_t> rest = draws(3);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, shared);
}

}  // namespace
}  // namespace vm
