#pragma once
// A small but whole game world for the flow and scoring tests: the manager object with its
// components, the hero catalogue, the hero and the grandma, a fresh data folder and a frozen
// clock. The screens come only when a test asks for them: the game runs, ends and saves without.

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actors/CarController.h"
#include "actors/GrandMaController.h"
#include "actors/PlayerController.h"
#include "capture/PhotoCapture.h"
#include "engine/services/local_services.h"
#include "flow/DifficultyController.h"
#include "flow/GameManager.h"
#include "flow/GameSettingsManager.h"
#include "flow/SaveDataSerial.h"
#include "level/LevelGenerator.h"
#include "platform/clock.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/storage.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "scoring/CharacterManager.h"
#include "scoring/ScoreManager.h"
#include "services/AudioManager.h"
#include "services/FallbackAdsManager.h"
#include "services/PrimaryAdsManager.h"
#include "ui/UIManager.h"

namespace vm::test {

// The whole file, or "" when it cannot be read.
inline std::string ReadFileText(const std::filesystem::path& path) {
    // The error text is dropped, so a caller cannot tell an unreadable file from an empty one.
    std::string error;
    return ReadFile(path, error).value_or("");
}

// 2024-03-05 14:07:09 local.
inline const int64_t kNow = Clock::FromCalendar(2024, 3, 5, 14, 7, 9);
// Seconds assumes this same rate of 60 steps a second, so the two must change together.
constexpr float kFrame = 1.0f / 60.0f;

// Filled by position in DefaultHeroes, so reordering the fields would change what those rows mean.
struct HeroSpec {
    std::string id;
    int sequenceNumber;
    std::string location;
    bool isFree = false;
    float ratio = 1.0f;
    std::vector<std::string> layers = {};
};

// Only ID_Superman is free; the others take the default. Two heroes share the Christmas location.
inline std::vector<HeroSpec> DefaultHeroes() {
    return {{"ID_Superman", 1, "Basic", true},
            {"ID_ChristmasDeer", 2, "Christmas"},
            {"ID_Cookie", 3, "Christmas"},
            {"ID_Plain", 0, ""}};
}

struct WorldOptions {
    std::vector<HeroSpec> heroes = DefaultHeroes();
    // The scene's starting record.
    GeneralGameData initial = [] {
        GeneralGameData d;
        d.SelectedCharacterID = "ID_Superman";
        d.NotNeedTraining = true;
        return d;
    }();
    // A record written to General.dat before start-up, if any.
    std::optional<GeneralGameData> saved;
    // Runs on the data folder after the save is written, before start-up.
    std::function<void(const std::filesystem::path& dataDir)> beforeStart;
    bool withSettings = true;
    // Seconds the advertising networks take to load an advertisement.
    float primaryLoadSeconds = 1.0f;
    // The interface (UIManager with the HUD labels and the panels it switches), for the tests
    // of what the player sees.
    bool withScreens = false;
};

inline WorldOptions WithScreens(WorldOptions options = {}) {
    options.withScreens = true;
    return options;
}

class GameWorld {
  public:
    explicit GameWorld(WorldOptions options = {}) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vm-flow-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            root = pattern;
        }
        Paths::Configure(root);
        Localization::ResetForTesting();
        Localization::SetContentDirectory(std::filesystem::path(VM_SOURCE_DIR) / "content");
        Clock::SetFixedForTesting(kNow);
        Clock::SetOffsetMinutes(0);
        Random::InitState(1);
        Log::Clear();
        Services::ResetForTesting();
        LocalServices::Current().loadSeconds = options.primaryLoadSeconds;
        if (options.saved) {
            SaveDataSerial serial;
            serial.SaveGeneralGameData(*options.saved);
        }
        if (options.beforeStart) {
            options.beforeStart(Paths::DataDirectory());
        }

        for (const HeroSpec& h : options.heroes) {
            GameObject& t = scene.CreateTemplate("Hero" + h.id);
            auto* p = t.AddComponent<CharacterParameters>();
            p->characterID = h.id;
            p->characterSequenceNumber = h.sequenceNumber;
            p->locationName = h.location;
            p->isFree = h.isFree;
            p->AddPowerScoreRatio = h.ratio;
            p->additionalLocationLayersList = h.layers;
            templates.push_back(&t);
        }

        GameObject& catalogue = scene.CreateObject("Characters");
        characters = catalogue.AddComponent<CharacterManager>();
        for (GameObject* t : templates) {
            characters->characters.push_back({Ref<GameObject>(t)});
        }

        GameObject& canvas = scene.CreateObject("Canvas");
        auto panel = [&](const char* name, bool active) {
            GameObject& go = scene.CreateObject(name, &canvas.transform());
            go.SetActive(active);
            return &go;
        };
        loading = panel("Loading", false);
        comboLabel = panel("Combo", false);
        comboText = comboLabel->AddComponent<Text>();
        scoreText = panel("Score", true)->AddComponent<Text>();
        comboWord = panel("ComboWord", true)->AddComponent<Text>();
        comboWord->text = "COMBO";
        if (options.withScreens) {
            training = panel("Training", false);
            howToPlay = panel("HowToPlay", false);
            popup = panel("Popup", false);
            gameOverPanel = panel("GameOver", false);
            ui = canvas.AddComponent<UIManager>();
            ui->coinText = panel("Coins", true)->AddComponent<Text>();
            ui->distanceText = panel("Distance", true)->AddComponent<Text>();
            ui->panelTraining = training;
            ui->buttonShowHowToPlay = howToPlay;
            ui->popupMessageInGame = popup;
            ui->panelGameOver = gameOverPanel;
        }

