#pragma once
// Every screen-level piece of the interface outside the hero carousel: the main menu with its
// games-left and refill countdown, the HUD, the pause panel with its real-time resume countdown,
// the game-over panel with the newspaper page and the rewarded offer, settings, language,
// training, how-to-play, the pop-up, the share panel and the debug texts. It follows the game
// state and keeps its own coarser screen state; the scene's controls call its operations.

#include <cstdint>
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "core/RunEvents.h"
#include "platform/camera_rig.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace vm {

class PlayerController;

// Which screen is up. It gates only the per-frame refill countdown (main screen alone).
enum class UIState { MainScreen = 0, Game = 1, Settings = 2, CharacterSelect = 3, GameOver = 4 };
VM_ENUM(UIState, MainScreen, Game, Settings, CharacterSelect, GameOver)

class UIManager : public Behaviour {
    VM_COMPONENT(UIManager, Behaviour)

  public:
    static UIManager* instance() { return instance_.get(); }

    static constexpr float kResumeCountdownStart = 4.0f;
    static constexpr float kDefaultFOV = 24.0f;
    static constexpr float kDefaultAngle = 14.0f;

    // Whole minutes, ":", two-digit seconds (754 -> "12:34", 65 -> "1:05"); negative gives 0:00.
    static std::string FormatMinutesSeconds(int seconds);
    // The frame-rate overlay's text for a frame time; a zero or negative frame time shows 0.
    static std::string FpsText(float frameSeconds);

    UIState _UIState = UIState::MainScreen;
    Ref<GameObject> mainCanvas;
    Ref<GameObject> characterSelectUI;
    // The title and the HUD counters live beside the menu on the canvas; the hero choice draws
    // its carousel behind the canvas, so they are hidden while it is open.
    std::vector<Ref<GameObject>> hiddenUnderCharacterSelect;
    Ref<Text> distanceText;
    Ref<Text> bestDistanceText;
    Ref<Text> coinText;
    Ref<GameObject> textTapToStart;
    Ref<GameObject> panelGameOver;
    Ref<GameObject> panelScreenshot;
    Ref<GameObject> textVantry;
    Ref<GameObject> textGrandMa;
    Ref<GameObject> grpMenuUIElements;
    Ref<GameObject> panelTraining;
    Ref<GameObject> panelHowToPlay;
    Ref<GameObject> buttonShowHowToPlay;
    Ref<GameObject> textNotEnoughGames;
    // On the out-of-games card: opens the carousel on another hero that still has games; shown
    // only while there is one.
    Ref<GameObject> btnHeroesWithGames;
    Ref<Text> gamesLeftMenuText;
    Ref<Text> timeToAddGameMenuText;
    Ref<Text> additionalLifeText;
    Ref<GameObject> popupMessageInGame;
    Ref<GameObject> buttonEnterGameServices;
    Ref<GameObject> buttonShowLeaderboard;
    Ref<GameObject> btnPause;
    Ref<GameObject> btnResumeGame;
    Ref<GameObject> panelGamePause;
    Ref<Text> textTimeToResumeGame;
    Ref<Text> defenderBoosterText;
    Ref<Text> speedBoosterText;
    Ref<GameObject> panelSettings;
    Ref<VirtualCamera> mainVirtualCamera;
    Ref<Slider> mainVirtualCameraFOVSlider;
    Ref<Text> CameraFOVTextValue;
    Ref<Slider> mainVirtualCameraAngleSlider;
    Ref<Text> CameraAngleTextValue;
    Ref<Dropdown> qualitySettingsDropdown;
    Ref<GameObject> panelLanguage;
    Ref<GameObject> buttonMuteSound;
    Ref<GameObject> panelRewardForWatch;
    Ref<Text> textRewardCoinsByGame;
    Ref<GameObject> buttonRewardedWatch;
    Ref<GameObject> WantMoreCoinsText;
    Ref<GameObject> panelScreenshotShare;
    Ref<GameObject> buttonShareScreenshot;
    Ref<Text> textDebugText;
    // The run's result on the game-over panel.
    Ref<Text> gameOverDistanceText;
    Ref<Text> gameOverBestDistanceText;
    Ref<Text> gameOverScoreText;
    Ref<Text> gameOverCoinText;
    // Which of hiddenUnderCharacterSelect were on when the hero choice opened.
    std::vector<Ref<GameObject>> shownBeforeCharacterSelect_;

