#include "ui/MainScreenTapControl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../shipped_scene.h"
#include "flow/GameManager.h"
#include "platform/input.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "services/ShareManager.h"
#include "ui/UIManager.h"

namespace vm {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The shipped scene with the keyboard and gamepad wired in, as a desktop player has them.
class TapControlTest : public test::ShippedSceneFixture {
  public:
    void SetUp() override {
        Input::Reset();
        ShippedSceneFixture::SetUp();
        scene.AddSystem(&input);
        Input::InjectControllerConnected(true);
        gm = GameManager::instance();
        ui = UIManager::instance();
        ASSERT_TRUE(gm && ui);
        Frames(40);  // past the loading panel's first frames and the screen's short hold
        ASSERT_FALSE(gm->isLoadingPanelShown());
    }
    void TearDown() override {
        scene.RemoveSystem(&input);
        Input::Reset();
        UINavigation::ClearSelection();
        Time::setTimeScale(1.0f);
        ShippedSceneFixture::TearDown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            scene.RunFrame(kFrame);
        }
    }
    GameObject& At(const std::string& path) {
        GameObject* o = scene.Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    void Press(const std::string& path) {
        std::string error;
        ASSERT_TRUE(UISystem::Press(At(path), error)) << path << ": " << error;
    }
    // One press and release of what a desktop player starts a run or leaves a game over with.
    void Hit(const std::string& key) {
        if (key == "A") {
            Input::InjectGamepadButton(GamepadButton::South, true);
            Frames(1);
            Input::InjectGamepadButton(GamepadButton::South, false);
        } else {
            Input::InjectKey(key, true);
            Frames(1);
            Input::InjectKey(key, false);
        }
        Frames(1);
    }
    void ToGameOver() {
        gm->StartIntro();
        gm->StartGame();
        if (gm->GameState() == GameState::Paused) {
            gm->CompleteTraining();
        }
        ASSERT_EQ(gm->GameState(), GameState::Playing);
        gm->GameOver();
        Frames(100);
        ASSERT_EQ(gm->GameState(), GameState::GameOver);
        Frames(30);
    }

    InputSystem input;
    GameManager* gm = nullptr;
    UIManager* ui = nullptr;
};

struct OpenPanel {
    const char* name;
    std::function<void(TapControlTest&)> open, close;
};

// An advertisement's card or the leaderboard: the service screens sit on their own canvas above
// the game's, and a navigation panel on them is what tells the screens below about them.
void OpenServiceScreen(TapControlTest& t, const char* path) {
    GameObject& screen = t.At(path);
    if (!screen.GetComponent<UIPanel>()) {
        screen.AddComponent<UIPanel>();
    }
    screen.SetActive(true);
}

TEST_F(TapControlTest, NoKeyStartsARunUnderAnOpenPanel) {
    const std::vector<OpenPanel> panels = {
        {"settings", [](auto& t) { t.Press("/Canvas/MenuUI/Settings"); },
         [](auto& t) { t.Press("/Canvas/Settings/Card/Save"); }},
        {"hero choice", [](auto& t) { t.Press("/Canvas/MenuUI/Heroes"); },
         [](auto& t) { t.ui->DeactivateCharacterSelectUI(); }},
        {"how to play", [](auto& t) { t.Press("/Canvas/MenuUI/HowToPlay"); },
         [](auto& t) { t.Press("/Canvas/HowToPlayPanel/Card/Close"); }},
        {"popup", [](auto& t) { t.ui->ShowPopupMessageInGame(""); },
         [](auto& t) { t.Press("/Canvas/PopupMessage/Card/Close"); }},
        {"share panel", [](auto& t) { t.At("/Canvas/SharePanel").SetActive(true); },
         [](auto& t) { t.Press("/Canvas/SharePanel/Card/Close"); }},
        {"leaderboard", [](auto& t) { OpenServiceScreen(t, "/ServiceScreens/Leaderboard"); },
         [](auto& t) { t.At("/ServiceScreens/Leaderboard").SetActive(false); }},
    };
    for (const OpenPanel& p : panels) {
        SCOPED_TRACE(p.name);
        p.open(*this);
        Frames(1);
        for (const char* key : {"Space", "Return", "A"}) {
            Hit(key);
            EXPECT_EQ(gm->GameState(), GameState::Prepare) << key;
        }
        p.close(*this);
        Frames(1);
    }
    // With every panel closed a key starts the run (the first one opens on the training panel).
    Hit("Return");
    EXPECT_NE(gm->GameState(), GameState::Prepare);
}

TEST_F(TapControlTest, TheGameOverScreenPlaysAgainOnlyWhenNothingCoversIt) {
    ToGameOver();
    // The share panel (a share under way), then an advertisement's card: the keys are theirs.
    At("/Canvas/SharePanel").SetActive(true);
    Frames(1);
    Hit("Space");
    Hit("A");
    EXPECT_EQ(gm->GameState(), GameState::GameOver);
    Press("/Canvas/SharePanel/Card/Close");
    OpenServiceScreen(*this, "/ServiceScreens/AdCard");
    Frames(1);
    Hit("Return");
    EXPECT_EQ(gm->GameState(), GameState::GameOver);
    At("/ServiceScreens/AdCard").SetActive(false);
    Frames(1);

    // Uncovered, the game-over panel is the one the keys navigate; Enter with nothing selected
    // plays again.
    ASSERT_NE(UINavigation::topmostPanel(), nullptr);
    EXPECT_EQ(&UINavigation::topmostPanel()->gameObject(), &At("/Canvas/GameOver"));
    Hit("Return");
    EXPECT_EQ(gm->GameState(), GameState::Prepare);
    EXPECT_FALSE(At("/Canvas/GameOver").activeSelf());
}

TEST_F(TapControlTest, OnTheGameOverScreenTheArrowsReachEveryButtonAndEscapePlaysAgain) {
    ToGameOver();
    // The first arrow selects Play again; from there the pad reaches the share button and the
    // rewarded offer's (when there is one), and A presses what is selected.
    Input::InjectKey("Down", true);
    Frames(1);
    Input::InjectKey("Down", false);
    Frames(1);
    ASSERT_NE(UINavigation::selected(), nullptr);
    EXPECT_EQ(&UINavigation::selected()->gameObject(), &At("/Canvas/GameOver/Result/NextRun"));
    EXPECT_TRUE(UINavigation::Move(UINavigation::Direction::Left));
    EXPECT_EQ(&UINavigation::selected()->gameObject(), &At("/Canvas/GameOver/Result/Share"));
    Hit("A");
    Frames(2);
    EXPECT_EQ(ShareManager::instance()->sharesStarted(), 1) << "A pressed the share button";
    EXPECT_TRUE(ui->popupMessageInGame->activeSelf()) << "the outcome of the share";
    EXPECT_EQ(gm->GameState(), GameState::GameOver);
    ui->HidePopupMessageInGame();
    UINavigation::ClearSelection();
    Frames(1);
    Hit("Escape");
    EXPECT_EQ(gm->GameState(), GameState::Prepare);
}

}  // namespace
}  // namespace vm
