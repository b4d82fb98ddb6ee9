// Losing the window's focus: silent at once, a run in progress pauses, menus stay as they are.

#include "app/window_focus.h"

#include <gtest/gtest.h>

#include "../flow/game_world.h"
#include "platform/audio.h"

namespace vm {
namespace {

using test::GameWorld;

class WindowFocusTest : public testing::Test {
  protected:
    void TearDown() override {
        AudioListener::setPause(false);
        Time::setTimeScale(1);
    }
};

TEST_F(WindowFocusTest, PausesARunAndMutesUntilTheFocusIsBack) {
    GameWorld w;
    w.gm->StartIntro();
    w.gm->StartGame();
    ASSERT_EQ(w.gm->GameState(), GameState::Playing);

    HandleWindowFocus(w.scene, false);
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_EQ(w.gm->GameState(), GameState::Paused);
    EXPECT_EQ(Time::timeScale(), 0);

    // Back in focus the sound goes on; the run waits for the player's resume.
    HandleWindowFocus(w.scene, true);
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_EQ(w.gm->GameState(), GameState::Paused);
}

TEST_F(WindowFocusTest, OutsideARunOnlyMutes) {
    GameWorld w;
    ASSERT_EQ(w.gm->GameState(), GameState::Prepare);
    HandleWindowFocus(w.scene, false);
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_EQ(w.gm->GameState(), GameState::Prepare);
    EXPECT_EQ(w.TakeEvents(), std::vector<GameState>{});
    HandleWindowFocus(w.scene, true);
    EXPECT_FALSE(AudioListener::pause());
}

}  // namespace
}  // namespace vm
