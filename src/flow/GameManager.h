#pragma once
// The run's state machine and the owner of the player's record in memory: start-up (save,
// hero, loading panel), starting, pausing and ending a run, preparing the next one with the
// interstitial cadence, and each hero's play allowance and unlocks.

#include <cstdint>
#include <string>

#include "core/GameTypes.h"
#include "core/RunEvents.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "save/GeneralGameData.h"

namespace vm {

class ScoreManager;
class LevelGenerator;
class GameSettingsManager;
class SaveDataSerial;
class PrimaryAdsManager;
class FallbackAdsManager;
class CharacterManager;
class PlayerController;
class GrandMaController;

class GameManager : public Behaviour {
    VM_COMPONENT(GameManager, Behaviour)

  public:
    static GameManager* instance() { return instance_.get(); }

    // (newState, oldState), raised after the new state is stored: the run events' state change
    // under the name the scene's components know it by.
    static inline Event<vm::GameState, vm::GameState>& GameStateChanged = RunEvents::StateChanged;

    // Runs ended since the application started.
    static int GameCount() { return gameCount_; }

    static constexpr float kLoadingFallbackSeconds = 5.0f;
    // From the knock to the game-over screen, in game time.
    static constexpr float kGameOverDelaySeconds = 1.5f;
    static constexpr int kHowToPlayUntilGames = 20;

    Ref<ScoreManager> scoreManager;
    Ref<LevelGenerator> levelGenerator;
    Ref<GameObject> ScreenshotCamera;
    Ref<GameObject> panelLoading;
    bool showAds = true;
    Ref<PrimaryAdsManager> primaryAdsManager;
    Ref<FallbackAdsManager> fallbackAdsManager;
    bool whatchedRewardedAdInLastGame = false;
    // The scene's starting record until a save file replaces it.
    GeneralGameData _generalGameData;
    Vector3 startGamePosition{0, 0, 0};
    bool UseLimitCharacterGames = true;

    // The property others read (the type is spelled in full: the getter shares its name).
    vm::GameState GameState() const { return _gameState; }

    void StartGame();
    void StartIntro();
    void CompleteTraining();
    void PauseGame();
    void ResumeGame();
    // Ends the run: see EndOfRun.
    void GameOver();
    // Enters GameOver and reports the run's result; nothing when already there.
    void SetGameOver();
    void PrepareGame();
    void RefreshLocalizedUI();

    // The record and the file.
    void SaveGameData();
    void SetTotalGameDataAndSave();
    void AddRewardDataFromInstallGame();
    void SetTotalGameData();

    // Play allowance and unlocks.
    void AddCharactersFeaturesToListByCharacterID(const std::string& pIDCharacter);
    int GetGamesLeftByCharacterID(const std::string& pIDCharacter) const;
    int GetMaximumGamesByCharacterID(const std::string& pIDCharacter) const;
    // The entry itself (shared with the record), or none.
    CharacterFeaturesToPlay* GetCharacterFeaturesToPlayByCharacterID(
        const std::string& pIDCharacter);
    void ProcessAddingGamesToCharacters(bool pSaveData);
    static int64_t GetCurrentTimeInSecond();
    bool isCharacterUnlockedBySeqNumber_(int pSeqNumber) const;
    bool isCharacterUnlockedByID(const std::string& pIDCharacter) const;
    void AddUnlockedCharacterBySeqNumber_(int pSeqNumber);
    void AddUnlockedCharacterByID(const std::string& pIDCharacter, bool pSaveData);
    int GetCountUnlockedCharacters() const;
    int GetCountUnlockedCharactersOnLocation(const std::string& pLocationName) const;

    int gameCountAfterAds() const { return gameCountAfterAds_; }
    int gameCountValue() const { return gameCount_; }
    bool isLoadingPanelShown() const;

    // One allowance entry refilled for the clock reading `now`: games added (0 when none).
    // Safe for any values a corrupt or foreign save may hold.
    static int RefillEntry(CharacterFeaturesToPlay& entry, int64_t now, bool& changed);

  protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    void EnableLoadingPanel();
    void DisableLoadingPanel();
    void InitializeManager();
    void LoadGameData();
    void GetDataFromTotalGameData();
    void AddDataFromInstallGame();
    void CheckUnlockedCharactersID();
    void PrepareCharacterFeatures();
    // A new full entry for a hero the catalogue knows, without looking for an existing one.
    bool AppendFullEntry(const std::string& pIDCharacter);
    void ReduseCharacterGames();
    void SetGameState(vm::GameState state);
    Routine EndOfRun();
    void RecordRunAndSave();
    RunResult ResultOfRun() const;
    Routine OnFullSceneLoading();
    Routine EmergencyOnFullSceneLoading(float delay);
    bool AllSettingsReady() const;

    static Ref<GameManager> instance_;
    static int gameCount_;

    int gameCountAfterAds_ = 0;
    bool loadingPanelGone_ = false;
    vm::GameState _gameState = vm::GameState::Prepare;
    Ref<CharacterManager> characterManager;
    Ref<GameSettingsManager> gameSettingsManager;
    Ref<PlayerController> playerController;
    Ref<GrandMaController> grandMaController;
};

}  // namespace vm
