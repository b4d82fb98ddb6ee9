/*
 * Checks how the time of a run turns into a difficulty factor, first on a lone controller fed by
 * hand, then inside a whole game. AdvanceTime adds each frame to two clocks: secondsPassed, the
 * plain run time, and secondsPassedForDifficulty, which an interior can move and which the factor
 * follows. In the later tests the state set through GameManager decides when those clocks run, and
 * the coin budget and the boosters are checked against the grandma and her start position.
 */
#include "flow/DifficultyController.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game_world.h"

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
    // The jumps leave the run time alone: only the one extra frame was added to it.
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
    // Destroying B clears the reference; it does not fall back to A, which is still in the scene.
    scene.Destroy(&b->gameObject());
    EXPECT_EQ(DifficultyController::instance(), nullptr);
}

}  // namespace
}  // namespace vm

namespace vm::test {
namespace {

TEST(DifficultyInTheGame, OnlyPlayingTimeCountsAndTheNextRunStartsOver) {
    GameWorld w;
    DifficultyController* d = w.difficulty;
    w.Seconds(2);  // Prepare
    EXPECT_EQ(d->secondsPassed, 0.0f);
    w.gm->StartIntro();
    w.Seconds(1);
    EXPECT_EQ(d->secondsPassed, 0.0f);
    w.gm->StartGame();
    ASSERT_EQ(w.gm->GameState(), GameState::Playing);
    w.Seconds(60);
    EXPECT_NEAR(d->secondsPassed, 60.0f, 0.05f);
    EXPECT_NEAR(d->difficultyByTime, 1.5f, 1e-3);
    w.gm->PauseGame();
    w.Seconds(30);
    Time::setTimeScale(1.0f);  // even with the clock running, a paused run does not count
    w.Seconds(30);
    w.gm->ResumeGame();
    w.Seconds(60);
    EXPECT_NEAR(d->secondsPassed, 120.0f, 0.05f);
    EXPECT_NEAR(d->difficultyByTime, 2.0f, 1e-3);
    w.gm->GameOver();
    // The end of a run freezes the clock at its value; it is PrepareGame that sets it back to
    // zero.
    w.Seconds(5);
    EXPECT_NEAR(d->secondsPassed, 120.0f, 0.05f);
    w.gm->PrepareGame();
    EXPECT_EQ(d->difficultyByTime, 1.0f);
    EXPECT_EQ(d->secondsPassed, 0.0f);
    EXPECT_EQ(d->secondsPassedForDifficulty, 0.0f);
}

TEST(DifficultyInTheGame, CoinBudgetCountsFullFiftiesFromTheGrandmasStart) {
    GameWorld w;
    const float start = w.gm->startGamePosition.x;
    ASSERT_EQ(start, 3.0f);
    struct Case {
        float offset;
        int coins;
    };
    // Two coins for each full 50 units past the start: 149 holds two fifties and gives 4, 150
    // gives 6. A position behind the start gives none, and a huge one stops at 2000000000, which
    // still fits an int.
    for (const Case& c : {Case{10, 0}, Case{49.9f, 0}, Case{50, 2}, Case{149, 4}, Case{150, 6},
                          Case{-200, 0}, Case{1e30f, 2000000000}}) {
        EXPECT_EQ(w.difficulty->GetCountPossibleCoinsOnSidewalkByPosition(start + c.offset),
                  c.coins)
            << c.offset;
    }
}

TEST(DifficultyInTheGame, BoostersGoToTheGrandmaAsTheirKindSays) {
    GameWorld w;
    const TypeInfo& type = DifficultyController::StaticType();
    const OperationInfo* op = type.FindOperation("ActivateBooster");
    ASSERT_NE(op, nullptr);
    // The argument is a plain name with no object behind it, so this context resolves nothing and
    // drops deferred work.
    struct NoRefs final : LoadContext {
        Object* ResolveReference(const std::string&, const TypeInfo*, std::string&) override {
            return nullptr;
        }
        void Defer(std::function<bool(std::string&)>) override {}
    } ctx;
    Json result;
    std::string error;
    ASSERT_TRUE(op->invoke(*w.difficulty, {Json("DefendGrandMa")}, ctx, result, error)) << error;
    ASSERT_TRUE(op->invoke(*w.difficulty, {Json("IncreaseGrandMaSpeedX3")}, ctx, result, error))
        << error;
    // The boosters are independent: starting the second leaves the first one active.
    EXPECT_TRUE(w.grandMa->isDefendBoosterActive());
    EXPECT_TRUE(w.grandMa->isSpeedBoosterActive());
    EXPECT_EQ(w.grandMa->speedRatio(), 3.0f);
}

}  // namespace
}  // namespace vm::test