        GameObject& hero = scene.CreateObject("Hero");
        moveStick = panel("MoveStick", false);
        player = hero.AddComponent<PlayerController>();
        player->MoveJoystick = moveStick;
        GameObject& grandma = scene.CreateObject("GrandMa");
        grandma.transform().setPosition(Vector3(3, 0, 1));
        grandMa = grandma.AddComponent<GrandMaController>();

        GameObject& camera = scene.CreateObject("ScreenshotCamera");
        capture = camera.AddComponent<PhotoCapture>();

        // Built inactive and switched on once configured, as the content loader does.
        manager = &scene.CreateObject("Manager");
        manager->SetActive(false);
        // The save component before the game manager: the manager reads it before its first frame.
        serial = manager->AddComponent<SaveDataSerial>();
        score = manager->AddComponent<ScoreManager>();
        score->comboText = comboText;
        score->scoreText = scoreText;
        score->comboTextLocalized = comboWord;
        level = manager->AddComponent<LevelGenerator>();
        if (options.withSettings) {
            settings = manager->AddComponent<GameSettingsManager>();
            store = std::make_unique<SettingsStore>(root / "settings.json");
            settings->UseSettingsStore(store.get());
        }
        difficulty = manager->AddComponent<DifficultyController>();
        primary = manager->AddComponent<PrimaryAdsManager>();
        fallback = manager->AddComponent<FallbackAdsManager>();
        audio = manager->AddComponent<AudioManager>();
        gm = manager->AddComponent<GameManager>();
        gm->ScreenshotCamera = &camera;
        gm->panelLoading = loading;
        gm->_generalGameData = options.initial;
        manager->SetActive(true);

        GameManager::GameStateChanged.Subscribe(
            this, [this](GameState n, GameState) { events.push_back(n); });
        Frame();
    }

    // The event is static and outlives the world, so without the unsubscribe a later change would
    // write into a destroyed list. The body runs before the members go, so the scene still exists
    // during these steps.
    ~GameWorld() {
        GameManager::GameStateChanged.Unsubscribe(this);
        Services::ResetForTesting();
        Clock::SetFixedForTesting(std::nullopt);
        Clock::SetOffsetMinutes(0);
        Paths::Configure(std::nullopt);
        std::error_code ec;
        // The overload with an error code keeps a failed deletion from throwing out of a
        // destructor.
        std::filesystem::remove_all(root, ec);
    }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            scene.RunFrame(kFrame);
        }
    }
    // Adding a half before the cast rounds to the nearest frame: 1.6 s gives 96.5, cut to 96
    // frames.
    void Seconds(float s) { Frame(static_cast<int>(s * 60.0f + 0.5f)); }

    std::vector<GameState> TakeEvents() { return std::exchange(events, {}); }

    // The record as the file now holds it.
    std::optional<GeneralGameData> ReadSave() {
        // A separate reader makes the answer come from disk and not from the record the manager
        // holds in memory.
        SaveDataSerial reader;
        GeneralGameData d;
        if (!reader.LoadGeneralGameData(d)) {
            return std::nullopt;
        }
        return d;
    }

    // A whole run: intro, start, (training dismissed), game over, the 1.5 s game-over delay,
    // prepare.
    void PlayRun(float seconds = 1.0f) {
        gm->StartIntro();
        gm->StartGame();
        // Checking for the pause lets the same helper serve records that need the training and
        // records that do not.
        if (gm->GameState() == GameState::Paused) {
            gm->CompleteTraining();
        }
        Seconds(seconds);
        gm->GameOver();
        // 96 frames against the 90 of the delay, which leaves six to spare before the next game is
        // prepared.
        Seconds(1.6f);
        gm->PrepareGame();
    }

    std::filesystem::path root;
    // Before the scene: the settings manager keeps a pointer to it until the scene is gone.
    std::unique_ptr<SettingsStore> store;
    Scene scene;
    std::vector<GameObject*> templates;
    // This and the pointers below are borrowed from the scene and are valid only while the world
    // lives.
    GameObject* manager = nullptr;
    GameObject* loading = nullptr;
    GameObject* training = nullptr;
    GameObject* howToPlay = nullptr;
    GameObject* popup = nullptr;
    GameObject* gameOverPanel = nullptr;
    GameObject* comboLabel = nullptr;
    Text* comboText = nullptr;
    Text* scoreText = nullptr;
    Text* comboWord = nullptr;
    GameObject* moveStick = nullptr;
    CharacterManager* characters = nullptr;
    UIManager* ui = nullptr;
    PlayerController* player = nullptr;
    GrandMaController* grandMa = nullptr;
    PhotoCapture* capture = nullptr;
    SaveDataSerial* serial = nullptr;
    ScoreManager* score = nullptr;
    LevelGenerator* level = nullptr;
    GameSettingsManager* settings = nullptr;
    DifficultyController* difficulty = nullptr;
    PrimaryAdsManager* primary = nullptr;
    FallbackAdsManager* fallback = nullptr;
    AudioManager* audio = nullptr;
    GameManager* gm = nullptr;
    // Declared after the scene and so destroyed before it.
    std::vector<GameState> events;
};

}  // namespace vm::test
