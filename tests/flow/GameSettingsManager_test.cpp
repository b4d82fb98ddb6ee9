/*
 * Checks that the settings manager reads its stored values, brings them into range, applies them
 * to the sound volume, the virtual camera and the selected locale, and writes them back when asked
 * to save. The fixture gives a test its own temporary directory and store and resets the static
 * culture, content directory and volume that tests would otherwise pass on to one another. A
 * manager must receive its store before its first frame, because that frame loads and applies the
 * settings, while a language switch may finish in a later one. The last test runs the same switch
 * inside a whole game world and follows the loading panel.
 */
#include "flow/GameSettingsManager.h"

#include <gtest/gtest.h>

#include "game_world.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/camera_rig.h"
#include "platform/culture.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "services/AudioManager.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60.0f;

class GameSettingsManagerTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vm-settings-XXXXXX").string();
        // mkdtemp writes the generated name over the XXXXXX in place, so it needs the string's own
        // mutable buffer, and root_ can be taken from pattern only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        store_ = std::make_unique<SettingsStore>(root_ / "settings.json");
        Culture::Set("en");
        Localization::SetContentDirectory(VM_SOURCE_DIR "/content");
        AudioManager::SetGlobalVolume(1.0f);
        Log::Clear();
    }
    void TearDown() override {
        Culture::ConfigureFromEnvironment();
        // With an error code, remove_all reports a failed cleanup there instead of throwing out of
        // the teardown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The manager object as the scene has it: settings and sound on one object.
    GameSettingsManager& MakeManager() {
        GameObject& go = scene.CreateObject("GameManager");
        go.AddComponent<AudioManager>();
        auto* settings = go.AddComponent<GameSettingsManager>();
        // The fixture keeps ownership of the store and the manager gets a raw pointer. It is set
        // before any frame runs, since the first frame already reads from it.
        settings->UseSettingsStore(store_.get());
        return *settings;
    }

    // The order of these members matters: they are destroyed in reverse, so the scene and its
    // managers go before the store that the managers point to.
    fs::path root_;
    std::unique_ptr<SettingsStore> store_;
    Scene scene;
};

