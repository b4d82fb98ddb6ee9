// How often a window draws: the display's rate while something moves, a low rate once a paused
// run or the game-over screen has settled, next to never off the screen.

#include "app/frame_pacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../flow/game_world.h"

namespace vm {
namespace {

TEST(FramePacer, DecidesTheIntervalFromTheWindowAndTheScreen) {
    using State = FramePacer::State;
    struct Case {
        std::string name;
        State state;
        double interval;
        double minInterval;
        bool wakeOnEvent;
    };
    const double hz60 = 1.0 / 60, hz144 = 1.0 / 144;
    const std::vector<Case> cases = {
        {"playing, rate unknown", {true, false, 0, false, 0}, hz60, hz60, false},
        {"playing, 144 Hz", {true, false, 0, false, 144}, hz144, hz144, false},
        {"a rate no display has", {true, false, 0, false, 1}, hz60, hz60, false},
        // With vsync the swap paces; the limiter only guards against a driver that does not wait.
        {"playing, vsync", {true, false, 0, true, 60}, hz60 * 0.9, hz60 * 0.9, false},
        {"paused just now", {true, true, 0.5, false, 60}, hz60, hz60, false},
        {"paused and settled", {true, true, 1.0, false, 60}, 1.0 / 4, hz60, true},
        {"game over, settled, vsync", {true, true, 30, true, 60}, 1.0 / 4, hz60 * 0.9, true},
        {"minimised while playing", {false, false, 0, false, 60}, 0.5, hz60, true},
        {"minimised and paused", {false, true, 30, true, 60}, 0.5, hz60 * 0.9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FramePacer::Pacing p = FramePacer::Decide(c.state);
        EXPECT_DOUBLE_EQ(p.interval, c.interval);
        EXPECT_DOUBLE_EQ(p.minInterval, c.minInterval);
        EXPECT_EQ(p.wakeOnEvent, c.wakeOnEvent);
    }
    // However idle, a paused window draws at most a quarter as often as a playing one.
    const double playing = FramePacer::Decide({true, false, 0, false, 60}).interval;
    const double paused = FramePacer::Decide({true, true, 60, false, 60}).interval;
    EXPECT_GE(paused, 4 * playing);
}

TEST(FramePacer, IdleMeansAPausedRunOrTheGameOverScreen) {
    test::GameWorld w;
    EXPECT_FALSE(FramePacer::IsIdle(w.scene)) << "the main screen";
    w.gm->StartIntro();
    w.gm->StartGame();
    ASSERT_EQ(w.gm->GameState(), GameState::Playing);
    EXPECT_FALSE(FramePacer::IsIdle(w.scene));
    w.gm->PauseGame();
    EXPECT_TRUE(FramePacer::IsIdle(w.scene));
    w.gm->SetGameOver();
    ASSERT_EQ(w.gm->GameState(), GameState::GameOver);
    EXPECT_TRUE(FramePacer::IsIdle(w.scene));
    Time::setTimeScale(1);

    Scene empty;
    EXPECT_FALSE(FramePacer::IsIdle(empty)) << "a scene without the game";
}

}  // namespace
}  // namespace vm
