#include "flow/DifficultyController.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

TEST(DifficultyControllerTest, FactorGrowsByTheMultiplierPerMinuteUpToItsCap) {
    struct Case {
        float seconds;
        float multiplier;
        float expected;
    };
    const Case cases[] = {
        {0, 0.5f, 1.0f},   {60, 0.5f, 1.5f},  {120, 0.5f, 2.0f},       {299, 0.5f, 3.4916667f},
        {300, 0.5f, 3.5f}, {400, 0.5f, 3.5f}, {250, 0.5f, 3.0833333f}, {120, 1.0f, 3.0f},
        {60, 0.0f, 1.0f},  {60, -1.0f, 1.0f}, {-30, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(DifficultyController::DifficultyForSeconds(c.seconds, c.multiplier), c.expected,
                    1e-5)
            << c.seconds << " s at " << c.multiplier;
    }
}

TEST(DifficultyControllerTest, TwoMinutesOfFramesGiveTwoAndInteriorsJumpToTheirSeconds) {
    Scene scene;
    auto* d = scene.CreateObject("Difficulty").AddComponent<DifficultyController>();
    EXPECT_EQ(DifficultyController::instance(), d);
    for (int i = 0; i < 120 * 60; ++i) {
        d->AdvanceTime(kFrame);
    }
    EXPECT_NEAR(d->secondsPassed, 120.0f, 0.02f);  // float sums drift a little over 7200 frames
    EXPECT_NEAR(d->difficultyByTime, 2.0f, 1e-3);

    // An interior sets the difficulty seconds back to its value each time, even downwards.
    d->secondsPassedForDifficulty = 280;
    d->SetDifficultyByExtraPlatform();
    EXPECT_EQ(d->secondsPassedForDifficulty, 250.0f);
    d->AdvanceTime(kFrame);
    EXPECT_NEAR(d->difficultyByTime, 3.0836f, 1e-3);
    d->SetDifficultyByExtraPlatform();
    EXPECT_EQ(d->secondsPassedForDifficulty, 250.0f);
    EXPECT_NEAR(d->secondsPassed, 120.0f + kFrame, 0.02f);

    d->ResetDifficulty();
    EXPECT_EQ(d->difficultyByTime, 1.0f);
    EXPECT_EQ(d->secondsPassed, 0.0f);
    EXPECT_EQ(d->secondsPassedForDifficulty, 0.0f);
}

TEST(DifficultyControllerTest, TheLatestControllerTakesTheReference) {
    Scene scene;
    scene.CreateObject("A").AddComponent<DifficultyController>();
    auto* b = scene.CreateObject("B").AddComponent<DifficultyController>();
    EXPECT_EQ(DifficultyController::instance(), b);
    scene.Destroy(&b->gameObject());
    EXPECT_EQ(DifficultyController::instance(), nullptr);
}

}  // namespace
}  // namespace vm
