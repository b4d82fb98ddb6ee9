/*
 * Exercises the interface against the shipped scene: number formatting, pause and resume, the
 * refill of games, the settings sliders, language changes and the game-over screen. Two groups of
 * static formatting checks need no scene, while the rest share a fixture that loads it on a frozen
 * clock. A test drives the game by pressing buttons or calling the managers, steps frames by hand,
 * then reads the outcome from label texts, object activity and the game state. Time passes in two
 * independent ways: stepping frames moves countdowns and transitions, while refills depend on the
 * clock, which stands still until a test moves it.
 */
#include "ui/UIManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../shipped_scene.h"
#include "actors/PlayerController.h"
#include "flow/GameManager.h"
#include "flow/GameSettingsManager.h"
#include "flow/SaveDataSerial.h"
#include "platform/animation.h"
#include "platform/camera_rig.h"
#include "platform/clock.h"
#include "platform/culture.h"
#include "platform/localization.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "save/GeneralGameData.h"
#include "scoring/CharacterManager.h"
#include "scoring/CharacterParameters.h"
#include "scoring/ScoreManager.h"
#include "ui/MainScreenTapControl.h"

namespace vm {
namespace {

// Sixty of these steps make one second, so frame counts below convert directly: 180 frames are
// three seconds.
constexpr float kFrame = 1.0f / 60.0f;

TEST(UIManagerFormat, MinutesAndSeconds) {
    Culture::Set("en");
    // Minutes are unpadded and seconds take two digits: 754 = 12 * 60 + 34 gives "12:34", and 65
    // gives "1:05". A negative remainder shows as zero, so an overdue countdown cannot print a
    // minus sign.
    const std::vector<std::pair<int, const char*>> cases = {
        {754, "12:34"}, {65, "1:05"}, {59, "0:59"}, {0, "0:00"}, {1800, "30:00"}, {-5, "0:00"}};
    for (const auto& [seconds, shown] : cases) {
        EXPECT_EQ(UIManager::FormatMinutesSeconds(seconds), shown) << seconds;
    }
}

// The rate is one over the frame time, so 0.02 gives 50. Zero and negative times give 0 instead of
// a division by zero, and a tiny time is capped: 1e-12 would otherwise yield 1e12, but 1000000 is
// shown.
TEST(UIManagerFormat, FrameRateOfAStandingOrTinyFrameIsFinite) {
    Culture::Set("en");
    EXPECT_EQ(UIManager::FpsText(0.0f), "FPS: 0");
    EXPECT_EQ(UIManager::FpsText(-0.01f), "FPS: 0");
    EXPECT_EQ(UIManager::FpsText(0.02f), "FPS: 50");
    EXPECT_EQ(UIManager::FpsText(1e-12f), "FPS: 1000000");
}

// The shipped scene with its screens, on a frozen clock.
class ScreensTest : public test::ShippedSceneFixture {
  protected:
    // Culture and clock are set before the base class sets up the scene, so start-up already sees
    // the fixed language and time. The manager pointers are fetched after it, and a few frames
    // follow because labels depend on localization being ready.
    void SetUp() override {
        Culture::Set("en");
        Clock::SetFixedForTesting(Clock::FromCalendar(2026, 12, 24, 12));
        Clock::SetOffsetMinutes(0);
        ShippedSceneFixture::SetUp();
        ui = UIManager::instance();
        gm = GameManager::instance();
        ASSERT_TRUE(ui && gm);
        Frames(3);  // localization reports ready on a later frame
    }
    // Time scale and the fixed clock are global, so they are put back here. Otherwise a test that
    // stops while the game is paused would hand a time scale of 0 to the next one.
    void TearDown() override {
        Time::setTimeScale(1.0f);
        Clock::SetFixedForTesting(std::nullopt);
        ShippedSceneFixture::TearDown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            scene.RunFrame(kFrame);
        }
    }
    // Starting a game may land in Paused because of the training, which has to be completed before
    // play begins. The assertion at the end returns from this helper alone, so the calling test
    // carries on after a failure.
    void StartRun() {
        gm->StartIntro();
        gm->StartGame();
        if (gm->GameState() == GameState::Paused) {
            gm->CompleteTraining();
        }
        ASSERT_EQ(gm->GameState(), GameState::Playing);
    }
    GameObject& At(const std::string& path) {
        GameObject* o = scene.Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    Text& TextAt(const std::string& path) { return *At(path).GetComponent<Text>(); }
    // Goes through the UI system instead of calling the handler, so a press the interface refuses
    // fails the test with its reason.
    void Press(const std::string& path) {
        std::string error;
        ASSERT_TRUE(UISystem::Press(At(path), error)) << path << ": " << error;
    }
    // Returns a reference to the live entry of the current character: what a test writes here is
    // what the screens and the refill work with.
    CharacterFeaturesToPlay& HeroAllowance() {
        return *gm->GetCharacterFeaturesToPlayByCharacterID(
            CharacterManager::instance()->CurrentCharacterID);
    }

    UIManager* ui = nullptr;
    GameManager* gm = nullptr;
};

// Every screen the manager drives is wired in the scene, and no button of the interface is dead.
TEST_F(ScreensTest, EveryScreenReferenceAndButtonIsWired) {
    // Walks the reflected fields, so a reference added to the manager later is checked without
    // touching this test. Fields marked runtime are exempt from having a saved value.
    ui->type().ForEachField([&](const FieldInfo& f) {
        if (!f.runtime) {
            EXPECT_FALSE(f.save(*ui).is_null()) << "UIManager." << f.name << " is not set";
        }
    });
    // Depth-first walk with an explicit stack, covering the whole tree under the canvas.
    std::vector<const Transform*> open = {&At("/Canvas").transform()};
    int buttons = 0;
    while (!open.empty()) {
        const Transform* t = open.back();
        open.pop_back();
        for (const Transform* child : t->children()) {
            open.push_back(child);
        }
        if (const Button* b = t->gameObject().GetComponent<Button>()) {
            ++buttons;
            EXPECT_FALSE(b->onClick.calls.empty())
                << LoadContext::PathOf(&t->gameObject()) << " calls nothing";
        }
    }
    // A lower bound keeps the loop from passing merely because it found no buttons.
    EXPECT_GE(buttons, 20);
}

TEST_F(ScreensTest, ResumeCountsThreeTwoOneInRealTimeWhilePlayStandsStill) {
    StartRun();
    // The fixture has no animation system: the title's fly-out is played to its end by hand.
    auto* title = At("/Canvas/Title/Vantry").GetComponent<UIClipPlayer>();
    EXPECT_EQ(title->currentClip(), "TextFlyLeft");
    title->Advance(1.0f);
    Press("/Canvas/Hud/Pause");
    ASSERT_EQ(gm->GameState(), GameState::Paused);
    // Scaled time is stopped from here on, so the countdown below can advance only on unscaled
    // time.
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(At("/Canvas/Pause").activeInHierarchy());

    Press("/Canvas/Pause/Resume");
    EXPECT_FALSE(At("/Canvas/Pause/Resume").activeSelf());
    Text& digit = TextAt("/Canvas/Pause/Countdown");
    std::vector<std::string> shown;
    int frames = 0;
    // The cap of 400 frames lets a countdown that never finishes fail the checks below instead of
    // hanging the test.
    while (gm->GameState() == GameState::Paused && frames < 400) {
        // A digit is recorded when it differs from the last one, so the many frames that show the
        // same digit add a single entry.
        if (digit.gameObject().activeSelf() && (shown.empty() || shown.back() != digit.text)) {
            shown.push_back(digit.text);
        }
        scene.RunFrame(kFrame);
        ++frames;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1"}));
    // Three seconds of real time at 60 frames a second, to the frame.
    EXPECT_NEAR(frames, 180, 1);
    EXPECT_EQ(gm->GameState(), GameState::Playing);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(At("/Canvas/Pause").activeSelf());
    EXPECT_FALSE(digit.gameObject().activeSelf());
    EXPECT_TRUE(At("/Canvas/Pause/Resume").activeSelf());
    // The title flew out when the run started and does not fly across the play again.
    EXPECT_FALSE(title->isPlaying());
}

TEST_F(ScreensTest, AFinishedRunCannotBePausedBackIntoPlay) {
    // Not begun: nothing to pause, nothing to resume.
    ui->ActivateGamePause();
    EXPECT_EQ(gm->GameState(), GameState::Prepare);
    EXPECT_FALSE(At("/Canvas/Pause").activeSelf());
    ui->ActivateResumeGame();
    EXPECT_FALSE(ui->isResumeCountdownRunning());
    // Longer than the 180 frames of a full countdown, so one started by mistake would have ended
    // and changed the state by now.
    Frames(200);
    EXPECT_EQ(gm->GameState(), GameState::Prepare);

    StartRun();
    gm->GameOver();
    ASSERT_EQ(gm->GameState(), GameState::PreGameOver);
    EXPECT_FALSE(At("/Canvas/Hud/Pause").activeSelf());
    ui->ActivateGamePause();
    EXPECT_EQ(gm->GameState(), GameState::PreGameOver);
    EXPECT_FALSE(At("/Canvas/Pause").activeSelf());
    // The run passes through PreGameOver first; 100 frames, about 1.7 seconds, are enough to reach
    // the final state.
    Frames(100);
    EXPECT_EQ(gm->GameState(), GameState::GameOver);
    EXPECT_TRUE(At("/Canvas/GameOver").activeSelf());
    ui->ActivateGamePause();
    EXPECT_EQ(gm->GameState(), GameState::GameOver);
}

TEST_F(ScreensTest, ARefillComingDueUpdatesSaveTextHintAndPoseInOneFrame) {
    CharacterFeaturesToPlay& entry = HeroAllowance();
    const int64_t now = Clock::NowTicks();
    CharacterManager* cm = CharacterManager::instance();
    const int minutes =
        cm->GetCharacterParametersByCharacterID(cm->CurrentCharacterID)->MinutesToAddGame;
    entry.GamesLeft = 0;
    // Places the refill start one second short of a full period ago. With 30 minutes, 1799 of 1800
    // seconds have passed, which leaves the "0:01" expected below.
    entry.TimePlayToAddGame = now - (minutes * 60 - 1) * Clock::TicksPerSecond;
    ui->ShowPrepareGameUI();
    Frames(1);
    auto* hero = scene.FindObjectOfType<PlayerController>();
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(hero->isLyingIdle());
    EXPECT_FALSE(At("/Canvas/TapToStart").activeSelf());
    EXPECT_TRUE(At("/Canvas/MenuUI/NotEnoughGames").activeSelf());
    EXPECT_EQ(TextAt("/Canvas/MenuUI/Games/Count").text, "0");
    EXPECT_EQ(TextAt("/Canvas/MenuUI/Games/NextGame").text, "0:01");
    EXPECT_EQ(TextAt("/Canvas/MenuUI/NotEnoughGames/NextGame").text, "Next game in 0:01");

    // A tap now starts nothing and leaves the level as it is.
    auto* tap = scene.FindObjectOfType<MainScreenTapControl>();
    ASSERT_NE(tap, nullptr);
    Transform* roads =
        scene.Find("/Level/Roads") ? &scene.Find("/Level/Roads")->transform() : nullptr;
    ASSERT_TRUE(roads && !roads->children().empty());
    // The reference turns false once its object is destroyed, which reveals a rebuilt level even
    // if the new rows look the same.
    const Ref<GameObject> firstRow(&roads->children().front()->gameObject());
    tap->Tap();
    Frames(1);
    EXPECT_EQ(gm->GameState(), GameState::Prepare);
    EXPECT_TRUE(firstRow) << "the level was rebuilt";

    // One more second completes the period exactly, and the single frame after it must bring every
    // change checked below.
    Clock::SetFixedForTesting(now + Clock::TicksPerSecond);
    Frames(1);
    EXPECT_EQ(entry.GamesLeft, 1);
    EXPECT_EQ(TextAt("/Canvas/MenuUI/Games/Count").text, "1");
    EXPECT_TRUE(At("/Canvas/TapToStart").activeSelf());
    EXPECT_FALSE(At("/Canvas/MenuUI/NotEnoughGames").activeSelf());
    EXPECT_FALSE(hero->isLyingIdle());
    // A separate reader loads the stored data, proving that the refill was written out and not
    // just held in memory.
    SaveDataSerial reader;
    GeneralGameData saved;
    ASSERT_TRUE(reader.LoadGeneralGameData(saved));
    bool found = false;
    for (const CharacterFeaturesToPlay& e : saved.CharacterFeaturesList) {
        if (e.CharacterID == entry.CharacterID) {
            EXPECT_EQ(e.GamesLeft, 1);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    // Still below the maximum: the countdown starts over from the new refill start.
    Frames(1);
    EXPECT_EQ(TextAt("/Canvas/MenuUI/Games/NextGame").text, "30:00");
}

// Forward 130 minutes (four games come back), then back 130: the main screen counts one period
// down to the next game, and the allowance starts its period over from now.
TEST_F(ScreensTest, AClockSetBackWhileTheGameRunsLeavesTheNextGameOnePeriodAway) {
    CharacterFeaturesToPlay& entry = HeroAllowance();
    ASSERT_EQ(entry.MinutesToAddGame, 30);
    entry.GamesLeft = 5;
    entry.TimePlayToAddGame = Clock::NowTicks();
    ui->ShowPrepareGameUI();
    Frames(1);
    EXPECT_EQ(TextAt("/Canvas/MenuUI/Games/NextGame").text, "30:00");
    // 130 minutes are four periods of 30 plus 10 minutes: 5 + 4 = 9 games, with 20 minutes left to
    // the next.
    Clock::AdvanceMinutes(130);
    Frames(2);
    EXPECT_EQ(TextAt("/Canvas/MenuUI/Games/Count").text, "9");
    EXPECT_EQ(TextAt("/Canvas/MenuUI/Games/NextGame").text, "20:00");
    // The refill start now lies 120 minutes in the future, and counting from it would show 150
    // minutes. The period restarts from the current time instead, and the games already gained
    // stay.
    Clock::AdvanceMinutes(-130);
    Frames(2);
    EXPECT_EQ(TextAt("/Canvas/MenuUI/Games/Count").text, "9");
    EXPECT_EQ(TextAt("/Canvas/MenuUI/Games/NextGame").text, "30:00");
    EXPECT_EQ(entry.TimePlayToAddGame, Clock::NowTicks());
}

TEST_F(ScreensTest, CameraResetsGiveTheDefaultsAndTheirValueTexts) {
    Press("/Canvas/MenuUI/Settings");
    EXPECT_EQ(ui->uiState(), UIState::Settings);
    auto* fov = At("/Canvas/Settings/Card/FieldOfView/Slider").GetComponent<Slider>();
    auto* angle = At("/Canvas/Settings/Card/CameraAngle/Slider").GetComponent<Slider>();
    auto* camera = At("/GameCamera").GetComponent<VirtualCamera>();
    // The sliders span exactly what the settings accept from the store.
    EXPECT_EQ(fov->minValue, GameSettingsManager::kMinMainCameraFOV);
    EXPECT_EQ(fov->maxValue, GameSettingsManager::kMaxMainCameraFOV);
    EXPECT_EQ(angle->minValue, GameSettingsManager::kMinMainCameraAngle);
    EXPECT_EQ(angle->maxValue, GameSettingsManager::kMaxMainCameraAngle);
    // Both values differ from the defaults, so the resets below have something to undo. The camera
    // is checked without running a frame: a slider change must reach it at once.
    fov->setValue(31.5f);
    angle->setValue(3.25f);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 31.5f);
    EXPECT_FLOAT_EQ(camera->followOffset.x, 3.25f);
    EXPECT_EQ(TextAt("/Canvas/Settings/Card/FieldOfView/Value").text, "(31.5)");

    Press("/Canvas/Settings/Card/FieldOfView/Reset");
    Press("/Canvas/Settings/Card/CameraAngle/Reset");
    // A reset has to agree in four places: slider, camera, stored setting and value text.
    EXPECT_FLOAT_EQ(fov->getValue(), 24.0f);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 24.0f);
    EXPECT_FLOAT_EQ(GameSettingsManager::instance()->mainCameraFOV, 24.0f);
    EXPECT_EQ(TextAt("/Canvas/Settings/Card/FieldOfView/Value").text, "(24.0)");
    EXPECT_FLOAT_EQ(angle->getValue(), 14.0f);
    EXPECT_FLOAT_EQ(camera->followOffset.x, 14.0f);
    EXPECT_FLOAT_EQ(GameSettingsManager::instance()->mainCameraAngle, 14.0f);
    EXPECT_EQ(TextAt("/Canvas/Settings/Card/CameraAngle/Value").text, "(14.0)");

    Press("/Canvas/Settings/Card/Save");
    EXPECT_EQ(ui->uiState(), UIState::MainScreen);
    EXPECT_FALSE(At("/Canvas/Settings").activeSelf());
}

TEST_F(ScreensTest, TemplateLabelsAreFilledOnceLocalizedAndRefilledOnALanguageChange) {
    // Filled at start-up although the templates arrived after the first fill.
    EXPECT_EQ(TextAt("/Canvas/Hud/BestDistance").text, "Best: 0.0 m");
    // Written straight into the field, so the label needs the explicit refresh that follows.
    ScoreManager::instance()->bestDistance = 12.5f;
    ui->RefreshBestDistanceText();
    StartRun();
    ui->ShowSpeedBoosterText(4.2f);
    EXPECT_EQ(TextAt("/Canvas/Hud/SpeedBooster").text, "Speed: 4.2");

    ui->ChangeLanguageToRussian();
    Frames(1);
    EXPECT_EQ(GameSettingsManager::instance()->languageID, "Russian (ru)");
    EXPECT_EQ(TextAt("/Canvas/Hud/BestDistance").text, "Рекорд: 12.5 м");
    // The refill keeps the last speed shown; only the words around the number change.
    EXPECT_EQ(TextAt("/Canvas/Hud/SpeedBooster").text, "Скорость: 4.2");
    // The run's distance beside the record takes the same unit.
    EXPECT_TRUE(TextAt("/Canvas/Distance").text.ends_with(" м")) << TextAt("/Canvas/Distance").text;
    auto* quality = At("/Canvas/Settings/Card/Quality").GetComponent<Dropdown>();
    EXPECT_EQ(quality->options, (std::vector<std::string>{"Низкая", "Средняя", "Высокая"}));

    // An unknown language ID is ignored and the current language stays.
    ui->ChangeLanguageByID("Klingon (tlh)");
    EXPECT_EQ(GameSettingsManager::instance()->languageID, "Russian (ru)");
    ui->ChangeLanguageToEnglish();
    Frames(1);
    EXPECT_EQ(TextAt("/Canvas/Hud/BestDistance").text, "Best: 12.5 m");
    EXPECT_TRUE(TextAt("/Canvas/Distance").text.ends_with(" m")) << TextAt("/Canvas/Distance").text;
    ui->HideSpeedBoosterText();
    EXPECT_FALSE(At("/Canvas/Hud/SpeedBooster").activeSelf());
}

TEST_F(ScreensTest, GameOverShowsTheResultAndTheOfferOnlyForCoins) {
    // The round without coins comes first, so the second must bring back an offer that the first
    // left hidden.
    for (const int coins : {0, 3}) {
        StartRun();
        for (int i = 0; i < coins; ++i) {
            ScoreManager::instance()->AddCoin();
        }
        ScoreManager::instance()->SetDistance(42.5f);
        gm->GameOver();
        Frames(100);
        ASSERT_EQ(gm->GameState(), GameState::GameOver);
        EXPECT_EQ(TextAt("/Canvas/GameOver/Result/Stats/Distance").text, "42.5 m");
        EXPECT_EQ(TextAt("/Canvas/GameOver/Result/Stats/Coins").text, std::to_string(coins));
        EXPECT_TRUE(At("/Canvas/GameOver/NewsPaper").activeSelf());
        EXPECT_EQ(At("/Canvas/GameOver/Result/Reward").activeSelf(), coins > 0) << coins;
        if (coins > 0) {
            EXPECT_EQ(TextAt("/Canvas/GameOver/Result/Reward/Coins").text, "3");
            // Pressing Watch withdraws the offer, so it cannot be taken twice for the same run.
            Press("/Canvas/GameOver/Result/Reward/Watch");
            EXPECT_FALSE(At("/Canvas/GameOver/Result/Reward").activeSelf());
        }
        // Play again: the next run starts at once.
        Press("/Canvas/GameOver/Result/NextRun");
        EXPECT_EQ(gm->GameState(), GameState::Playing);
        EXPECT_FALSE(At("/Canvas/GameOver").activeSelf());
        Frames(2);
    }
}

}  // namespace
}  // namespace vm