    void ShowPrepareGameUI();
    void ShowGameUI();
    // The game-over screen: the run's result, the newspaper page and the rewarded offer.
    void ShowGameOverUI();
    void RefreshDistanceText(float pDistance);
    void RefreshBestDistanceText();
    void SetBestDistanceText(float pBestDistance);
    void RefreshCoinTextWithAnimation(int pCoins);
    void RefreshCoinText(int pCoins);
    void ResetGameScore();
    void ActivateCharacterSelectUI();
    // The carousel, opened on the next hero in catalogue order after the current one that the
    // player may play (free or bought, not coming soon) and that has a game left; on the
    // current hero when there is none.
    void ActivateCharacterSelectUIWithGamesLeft();
    // That hero's catalogue index, or -1.
    int NextCharacterIndexWithGamesLeft() const;
    void DeactivateCharacterSelectUI();
    void ActivateSettingPanel();
    void DeactivateSettingPanel();
    void ActivateLanguagePanel();
    void DeactivateLanguagePanel();
    void ChangeLanguageToEnglish();
    void ChangeLanguageToRussian();
    // Selects the first available locale named exactly pIDLanguage; an unknown one changes
    // nothing.
    void ChangeLanguageByID(const std::string& pIDLanguage);
    void ChangeSettingMuteSound();
    void ChangeFOVMainVirtualCamera();
    void SetDefaultFOVMainVirtualCamera();
    void ChangeAngleMainVirtualCamera();
    void SetDefaultAngleMainVirtualCamera();
    void ChangeQualitySettingsDropdown();
    void ShowSpeedBoosterText(float pTimeToEnd);
    void SetSpeedBoosterText(float pTimeToEnd);
    void RefreshSpeedBoosterText();
    void HideSpeedBoosterText();
    void ShowDefenderBoosterText(float pTimeToEnd);
    void SetDefenderBoosterText(float pTimeToEnd);
    void RefreshDefenderBoosterText();
    void HideDefenderBoosterText();
    // Pauses a run in progress only: a run that has ended (or not begun) is left alone.
    void ActivateGamePause();
    // Starts the 3-2-1 countdown of a paused run; anything else is left alone.
    void ActivateResumeGame();
    void ShowRewardVideoForCoin();
    void ShowScreenshotSharePanel();
    void HideScreenshotSharePanel();
    void SetGamesLeftText(int pGamesLeft);
    void SetNoLivesAdditionalLifeText(const std::string& pTimeToAdd);
    void ShowPopupMessageInGame(const std::string& pPopupMessageText);
    void HidePopupMessageInGame();
    void ActivateTrainingPanel();
    void DeactivateTrainingPanel();
    void ActivateHowToPlayPanel();
    void DeactivateHowToPlayPanel();
    void SetDebugText(const std::string& pDebugText);

    UIState uiState() const { return _UIState; }
    bool isResumeCountdownRunning() const { return isActiveTimeRemainingForResumeGame; }
    int gamesLeft() const { return currentCharacterGamesLeft; }

  protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void GameManager_GameStateChanged(GameState newState, GameState oldState);
    void OnBoosterTimeChanged(BoosterType booster, BoosterPhase phase, float seconds);
    void OnShareAnswered(const LocalizedString& message, const std::string& folder);
    void RefreshGamesLeft();
    void CheckAvailability();
    void UpdateRefillCountdown();
    void UpdateResumeCountdown();
    void RefreshCameraTexts();
    void RefreshMuteButton();
    void RefreshQualityOptions();
    void RefreshGameOverResult();
    static void SetActive(const Ref<GameObject>& object, bool active);
    static void PlayClip(const Ref<GameObject>& object, const char* clip);

    static Ref<UIManager> instance_;

    Vector3 startCoinTextScale{1, 1, 1};
    float defenderBoosterTimeToEnd = 0;
    float speedBoosterTimeToEnd = 0;
    bool isActiveTimeRemainingForResumeGame = false;
    float timeForResumeGame = 0;
    int currentCharacterGamesLeft = 0;
    int currentCharacterMaximumGames = 0;
    int64_t currentCharacterTimePlayToAddGame = 0;
    int currentCharacterMinutesToAddGame = 0;
    bool showFPS = false;
    Ref<PlayerController> playerController;
};

}  // namespace vm