TEST_F(GameSettingsManagerTest, StoredValuesAsTheyAreRead) {
    struct Case {
        const char* name;
        std::function<void(SettingsStore&)> store;
        float fov, angle, volume;
        bool mute;
        const char* language;
        // Kept apart from volume because mute changes what is heard but not the setting: the muted
        // row expects a volume of 1 and a global volume of 0.
        float globalVolume;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected values show the rules for loading. Numbers outside a range go to its nearer
    // end: field of view 15 to 40, angle 0 to 28, volume 0 to 1, so a field of view of 170 becomes
    // 40 and one of -5 becomes 15. Text stored for a number, or a NaN volume, leaves the default
    // in place: 24 for the field of view, 14 for the angle and 1 for the volume.
    const Case cases[] = {
        {"empty store", [](SettingsStore&) {}, 24, 14, 1, false, "", 1},
        {"all five",
         [](SettingsStore& s) {
             s.SetFloat("MainCameraFOV", 30.5f);
             s.SetFloat("MainCameraAngle", 9);
             s.SetString("LanguageID", "English (en)");
             s.SetFloat("MainSoundVolume", 0.25f);
             s.SetInt("IsSoundMute", 0);
         },
         30.5f, 9, 0.25f, false, "English (en)", 0.25f},
        {"muted", [](SettingsStore& s) { s.SetInt("IsSoundMute", 1); }, 24, 14, 1, true, "", 0},
        {"mute stored as 2 is not muted", [](SettingsStore& s) { s.SetInt("IsSoundMute", 2); }, 24,
         14, 1, false, "", 1},
        {"volume above 1 is clamped", [](SettingsStore& s) { s.SetFloat("MainSoundVolume", 7); },
         24, 14, 1, false, "", 1},
        {"volume below 0 is clamped", [](SettingsStore& s) { s.SetFloat("MainSoundVolume", -3); },
         24, 14, 0, false, "", 0},
        {"volume as an int still counts", [](SettingsStore& s) { s.SetInt("MainSoundVolume", 0); },
         24, 14, 0, false, "", 0},
        {"volume as text is ignored",
         [](SettingsStore& s) { s.SetString("MainSoundVolume", "loud"); }, 24, 14, 1, false, "", 1},
        {"volume NaN is ignored", [nan](SettingsStore& s) { s.SetFloat("MainSoundVolume", nan); },
         24, 14, 1, false, "", 1},
        {"an angle beyond the slider is brought into its range",
         [](SettingsStore& s) { s.SetFloat("MainCameraAngle", 90); }, 24, 28, 1, false, "", 1},
        {"a negative angle reads as straight up the rows",
         [](SettingsStore& s) { s.SetFloat("MainCameraAngle", -5); }, 24, 0, 1, false, "", 1},
        // A field of view the slider cannot show: 0 drew no world, a negative one an
        // upside-down view, while the slider showed its lowest value.
        {"a field of view of 0 is brought into the slider's range",
         [](SettingsStore& s) { s.SetFloat("MainCameraFOV", 0); }, 15, 14, 1, false, "", 1},
        {"a negative field of view is brought into the slider's range",
         [](SettingsStore& s) { s.SetFloat("MainCameraFOV", -5); }, 15, 14, 1, false, "", 1},
        {"a field of view beyond the slider is brought into its range",
         [](SettingsStore& s) { s.SetInt("MainCameraFOV", 170); }, 40, 14, 1, false, "", 1},
        {"field of view as text is ignored",
         [](SettingsStore& s) { s.SetString("MainCameraFOV", "wide"); }, 24, 14, 1, false, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one store, so values left by the previous row have to go first.
        store_->DeleteAll();
        c.store(*store_);
        // No row expects 0.5, so the global volume check below cannot pass on a value left from
        // before; the manager must have set it.
        AudioManager::SetGlobalVolume(0.5f);
        // A scene per row ends with the iteration, so the next row starts without this row's
        // manager.
        Scene caseScene;
        GameObject& go = caseScene.CreateObject("GameManager");
        go.AddComponent<AudioManager>();
        auto* settings = go.AddComponent<GameSettingsManager>();
        settings->UseSettingsStore(store_.get());
        EXPECT_FALSE(settings->isManagerReady);
        caseScene.RunFrame(kFrame);
        EXPECT_TRUE(settings->isManagerReady);
        EXPECT_EQ(settings->mainCameraFOV, c.fov);
        EXPECT_EQ(settings->mainCameraAngle, c.angle);
        EXPECT_EQ(settings->mainSoundVolume, c.volume);
        EXPECT_EQ(settings->isSoundMute, c.mute);
        EXPECT_EQ(settings->languageID, c.language);
        EXPECT_EQ(AudioManager::GlobalVolume(), c.globalVolume);
        // By the second frame no switch may be pending, whether the row stored no language or the
        // English one that is already selected.
        caseScene.RunFrame(kFrame);
        EXPECT_FALSE(settings->isStartedLocalisationProcess);
    }
}

TEST_F(GameSettingsManagerTest, AStoredRussianIsSelectedOnceLocalizationIsReady) {
    store_->SetString("LanguageID", "Russian (ru)");
    GameSettingsManager& settings = MakeManager();
    scene.RunFrame(kFrame);
    // The localization system started in this frame and is not done yet.
    EXPECT_TRUE(settings.isManagerReady);
    EXPECT_TRUE(settings.isStartedLocalisationProcess);
    EXPECT_EQ(Localization::SelectedLocale().code, "en");
    // Localization is ready by this frame, so the pending switch goes through and clears its flag.
    scene.RunFrame(kFrame);
    EXPECT_FALSE(settings.isStartedLocalisationProcess);
    EXPECT_EQ(Localization::SelectedLocale().displayName, "Russian (ru)");
    EXPECT_EQ(Localization::GetLocalizedString("LocationNames", "Key_Basic"), "Город");
}

TEST_F(GameSettingsManagerTest, AnUnknownLanguageKeepsTheSwitchPendingForGood) {
    store_->SetString("LanguageID", "Klingon (tlh)");
    GameSettingsManager& settings = MakeManager();
    // 600 frames of 1/60 s are ten seconds of game time.
    for (int i = 0; i < 600; ++i) {
        scene.RunFrame(kFrame);
    }
    EXPECT_TRUE(settings.isManagerReady);
    // Rules out slow initialization as the cause: localization has finished, and the switch stays
    // pending because no locale matches the stored name.
    EXPECT_TRUE(Localization::InitializationOperation().isDone());
    EXPECT_TRUE(settings.isStartedLocalisationProcess);
    EXPECT_EQ(Localization::SelectedLocale().code, "en");
    EXPECT_EQ(settings.languageID, "Klingon (tlh)");
}

TEST_F(GameSettingsManagerTest, ControlsApplyAtOnceAndOnlySaveSettingsMakesThemLast) {
    GameSettingsManager& settings = MakeManager();
    scene.RunFrame(kFrame);
    settings.ToggleSoundMute();
    EXPECT_EQ(AudioManager::GlobalVolume(), 0.0f);
    // The second toggle lifts the mute again, so the volume set next is heard at once.
    settings.ToggleSoundMute();
    settings.SetSoundVolume(0.4f);
    EXPECT_FLOAT_EQ(AudioManager::GlobalVolume(), 0.4f);
    settings.SetMainCameraFOV(40);
    // The name has to match the full display name. "Russian" alone is refused and leaves
    // languageID as it was.
    EXPECT_FALSE(settings.SelectLanguage("Russian"));
    EXPECT_EQ(settings.languageID, "");
    EXPECT_TRUE(settings.SelectLanguage("Russian (ru)"));
    EXPECT_EQ(Localization::SelectedLocale().code, "ru");

    // Not saved: the next start reads the old store.
    {
        auto* nextStart = scene.CreateObject("NextStart").AddComponent<GameSettingsManager>();
        nextStart->UseSettingsStore(store_.get());
        // Called directly, so the stored values are read without running a frame. The store is
        // still empty, which gives the defaults although the first manager already holds 40 and
        // Russian.
        nextStart->LoadSettings();
        EXPECT_EQ(nextStart->mainCameraFOV, 24.0f);
        EXPECT_EQ(nextStart->languageID, "");
        scene.Destroy(&nextStart->gameObject());
    }

    settings.SetMainCameraFOV(40);
    settings.SetMainCameraAngle(10);
    settings.SetSoundVolume(0.4f);
    // This third toggle leaves the sound muted, so the file should hold 1 for the mute and still
    // 0.4 for the volume.
    settings.ToggleSoundMute();
    settings.SelectLanguage("Russian (ru)");
    settings.SaveSettings();
    // A second store on the same file proves that the values reached the disk and not just the
    // memory of store_.
    SettingsStore reread(store_->File());
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetFloat("MainCameraFOV"), 40.0f);
    EXPECT_EQ(reread.GetFloat("MainCameraAngle"), 10.0f);
    EXPECT_EQ(reread.GetString("LanguageID"), "Russian (ru)");
    EXPECT_FLOAT_EQ(reread.GetFloat("MainSoundVolume"), 0.4f);
    // The fallback of -1 tells a missing key from a stored 0.
    EXPECT_EQ(reread.GetInt("IsSoundMute", -1), 1);

    settings.ResetMainCameraFOV();
    settings.ResetMainCameraAngle();
    EXPECT_EQ(settings.mainCameraFOV, 24.0f);
    EXPECT_EQ(settings.mainCameraAngle, 14.0f);
}

// The angle setting moves the rig's camera to the side of the hero and nothing else: its
// height and distance stay as the scene has them, and the slider's ends are kept to.
TEST_F(GameSettingsManagerTest, TheCameraAngleSetsTheRigsSideOffset) {
    GameObject& rig = scene.CreateObject("GameCamera");
    auto* vcam = rig.AddComponent<VirtualCamera>();
    vcam->followFrame = Vector3(0, 90, 0);
    vcam->followOffset = Vector3(3, 28, -30);
    GameSettingsManager& settings = MakeManager();
    // The rig is assigned before the first frame so that loading the settings can already reach
    // its camera.
    settings.mainVirtualCamera = &rig;
    scene.RunFrame(kFrame);
    // The default angle of 14 replaces the scene's side offset of 3, while height 28 and distance
    // -30 stay.
    EXPECT_EQ(vcam->followOffset, Vector3(14, 28, -30));
    for (const auto& [asked, applied] :
         std::vector<std::pair<float, float>>{{0, 0}, {21.5f, 21.5f}, {40, 28}, {-3, 0}}) {
        settings.SetMainCameraAngle(asked);
        EXPECT_EQ(settings.mainCameraAngle, applied) << asked;
        EXPECT_EQ(vcam->followOffset, Vector3(applied, 28, -30)) << asked;
    }
    // NaN is ignored and the previous angle stays, which is the 0 that the last pair got from
    // asking for -3.
    settings.SetMainCameraAngle(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(settings.mainCameraAngle, 0.0f);
    settings.ResetMainCameraAngle();
    EXPECT_EQ(vcam->followOffset.x, 14.0f);
}

// A stored field of view the slider cannot show reaches the lens inside the slider's range.
TEST_F(GameSettingsManagerTest, TheLensNeverGetsAFieldOfViewOutsideTheSlider) {
    GameObject& rig = scene.CreateObject("GameCamera");
    auto* vcam = rig.AddComponent<VirtualCamera>();
    store_->SetFloat("MainCameraFOV", -5);
    GameSettingsManager& settings = MakeManager();
    settings.mainVirtualCamera = &rig;
    scene.RunFrame(kFrame);
    EXPECT_EQ(vcam->fieldOfView, 15.0f);
    for (const auto& [asked, applied] :
         std::vector<std::pair<float, float>>{{0, 15}, {33.5f, 33.5f}, {90, 40}}) {
        settings.SetMainCameraFOV(asked);
        EXPECT_EQ(vcam->fieldOfView, applied) << asked;
    }
    // NaN leaves the lens at 40, the value the last pair got from asking for 90.
    settings.SetMainCameraFOV(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(vcam->fieldOfView, 40.0f);
}

TEST_F(GameSettingsManagerTest, TheFirstManagerStaysRegistered) {
    GameSettingsManager& first = MakeManager();
    scene.RunFrame(kFrame);
    GameObject& other = scene.CreateObject("Other");
    auto* second = other.AddComponent<GameSettingsManager>();
    second->UseSettingsStore(store_.get());
    scene.RunFrame(kFrame);
    // The second manager has run a frame by now and still has not taken the first one's place.
    EXPECT_EQ(GameSettingsManager::instance(), &first);
    scene.Destroy(&first.gameObject());
    // Destroying the registered manager clears the instance; it does not pass to the second
    // manager, which still exists.
    EXPECT_EQ(GameSettingsManager::instance(), nullptr);
}

}  // namespace
}  // namespace vm

namespace vm::test {
namespace {

// The loading panel as the player sees it while the stored language is being switched to.
TEST(SettingsAtStartUp, TheLoadingPanelWaitsForTheLanguageOrItsFallback) {
    struct Case {
        const char* language;
        // Also the expected state of the pending switch, which for an unknown language outlasts
        // the panel.
        bool shownAfterAFewFrames;
        const char* locale;
    };
    for (const Case& c : {Case{"Russian (ru)", false, "ru"}, Case{"Klingon (tlh)", true, "en"}}) {
        SCOPED_TRACE(c.language);
        Culture::Set("en");
        GameWorld w;
        w.store->SetString("LanguageID", c.language);
        // The world already exists when the language is stored, so the settings are loaded
        // explicitly here.
        w.settings->LoadAndSetSettings();
        EXPECT_TRUE(w.gm->isLoadingPanelShown());
        w.Frame(5);
        EXPECT_EQ(w.gm->isLoadingPanelShown(), c.shownAfterAFewFrames);
        EXPECT_EQ(w.settings->isStartedLocalisationProcess, c.shownAfterAFewFrames);
        // Together with the next step this brackets the fallback: for the unknown language the
        // panel is still up after five frames and 4.8 s, and gone 0.2 s later.
        w.Seconds(4.8f);
        EXPECT_EQ(w.gm->isLoadingPanelShown(), c.shownAfterAFewFrames);
        w.Seconds(0.2f);
        EXPECT_FALSE(w.gm->isLoadingPanelShown());
        EXPECT_EQ(Localization::SelectedLocale().code, c.locale);
        // The fallback hides the panel without ending the switch: for the unknown language the
        // flag stays set and the locale stays English.
        EXPECT_EQ(w.settings->isStartedLocalisationProcess, c.shownAfterAFewFrames);
        // This test has no fixture to restore the culture, so each round does it itself.
        Culture::ConfigureFromEnvironment();
    }
}

}  // namespace
}  // namespace vm::test
