/*
 * Switches the game's screens, panels and HUD labels in answer to state changes and run events,
 * and passes the player's choices on to the game, settings, ads and share managers. _UIState
 * records which screen is up, and later steps depend on it: Update runs the refill countdown on
 * the main screen alone, and CheckAvailability leaves the start hints as they are during a run.
 * OnEnable connects the events to the methods that write the labels, while Update drives the
 * refill countdown, the resume countdown and the coin label's bounce. Scene references may be
 * unset, so the methods test them before use.
 */
#include "ui/UIManager.h"

#include <algorithm>
#include <cmath>

#include "actors/PlayerController.h"
#include "capture/NewsPaperScreenshotController.h"
#include "core/RunEvents.h"
#include "flow/GameManager.h"
#include "flow/GameSettingsManager.h"
#include "platform/animation.h"
#include "platform/clock.h"
#include "platform/culture.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/rendering.h"
#include "platform/time.h"
#include "save/CharacterFeaturesToPlay.h"
#include "scoring/CharacterManager.h"
#include "scoring/CharacterParameters.h"
#include "scoring/ScoreManager.h"
#include "services/AudioManager.h"
#include "services/FallbackAdsManager.h"
#include "services/PrimaryAdsManager.h"
#include "services/ShareManager.h"
#include "ui/ButtonUIController.h"
#include "ui/CharacterScrollerController.h"
#include "ui/PopupMessageInGameController.h"
#include "ui/TextFieldParameters.h"

namespace vm {

Ref<UIManager> UIManager::instance_;

VM_REFLECT(UIManager) {
    b.State("_UIState", &Self::_UIState);
    b.Field("mainCanvas", &Self::mainCanvas);
    b.Field("characterSelectUI", &Self::characterSelectUI);
    b.Field("hiddenUnderCharacterSelect", &Self::hiddenUnderCharacterSelect);
    b.Field("distanceText", &Self::distanceText);
    b.Field("bestDistanceText", &Self::bestDistanceText);
    b.Field("coinText", &Self::coinText);
    b.Field("textTapToStart", &Self::textTapToStart);
    b.Field("panelGameOver", &Self::panelGameOver);
    b.Field("panelScreenshot", &Self::panelScreenshot);
    b.Field("textVantry", &Self::textVantry);
    b.Field("textGrandMa", &Self::textGrandMa);
    b.Field("grpMenuUIElements", &Self::grpMenuUIElements);
    b.Field("panelTraining", &Self::panelTraining);
    b.Field("panelHowToPlay", &Self::panelHowToPlay);
    b.Field("buttonShowHowToPlay", &Self::buttonShowHowToPlay);
    b.Field("textNotEnoughGames", &Self::textNotEnoughGames);
    b.Field("btnHeroesWithGames", &Self::btnHeroesWithGames);
    b.Field("gamesLeftMenuText", &Self::gamesLeftMenuText);
    b.Field("timeToAddGameMenuText", &Self::timeToAddGameMenuText);
    b.Field("additionalLifeText", &Self::additionalLifeText);
    b.Field("popupMessageInGame", &Self::popupMessageInGame);
    b.Field("buttonEnterGameServices", &Self::buttonEnterGameServices);
    b.Field("buttonShowLeaderboard", &Self::buttonShowLeaderboard);
    b.Field("btnPause", &Self::btnPause);
    b.Field("btnResumeGame", &Self::btnResumeGame);
    b.Field("panelGamePause", &Self::panelGamePause);
    b.Field("textTimeToResumeGame", &Self::textTimeToResumeGame);
    b.Field("defenderBoosterText", &Self::defenderBoosterText);
    b.Field("speedBoosterText", &Self::speedBoosterText);
    b.Field("panelSettings", &Self::panelSettings);
    b.Field("mainVirtualCamera", &Self::mainVirtualCamera);
    b.Field("mainVirtualCameraFOVSlider", &Self::mainVirtualCameraFOVSlider);
    b.Field("CameraFOVTextValue", &Self::CameraFOVTextValue);
    b.Field("mainVirtualCameraAngleSlider", &Self::mainVirtualCameraAngleSlider);
    b.Field("CameraAngleTextValue", &Self::CameraAngleTextValue);
    b.Field("qualitySettingsDropdown", &Self::qualitySettingsDropdown);
    b.Field("panelLanguage", &Self::panelLanguage);
    b.Field("buttonMuteSound", &Self::buttonMuteSound);
    b.Field("panelRewardForWatch", &Self::panelRewardForWatch);
    b.Field("textRewardCoinsByGame", &Self::textRewardCoinsByGame);
    b.Field("buttonRewardedWatch", &Self::buttonRewardedWatch);
    b.Field("WantMoreCoinsText", &Self::WantMoreCoinsText);
    b.Field("panelScreenshotShare", &Self::panelScreenshotShare);
    b.Field("buttonShareScreenshot", &Self::buttonShareScreenshot);
    b.Field("textDebugText", &Self::textDebugText);
    b.Field("gameOverDistanceText", &Self::gameOverDistanceText);
    b.Field("gameOverBestDistanceText", &Self::gameOverBestDistanceText);
    b.Field("gameOverScoreText", &Self::gameOverScoreText);
    b.Field("gameOverCoinText", &Self::gameOverCoinText);
    b.State("startCoinTextScale", &Self::startCoinTextScale);
    b.State("defenderBoosterTimeToEnd", &Self::defenderBoosterTimeToEnd);
    b.State("speedBoosterTimeToEnd", &Self::speedBoosterTimeToEnd);
    b.State("isActiveTimeRemainingForResumeGame", &Self::isActiveTimeRemainingForResumeGame);
    b.State("timeForResumeGame", &Self::timeForResumeGame);
    b.State("currentCharacterGamesLeft", &Self::currentCharacterGamesLeft);
    b.State("currentCharacterMaximumGames", &Self::currentCharacterMaximumGames);
    b.State("currentCharacterTimePlayToAddGame", &Self::currentCharacterTimePlayToAddGame);
    b.State("currentCharacterMinutesToAddGame", &Self::currentCharacterMinutesToAddGame);
    b.State("showFPS", &Self::showFPS);
    b.State("playerController", &Self::playerController);
    b.Operation("ShowPrepareGameUI", &Self::ShowPrepareGameUI);
    b.Operation("ShowGameUI", &Self::ShowGameUI);
    b.Operation("ShowGameOverUI", &Self::ShowGameOverUI);
    b.Operation("RefreshDistanceText", &Self::RefreshDistanceText);
    b.Operation("RefreshBestDistanceText", &Self::RefreshBestDistanceText);
    b.Operation("SetBestDistanceText", &Self::SetBestDistanceText);
    b.Operation("RefreshCoinTextWithAnimation", &Self::RefreshCoinTextWithAnimation);
    b.Operation("RefreshCoinText", &Self::RefreshCoinText);
    b.Operation("ResetGameScore", &Self::ResetGameScore);
    b.Operation("ActivateCharacterSelectUI", &Self::ActivateCharacterSelectUI);
    b.Operation("ActivateCharacterSelectUIWithGamesLeft",
                &Self::ActivateCharacterSelectUIWithGamesLeft);
    b.Operation("NextCharacterIndexWithGamesLeft", &Self::NextCharacterIndexWithGamesLeft);
    b.Operation("DeactivateCharacterSelectUI", &Self::DeactivateCharacterSelectUI);
    b.Operation("ActivateSettingPanel", &Self::ActivateSettingPanel);
    b.Operation("DeactivateSettingPanel", &Self::DeactivateSettingPanel);
    b.Operation("ActivateLanguagePanel", &Self::ActivateLanguagePanel);
    b.Operation("DeactivateLanguagePanel", &Self::DeactivateLanguagePanel);
    b.Operation("ChangeLanguageToEnglish", &Self::ChangeLanguageToEnglish);
    b.Operation("ChangeLanguageToRussian", &Self::ChangeLanguageToRussian);
    b.Operation("ChangeLanguageByID", &Self::ChangeLanguageByID);
    b.Operation("ChangeSettingMuteSound", &Self::ChangeSettingMuteSound);
    b.Operation("ChangeFOVMainVirtualCamera", &Self::ChangeFOVMainVirtualCamera);
    b.Operation("SetDefaultFOVMainVirtualCamera", &Self::SetDefaultFOVMainVirtualCamera);
    b.Operation("ChangeAngleMainVirtualCamera", &Self::ChangeAngleMainVirtualCamera);
    b.Operation("SetDefaultAngleMainVirtualCamera", &Self::SetDefaultAngleMainVirtualCamera);
    b.Operation("ChangeQualitySettingsDropdown", &Self::ChangeQualitySettingsDropdown);
    b.Operation("ShowSpeedBoosterText", &Self::ShowSpeedBoosterText);
    b.Operation("SetSpeedBoosterText", &Self::SetSpeedBoosterText);
    b.Operation("RefreshSpeedBoosterText", &Self::RefreshSpeedBoosterText);
    b.Operation("HideSpeedBoosterText", &Self::HideSpeedBoosterText);
    b.Operation("ShowDefenderBoosterText", &Self::ShowDefenderBoosterText);
    b.Operation("SetDefenderBoosterText", &Self::SetDefenderBoosterText);
    b.Operation("RefreshDefenderBoosterText", &Self::RefreshDefenderBoosterText);
    b.Operation("HideDefenderBoosterText", &Self::HideDefenderBoosterText);
    b.Operation("ActivateGamePause", &Self::ActivateGamePause);
    b.Operation("ActivateResumeGame", &Self::ActivateResumeGame);
    b.Operation("ShowRewardVideoForCoin", &Self::ShowRewardVideoForCoin);
    b.Operation("ShowScreenshotSharePanel", &Self::ShowScreenshotSharePanel);
    b.Operation("HideScreenshotSharePanel", &Self::HideScreenshotSharePanel);
    b.Operation("SetGamesLeftText", &Self::SetGamesLeftText);
    b.Operation("SetNoLivesAdditionalLifeText", &Self::SetNoLivesAdditionalLifeText);
    b.Operation("ShowPopupMessageInGame", &Self::ShowPopupMessageInGame);
    b.Operation("HidePopupMessageInGame", &Self::HidePopupMessageInGame);
    b.Operation("ActivateTrainingPanel", &Self::ActivateTrainingPanel);
    b.Operation("DeactivateTrainingPanel", &Self::DeactivateTrainingPanel);
    b.Operation("ActivateHowToPlayPanel", &Self::ActivateHowToPlayPanel);
    b.Operation("DeactivateHowToPlayPanel", &Self::DeactivateHowToPlayPanel);
    b.Operation("SetDebugText", &Self::SetDebugText);
}

namespace {

// Fills a label's template; a label without one shows the value alone.
void FillTemplate(Text* label, std::string_view placeholder, const std::string& value) {
    if (!label) {
        return;
    }
    // Fill keeps the value, so the label can be written again when a new template arrives after a
    // language change. The plain branch writes once and has no such memory.
    if (auto* parameters = label->GetComponent<TextFieldParameters>()) {
        parameters->Fill(placeholder, value);
    } else {
        label->text = value;
    }
}

// A distance and its unit as the player's language writes them: the label's template
// ("{Distance} m"), or the number and " m" on a label that has none.
void FillDistance(Text* label, float distance) {
    if (!label) {
        return;
    }
    if (label->GetComponent<TextFieldParameters>()) {
        FillTemplate(label, "{Distance}", Culture::FormatF1(distance));
    } else {
        label->text = Culture::FormatF1(distance) + " m";
    }
}

// Falls back to the GameManager's own reference when no ScoreManager instance is registered. The
// result can still be null, so callers must test it.
ScoreManager* Scores() {
    if (ScoreManager* sm = ScoreManager::instance()) {
        return sm;
    }
    GameManager* gm = GameManager::instance();
    return gm ? gm->scoreManager.get() : nullptr;
}

}  // namespace

// Minutes aren't split into hours: 125 gives "2:05" and 3700 gives "61:40". Negative input reads
// as zero.
std::string UIManager::FormatMinutesSeconds(int seconds) {
    seconds = std::max(seconds, 0);
    return Culture::FormatInteger(seconds / 60) + ":" + Culture::FormatTwoDigits(seconds % 60);
}

std::string UIManager::FpsText(float frameSeconds) {
    // A paused or first frame has no duration; a tiny one must not overflow the integer.
    if (!(frameSeconds > 0.0f)) {
        // The condition is written as a negated comparison so that a NaN duration ends up here
        // too.
        return "FPS: 0";
    }
    // The cast drops the fraction: a frame of 0.03 s gives 33.33 and shows 33. A frame of a
    // billionth of a second is held at 1000000.
    const double fps = std::min(1.0 / static_cast<double>(frameSeconds), 1e6);
    return "FPS: " + Culture::FormatInteger(static_cast<long long>(fps));
}

// The first manager to wake becomes the instance. A later one destroys its own object and returns
// before it can take over the reference.
void UIManager::Awake() {
    if (UIManager* existing = instance(); existing && existing != this) {
        gameObject().scene().Destroy(&gameObject());
        return;
    }
    instance_ = this;
    // Keeps the object across scene loads, so references into a scene can outlive what they
    // pointed at.
    gameObject().dontDestroyOnLoad = true;
}

void UIManager::OnDestroy() {
    // A duplicate that Awake turned away is destroyed as well, and must not clear the reference to
    // the manager that stays.
    if (instance_ == this) {
        instance_.reset();
    }
}

void UIManager::Start() {
    // This is the label's resting size: RefreshCoinTextWithAnimation multiplies it and Update
    // eases back to it.
    if (coinText) {
        startCoinTextScale = coinText->transform().localScale();
    }
    // Set before CheckAvailability, which decides by the state whether to touch the start hints.
    _UIState = UIState::MainScreen;
    ResetGameScore();
    CheckAvailability();
}

// Each subscription made here is keyed by this and needs its counterpart in OnDisable, since the
// handlers capture the object.
void UIManager::OnEnable() {
    GameManager::GameStateChanged.Subscribe(
        this, [this](GameState n, GameState o) { GameManager_GameStateChanged(n, o); });
    RunEvents::CoinsChanged.Subscribe(this,
                                      [this](int coins) { RefreshCoinTextWithAnimation(coins); });
    RunEvents::DistanceChanged.Subscribe(this,
                                         [this](float metres) { RefreshDistanceText(metres); });
    RunEvents::ScoresReset.Subscribe(this, [this] { ResetGameScore(); });
    RunEvents::BoosterTimeChanged.Subscribe(
        this, [this](BoosterType booster, BoosterPhase phase, float seconds) {
            OnBoosterTimeChanged(booster, phase, seconds);
        });
    // Opened without ShowMessage, so the popup comes up with its own text.
    RunEvents::QuestCompleted.Subscribe(
        this, [this](const std::string&) { SetActive(popupMessageInGame, true); });
    RunEvents::TrainingShown.Subscribe(this, [this](bool shown) {
        if (shown) {
            ActivateTrainingPanel();
        } else {
            DeactivateTrainingPanel();
        }
    });
    RunEvents::HowToPlayOffered.Subscribe(
        this, [this](bool offered) { SetActive(buttonShowHowToPlay, offered); });
    // The sign-in button and the leaderboard button take turns: the answer shows one and hides the
    // other.
    RunEvents::SignInAnswered.Subscribe(this, [this](bool signedIn) {
        SetActive(buttonEnterGameServices, !signedIn);
        SetActive(buttonShowLeaderboard, signedIn);
    });
    RunEvents::GameOverScreenDue.Subscribe(this, [this] { ShowGameOverUI(); });
    RunEvents::ShareAnswered.Subscribe(
        this, [this](const LocalizedString& message, const std::string& folder) {
            OnShareAnswered(message, folder);
        });
}

void UIManager::OnDisable() {
    GameManager::GameStateChanged.Unsubscribe(this);
    RunEvents::CoinsChanged.Unsubscribe(this);
    RunEvents::DistanceChanged.Unsubscribe(this);
    RunEvents::ScoresReset.Unsubscribe(this);
    RunEvents::BoosterTimeChanged.Unsubscribe(this);
    RunEvents::QuestCompleted.Unsubscribe(this);
    RunEvents::TrainingShown.Unsubscribe(this);
    RunEvents::HowToPlayOffered.Unsubscribe(this);
    RunEvents::SignInAnswered.Unsubscribe(this);
    RunEvents::GameOverScreenDue.Unsubscribe(this);
    RunEvents::ShareAnswered.Unsubscribe(this);
}

// Booster types other than IncreaseGrandMaSpeedX3 go to the defender label, so a third type would
// need a branch of its own here.
void UIManager::OnBoosterTimeChanged(BoosterType booster, BoosterPhase phase, float seconds) {
    const bool speed = booster == BoosterType::IncreaseGrandMaSpeedX3;
    switch (phase) {
        case BoosterPhase::Started:
            speed ? ShowSpeedBoosterText(seconds) : ShowDefenderBoosterText(seconds);
            break;
        case BoosterPhase::Ticking:
            speed ? SetSpeedBoosterText(seconds) : SetDefenderBoosterText(seconds);
            break;
        case BoosterPhase::Ended:
            speed ? HideSpeedBoosterText() : HideDefenderBoosterText();
            break;
    }
}

// Closes the share panel whatever the answer was, then reports it. An empty key means there is
// nothing to tell the player.
void UIManager::OnShareAnswered(const LocalizedString& message, const std::string& folder) {
    HideScreenshotSharePanel();
    if (message.key.empty()) {
        return;
    }
    GameObject* popup = popupMessageInGame.get();
    auto* controller = popup ? popup->GetComponent<PopupMessageInGameController>() : nullptr;
    // Without a popup that can carry a message, the answer goes to the log.
    if (!controller) {
        Log::Message("Share: " + message.GetLocalizedString());
        return;
    }
    // ShowMessage opens the popup itself and fills {Folder}, again too if the language changes
    // while it is up.
    controller->ShowMessage(message, {{"{Folder}", folder}});
}

// States not listed here, such as Paused, leave the screens as they are; the pause panel is
// handled by ActivateGamePause and the resume countdown.
void UIManager::GameManager_GameStateChanged(GameState newState, GameState) {
    switch (newState) {
        case GameState::Prepare:
            ShowPrepareGameUI();
            break;
        case GameState::Playing:
            ShowGameUI();
            break;
        case GameState::PreGameOver:
            // The run is over: nothing may pause it back into play. The screen itself comes
            // when the run's end says it is due.
            SetActive(btnPause, false);
            break;
        default:
            break;
    }
}

// Accepts an unset reference, so callers can switch optional scene parts without testing each one.
void UIManager::SetActive(const Ref<GameObject>& object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

// Does nothing when the object is unset, has no UIClipPlayer, or already has this clip as its
// current one.
void UIManager::PlayClip(const Ref<GameObject>& object, const char* clip) {
    if (!object) {
        return;
    }
    // A title already flown out stays out: a resume must not bring it back across the play.
    if (auto* player = object->GetComponent<UIClipPlayer>();
        player && player->currentClip() != clip) {
        player->Play(clip);
    }
}

// ---- screens --------------------------------------------------------------------------------

void UIManager::ShowPrepareGameUI() {
    _UIState = UIState::MainScreen;
    SetActive(textTapToStart, true);
    SetActive(panelGameOver, false);
    SetActive(panelScreenshot, false);
    SetActive(grpMenuUIElements, true);
    // Must come after the start hint is switched on above: for a hero without games left it takes
    // the hint away again and shows the other text.
    CheckAvailability();
    SetActive(buttonShareScreenshot, true);
    PlayClip(textVantry, "TextFlyFromLeft");
    PlayClip(textGrandMa, "TextFlyFromRight");
}

void UIManager::ShowGameUI() {
    // Once the state is Game, Update stops the refill countdown and CheckAvailability stops
    // switching the start hints, so neither brings menu texts back during the run.
    _UIState = UIState::Game;
    SetActive(textTapToStart, false);
    SetActive(textNotEnoughGames, false);
    SetActive(panelGameOver, false);
    SetActive(panelScreenshot, false);
    SetActive(grpMenuUIElements, false);
    SetActive(btnPause, true);
    // The countdown no longer runs in this state, so nothing else would hide the label and it
    // would stay up with a frozen time.
    if (timeToAddGameMenuText) {
        timeToAddGameMenuText->gameObject().SetActive(false);
    }
    PlayClip(textVantry, "TextFlyLeft");
    PlayClip(textGrandMa, "TextFlyRight");
}

// Writes the result labels from the ScoreManager's present values, so it has to run before those
// are reset for the next run.
void UIManager::RefreshGameOverResult() {
    const ScoreManager* sm = Scores();
    if (!sm) {
        return;
    }
    FillDistance(gameOverDistanceText.get(), sm->distance);
    // Unlike the line above, a label without a template gets the bare number here, with no " m"
    // after it.
    FillTemplate(gameOverBestDistanceText.get(), "{Distance}", Culture::FormatF1(sm->bestDistance));
    if (gameOverScoreText) {
        gameOverScoreText->text = Culture::FormatInteger(sm->scorePerGame);
    }
    if (gameOverCoinText) {
        gameOverCoinText->text = Culture::FormatInteger(sm->coinsPerGame);
    }
}

void UIManager::ShowGameOverUI() {
    // Leaving the Game state lets a later CheckAvailability switch the start hints again.
    _UIState = UIState::GameOver;
    RefreshGameOverResult();
    RefreshBestDistanceText();
    SetActive(panelGameOver, true);
    if (panelScreenshot) {
        // The newspaper is prepared before its panel is switched on below, so the panel doesn't
        // open on the previous run's page.
        if (auto* paper = panelScreenshot->GetComponent<NewsPaperScreenshotController>()) {
            paper->PrepareNewsPaper();
        }
    }
    SetActive(panelScreenshot, true);
    SetActive(btnPause, false);

    // Starts from hidden, so an offer left open after an earlier run doesn't carry over when this
    // one doesn't qualify.
    SetActive(panelRewardForWatch, false);
    const ScoreManager* sm = Scores();
    GameManager* gm = GameManager::instance();
    // With no GameManager both ads managers stay null, and so no offer is made.
    const PrimaryAdsManager* primary = gm ? gm->primaryAdsManager.get() : nullptr;
    const FallbackAdsManager* fallback = gm ? gm->fallbackAdsManager.get() : nullptr;
    const bool adReady = (primary && primary->isRewardedVideoLoading()) ||
                         (fallback && fallback->isRewardedVideoLoading());
    // A run that earned no coins gets no offer, even when an advertisement could be shown.
    if (sm && sm->coinsPerGame > 0 && adReady) {
        SetActive(panelRewardForWatch, true);
        if (textRewardCoinsByGame) {
            textRewardCoinsByGame->text = Culture::FormatInteger(sm->coinsPerGame);
        }
        SetActive(buttonRewardedWatch, true);
        SetActive(WantMoreCoinsText, true);
    }
}

// ---- HUD texts ------------------------------------------------------------------------------

void UIManager::RefreshDistanceText(float pDistance) {
    FillDistance(distanceText.get(), pDistance);
}

// Leaves the label as it was when no ScoreManager can be found.
void UIManager::RefreshBestDistanceText() {
    if (const ScoreManager* sm = Scores()) {
        SetBestDistanceText(sm->bestDistance);
    }
}

void UIManager::SetBestDistanceText(float pBestDistance) {
    FillTemplate(bestDistanceText.get(), "{Distance}", Culture::FormatF1(pBestDistance));
}

void UIManager::RefreshCoinText(int pCoins) {
    if (coinText) {
        coinText->text = Culture::FormatInteger(pCoins);
    }
}

void UIManager::RefreshCoinTextWithAnimation(int pCoins) {
    RefreshCoinText(pCoins);
    if (coinText) {
        // Scales from the stored resting size, not from the label's present one, so coins picked
        // up in quick succession don't make it grow without end. A resting scale of 1 jumps to
        // between 1.25 and 2.
        coinText->transform().setLocalScale(startCoinTextScale * Random::Range(1.25f, 2.0f));
    }
}

// Returns the HUD to the start of a run: distance goes to zero, but the coin label shows the
// ScoreManager's coins, which need not be zero.
void UIManager::ResetGameScore() {
    RefreshDistanceText(0.0f);
    RefreshBestDistanceText();
    if (const ScoreManager* sm = Scores()) {
        RefreshCoinText(sm->coins);
    }
    RefreshGamesLeft();
}

// ---- games left and the refill countdown ----------------------------------------------------

void UIManager::RefreshGamesLeft() {
    // Cleared first, so that a hero without a saved entry reads as 0 of 0. UpdateRefillCountdown
    // takes that as full and hides its label, while CheckAvailability takes it as no games left.
    currentCharacterMaximumGames = 0;
    currentCharacterGamesLeft = 0;
    CharacterManager* cm = CharacterManager::instance();
    GameManager* gm = GameManager::instance();
    const CharacterParameters* hero =
        cm ? cm->GetCharacterParametersByCharacterID(cm->CurrentCharacterID) : nullptr;
    // The refill period comes from the hero's parameters; the counts and the start of the wait
    // come from the saved entry.
    currentCharacterMinutesToAddGame = hero ? hero->MinutesToAddGame : 0;
    const CharacterFeaturesToPlay* entry =
        (gm && hero) ? gm->GetCharacterFeaturesToPlayByCharacterID(hero->characterID) : nullptr;
    if (!entry) {
        SetGamesLeftText(0);
        return;
    }
    currentCharacterGamesLeft = entry->GamesLeft;
    currentCharacterMaximumGames = entry->MaximumGames;
    // The start of the current wait, in clock ticks; UpdateRefillCountdown subtracts it from the
    // present time.
    currentCharacterTimePlayToAddGame = entry->TimePlayToAddGame;
    SetGamesLeftText(entry->GamesLeft);
}

void UIManager::SetGamesLeftText(int pGamesLeft) {
    if (gamesLeftMenuText) {
        gamesLeftMenuText->text = Culture::FormatInteger(pGamesLeft);
    }
}

void UIManager::SetNoLivesAdditionalLifeText(const std::string& pTimeToAdd) {
    FillTemplate(additionalLifeText.get(), "{TimeToAddLife}", pTimeToAdd);
}

// Brings the hints and the hero into line with the games left. It rereads the counts first, so
// call it after anything that changes the current hero, the entries or _UIState.
void UIManager::CheckAvailability() {
    RefreshGamesLeft();
    // Searches the scene when no reference is held and keeps what it finds, to spare later calls
    // the search.
    if (!playerController) {
        playerController = gameObject().scene().FindObjectOfType<PlayerController>();
    }
    const bool enough = currentCharacterGamesLeft != 0;
    // The hint belongs to the main screen; during a run both stay hidden.
    if (_UIState != UIState::Game) {
        SetActive(textTapToStart, enough);
        SetActive(textNotEnoughGames, !enough);
        // The way to another hero is offered when this one has no games left and some other
        // playable hero still has one.
        SetActive(btnHeroesWithGames, !enough && NextCharacterIndexWithGamesLeft() >= 0);
    }
    // The hero is told in every state, including during a run, when the hints above are left
    // alone.
    if (PlayerController* hero = playerController.get()) {
        if (enough) {
            hero->SetPlayerEnoughLives();
        } else {
            hero->SetPlayerNotEnoughLives();
        }
    }
}

void UIManager::UpdateRefillCountdown() {
    GameObject* label = timeToAddGameMenuText ? &timeToAddGameMenuText->gameObject() : nullptr;
    // Nothing to wait for when the hero is full. This also covers the 0 of 0 that RefreshGamesLeft
    // leaves when there is no entry.
    if (currentCharacterGamesLeft >= currentCharacterMaximumGames) {
        if (label) {
            label->SetActive(false);
        }
        return;
    }
    // Both times are treated as ticks, in spite of the name GetCurrentTimeInSecond, and are turned
    // into seconds here.
    const auto toSeconds = [](int64_t ticks) {
        return static_cast<double>(ticks) / static_cast<double>(Clock::TicksPerSecond);
    };
    const double elapsedSeconds = toSeconds(GameManager::GetCurrentTimeInSecond()) -
                                  toSeconds(currentCharacterTimePlayToAddGame);
    const double period = static_cast<double>(currentCharacterMinutesToAddGame) * 60.0;
    // Whole elapsed seconds are taken off the period, so the label steps once a second. With a
    // period of 10 minutes and 125.7 s gone, 600 - 125 leaves 475, shown as "7:55".
    const double remaining = period - std::trunc(elapsedSeconds);
    // Due, or more than one period away (the clock was set back): the refill pulls the start
    // back to now, and the countdown reads one period.
    if (remaining <= 0.0 || remaining > period) {
        if (GameManager* gm = GameManager::instance()) {
            gm->ProcessAddingGamesToCharacters(true);
        }
        // Rereads the counts after the refill; until then the fields still hold the old number and
        // start time. The label is written again on a later frame.
        CheckAvailability();
        return;
    }
    // A saved start far in the past or future (a foreign save, a moved clock) must not
    // overflow the integer.
    const int shown = static_cast<int>(std::min(remaining, 1e9));
    const std::string text = FormatMinutesSeconds(shown);
    if (timeToAddGameMenuText) {
        timeToAddGameMenuText->text = text;
        // The pointer is set whenever timeToAddGameMenuText is, so the test above covers both.
        label->SetActive(true);
    }
    // The same time also goes into the text about an additional life, which matters once no games
    // are left.
    if (currentCharacterGamesLeft == 0) {
        SetNoLivesAdditionalLifeText(text);
    }
}

// ---- pause and resume -----------------------------------------------------------------------

void UIManager::ActivateGamePause() {
    GameManager* gm = GameManager::instance();
    // A pause is taken from a running game alone, so a press on another screen or after the run
    // has ended does nothing.
    if (!gm || gm->GameState() != GameState::Playing) {
        return;
    }
    SetActive(panelGamePause, true);
    gm->PauseGame();
}

// Starts the countdown without resuming: the game stays paused until UpdateResumeCountdown reaches
// the end.
void UIManager::ActivateResumeGame() {
    // Only a paused run resumes: the countdown ends by putting the game back into play.
    const GameManager* gm = GameManager::instance();
    // The last condition keeps a second press or tap from starting the countdown over.
    if (!gm || gm->GameState() != GameState::Paused || isActiveTimeRemainingForResumeGame) {
        return;
    }
    // Hidden while the countdown runs; UpdateResumeCountdown brings the button back, ready for the
    // next pause.
    SetActive(btnResumeGame, false);
    timeForResumeGame = kResumeCountdownStart;
    isActiveTimeRemainingForResumeGame = true;
    if (textTimeToResumeGame) {
        // Put up at once, so the label doesn't open with the last digit of an earlier countdown.
        textTimeToResumeGame->text = "3";
        textTimeToResumeGame->gameObject().SetActive(true);
    }
}

void UIManager::UpdateResumeCountdown() {
    if (!isActiveTimeRemainingForResumeGame) {
        return;
    }
    // Uses unscaled time, because scaled time may stand still while the game is paused.
    timeForResumeGame -= Time::unscaledDeltaTime();
    // Ends at 1, not at 0, because the label shows the value rounded down: the digit 1 stands from
    // 1.99 to just above 1, and a 0 is never shown.
    if (timeForResumeGame <= 1.0f) {
        isActiveTimeRemainingForResumeGame = false;
        timeForResumeGame = 0;
        if (textTimeToResumeGame) {
            textTimeToResumeGame->gameObject().SetActive(false);
        }
        SetActive(btnResumeGame, true);
        SetActive(panelGamePause, false);
        // The state is read again because the run may have left Paused during the countdown, and
        // such a run must not be put back into play.
        if (GameManager* gm = GameManager::instance(); gm && gm->GameState() == GameState::Paused) {
            gm->ResumeGame();
        }
    } else if (timeForResumeGame < kResumeCountdownStart && textTimeToResumeGame) {
        // Rounded down, so 2.4 shows "2".
        textTimeToResumeGame->text =
            Culture::FormatInteger(static_cast<long long>(std::floor(timeForResumeGame)));
    }
}

void UIManager::Update() {
    if (Text* label = coinText.get()) {
        // Closes part of the gap each frame: a frame of 0.02 s covers 30 % of it. The clamp stops
        // a long frame, such as 0.1 s with its factor of 1.5, from overshooting the resting size.
        const float t = std::clamp(Time::deltaTime() * 15.0f, 0.0f, 1.0f);
        const Vector3 s = label->transform().localScale();
        label->transform().setLocalScale(s + (startCoinTextScale - s) * t);
    }
    UpdateResumeCountdown();
    // On other screens this class neither counts down nor asks for a refill; one that fell due
    // meanwhile is picked up on the first frame back on the main screen.
    if (_UIState == UIState::MainScreen) {
        UpdateRefillCountdown();
    }
    if (showFPS) {
        // Real frames: a paused game still draws them.
        UISystem::DebugLabel(FpsText(Time::unscaledDeltaTime()), 50);
    }
}

// ---- boosters -------------------------------------------------------------------------------

void UIManager::ShowSpeedBoosterText(float pTimeToEnd) {
    if (speedBoosterText) {
        speedBoosterText->gameObject().SetActive(true);
    }
    SetSpeedBoosterText(pTimeToEnd);
}

// Stores the time before writing it, so RefreshSpeedBoosterText can redraw the label later without
// being given the value again.
void UIManager::SetSpeedBoosterText(float pTimeToEnd) {
    speedBoosterTimeToEnd = pTimeToEnd;
    RefreshSpeedBoosterText();
}

void UIManager::RefreshSpeedBoosterText() {
    FillTemplate(speedBoosterText.get(), "{TimeToEnd}", Culture::FormatF1(speedBoosterTimeToEnd));
}

// Hides the label but keeps the stored time; the next start overwrites it.
void UIManager::HideSpeedBoosterText() {
    if (speedBoosterText) {
        speedBoosterText->gameObject().SetActive(false);
    }
}

// Works as the speed label does, with its own label and stored time, so both boosters can be on
// show at once.
void UIManager::ShowDefenderBoosterText(float pTimeToEnd) {
    if (defenderBoosterText) {
        defenderBoosterText->gameObject().SetActive(true);
    }
    SetDefenderBoosterText(pTimeToEnd);
}

void UIManager::SetDefenderBoosterText(float pTimeToEnd) {
    defenderBoosterTimeToEnd = pTimeToEnd;
    RefreshDefenderBoosterText();
}

void UIManager::RefreshDefenderBoosterText() {
    FillTemplate(defenderBoosterText.get(), "{TimeToEnd}",
                 Culture::FormatF1(defenderBoosterTimeToEnd));
}

void UIManager::HideDefenderBoosterText() {
    if (defenderBoosterText) {
        defenderBoosterText->gameObject().SetActive(false);
    }
}

// ---- settings -------------------------------------------------------------------------------

void UIManager::ActivateSettingPanel() {
    // Leaving MainScreen also halts the refill countdown while the settings are open.
    _UIState = UIState::Settings;
    if (Slider* fov = mainVirtualCameraFOVSlider.get()) {
        if (const VirtualCamera* camera = mainVirtualCamera.get()) {
            // Set without notifying, so opening the panel doesn't run the change handler and write
            // the value straight back. The field of view is read from the camera itself, the angle
            // below from the stored settings.
            fov->SetValueWithoutNotify(camera->fieldOfView);
        }
    }
    if (Slider* angle = mainVirtualCameraAngleSlider.get()) {
        if (const GameSettingsManager* settings = GameSettingsManager::instance()) {
            angle->SetValueWithoutNotify(settings->mainCameraAngle);
        }
    }
    // Reads the sliders, so it must follow the two updates above or the texts would show the old
    // values.
    RefreshCameraTexts();
    RefreshQualityOptions();
    RefreshMuteButton();
    SetActive(panelSettings, true);
}

void UIManager::DeactivateSettingPanel() {
    // Goes back to the main screen whatever was up before, and the refill countdown resumes with
    // the next Update.
    _UIState = UIState::MainScreen;
    SetActive(panelSettings, false);
}

void UIManager::RefreshCameraTexts() {
    const auto show = [](Text* label, const Slider* slider) {
        if (label && slider) {
            label->text = "(" + Culture::FormatF1(slider->getValue()) + ")";
        }
    };
    show(CameraFOVTextValue.get(), mainVirtualCameraFOVSlider.get());
    show(CameraAngleTextValue.get(), mainVirtualCameraAngleSlider.get());
}

// Carries the slider's value to the camera, the text beside it and the settings. Without a slider
// there is no value to carry and nothing changes.
void UIManager::ChangeFOVMainVirtualCamera() {
    const Slider* slider = mainVirtualCameraFOVSlider.get();
    if (!slider) {
        return;
    }
    if (VirtualCamera* camera = mainVirtualCamera.get()) {
        camera->fieldOfView = slider->getValue();
    }
    RefreshCameraTexts();
    if (GameSettingsManager* settings = GameSettingsManager::instance()) {
        settings->mainCameraFOV = slider->getValue();
    }
}

void UIManager::SetDefaultFOVMainVirtualCamera() {
    if (Slider* slider = mainVirtualCameraFOVSlider.get()) {
        // Moves the slider silently and then applies the change by hand below, so the handler's
        // work is done once and not twice.
        slider->SetValueWithoutNotify(kDefaultFOV);
    }
    ChangeFOVMainVirtualCamera();
}

void UIManager::ChangeAngleMainVirtualCamera() {
    const Slider* slider = mainVirtualCameraAngleSlider.get();
    if (!slider) {
        return;
    }
    if (VirtualCamera* camera = mainVirtualCamera.get()) {
        // What the panel calls an angle is applied as the camera's sideways follow offset, not as
        // a rotation.
        camera->followOffset.x = slider->getValue();
    }
    RefreshCameraTexts();
    if (GameSettingsManager* settings = GameSettingsManager::instance()) {
        settings->mainCameraAngle = slider->getValue();
    }
}

void UIManager::SetDefaultAngleMainVirtualCamera() {
    if (Slider* slider = mainVirtualCameraAngleSlider.get()) {
        // Same pattern as the field of view default: a silent move, then one explicit change.
        slider->SetValueWithoutNotify(kDefaultAngle);
    }
    ChangeAngleMainVirtualCamera();
}

void UIManager::RefreshQualityOptions() {
    Dropdown* quality = qualitySettingsDropdown.get();
    if (!quality) {
        return;
    }
    // The engine's levels, named in the player's language where the table has them.
    quality->options.clear();
    // The options keep the order of the engine's levels, because the chosen option's index is used
    // directly as the quality level. Sorting or skipping names here would select the wrong level.
    for (const std::string& name : QualitySettings::names()) {
        const std::string key = "Key_Quality_" + name;
        quality->options.push_back(Localization::HasEntry("Screens", key)
                                       ? Localization::GetLocalizedString("Screens", key)
                                       : name);
    }
    // Silent, so rebuilding the list doesn't count as the player choosing a level.
    quality->SetValueWithoutNotify(QualitySettings::GetQualityLevel());
}

void UIManager::ChangeQualitySettingsDropdown() {
    if (const Dropdown* quality = qualitySettingsDropdown.get()) {
        QualitySettings::SetQualityLevel(quality->getValue(), true);
    }
}

void UIManager::RefreshMuteButton() {
    const GameSettingsManager* settings = GameSettingsManager::instance();
    if (!settings || !buttonMuteSound) {
        return;
    }
    if (auto* button = buttonMuteSound->GetComponent<ButtonUIController>()) {
        // The button's on state stands for sound being on, hence the negation.
        button->SetButtonState(!settings->isSoundMute);
    }
}

void UIManager::ChangeSettingMuteSound() {
    if (GameSettingsManager* settings = GameSettingsManager::instance()) {
        // Flipped first, because both the button and the audio volume are then brought into line
        // with the stored setting.
        settings->isSoundMute = !settings->isSoundMute;
    }
    RefreshMuteButton();
    if (AudioManager* audio = AudioManager::instance()) {
        audio->SetSoundVolumeBySettings();
    }
}

void UIManager::ActivateLanguagePanel() {
    SetActive(panelLanguage, true);
}

void UIManager::DeactivateLanguagePanel() {
    SetActive(panelLanguage, false);
}

void UIManager::ChangeLanguageToEnglish() {
    // Must match the locale's display name exactly as Localization holds it; otherwise
    // ChangeLanguageByID finds nothing and the language stays.
    ChangeLanguageByID("English (en)");
}

void UIManager::ChangeLanguageToRussian() {
    ChangeLanguageByID("Russian (ru)");
}

// An unknown name changes nothing, neither the language on screen nor the stored setting.
void UIManager::ChangeLanguageByID(const std::string& pIDLanguage) {
    const Locale* locale = Localization::FindLocaleByDisplayName(pIDLanguage);
    if (!locale) {
        return;
    }
    Localization::SetSelectedLocale(*locale);
    if (GameSettingsManager* settings = GameSettingsManager::instance()) {
        // The display name is stored, not a locale code, so whatever reads it back has to look it
        // up by display name too.
        settings->languageID = pIDLanguage;
    }
    // The options are plain strings written in the old language, so the list has to be built
    // again.
    RefreshQualityOptions();
}

// ---- hero carousel --------------------------------------------------------------------------

void UIManager::ActivateCharacterSelectUI() {
    _UIState = UIState::CharacterSelect;
    SetActive(characterSelectUI, true);
    SetActive(mainCanvas, false);
    // Remembers just the parts that are on now, so that DeactivateCharacterSelectUI doesn't switch
    // on something that was hidden before the carousel opened.
    shownBeforeCharacterSelect_.clear();
    for (const Ref<GameObject>& part : hiddenUnderCharacterSelect) {
        if (part && part->activeSelf()) {
            shownBeforeCharacterSelect_.push_back(part);
            part->SetActive(false);
        }
    }
}

// Looks for the next hero, after the current one and round the end of the list, who can be played
// now. Returns -1 when there is none or a manager is missing.
int UIManager::NextCharacterIndexWithGamesLeft() const {
    const CharacterManager* cm = CharacterManager::instance();
    GameManager* gm = GameManager::instance();
    if (!cm || !gm) {
        return -1;
    }
    const int count = static_cast<int>(cm->characters.size());
    for (int k = 1; k < count; ++k) {
        // With 5 heroes and index 3 the order is 4, 0, 1, 2; the current hero is never tried. A
        // negative current index counts as 0, which keeps the remainder within the list.
        const int i = (std::max(cm->CurrentCharacterIndex, 0) + k) % count;
        const CharacterParameters* p =
            CharacterManager::ParametersOf(cm->characters[static_cast<size_t>(i)]);
        // Passes over entries without parameters, heroes still to come, and those that are neither
        // free nor unlocked.
        if (!p || p->isComingSoon || (!p->isFree && !gm->isCharacterUnlockedByID(p->characterID))) {
            continue;
        }
        if (gm->GetGamesLeftByCharacterID(p->characterID) > 0) {
            return i;
        }
    }
    return -1;
}

// The carousel may be sought while its screen is still off, so the search includes inactive
// objects. It is pointed at the hero before the screen opens; with no hero to offer, the screen
// opens as it stands.
void UIManager::ActivateCharacterSelectUIWithGamesLeft() {
    const int index = NextCharacterIndexWithGamesLeft();
    CharacterScrollerController* carousel =
        characterSelectUI
            ? characterSelectUI->GetComponentInChildren<CharacterScrollerController>(true)
            : nullptr;
    if (carousel && index >= 0) {
        carousel->OpenOnCharacter(index);
    }
    ActivateCharacterSelectUI();
}

void UIManager::DeactivateCharacterSelectUI() {
    // Set before the CheckAvailability at the end, in line with the screen that is coming back.
    _UIState = UIState::MainScreen;
    ScoreManager* sm = Scores();
    if (sm) {
        // The coins are read again, since the total may have changed while the main canvas was
        // hidden.
        RefreshCoinText(sm->coins);
        sm->RefreshScore();
    }
    SetActive(mainCanvas, true);
    // Brings back the parts that ActivateCharacterSelectUI switched off, passing over references
    // that are now empty.
    for (const Ref<GameObject>& part : shownBeforeCharacterSelect_) {
        if (part) {
            part->SetActive(true);
        }
    }
    shownBeforeCharacterSelect_.clear();
    SetActive(characterSelectUI, false);
    // The player may have picked another hero, so the games left, the hints and the hero's own
    // state are worked out again.
    CheckAvailability();
}

// ---- other panels ---------------------------------------------------------------------------

void UIManager::ShowRewardVideoForCoin() {
    GameManager* gm = GameManager::instance();
    PrimaryAdsManager* primary = gm ? gm->primaryAdsManager.get() : nullptr;
    FallbackAdsManager* fallback = gm ? gm->fallbackAdsManager.get() : nullptr;
    // The primary manager goes first when it reports a video; otherwise the request goes to the
    // fallback without asking it.
    if (primary && primary->isRewardedVideoLoading()) {
        primary->ShowRewardedAdAfterGameCoinX2();
    } else if (fallback) {
        fallback->ShowRewardedAdsAfterGameCoinX2();
    }
    // Closed whether or not an advertisement was shown, so the offer can be taken up once per
    // game-over screen.
    SetActive(panelRewardForWatch, false);
}

void UIManager::ShowScreenshotSharePanel() {
    // Opened before the share starts: the answer closes the panel through OnShareAnswered, and one
    // that came at once would otherwise be followed by a panel nobody closes.
    SetActive(panelScreenshotShare, true);
    if (ShareManager* share = ShareManager::instance()) {
        share->ShareScreenshot();
    }
}

void UIManager::HideScreenshotSharePanel() {
    SetActive(panelScreenshotShare, false);
}

// The string argument is ignored; a message of its own reaches the popup through its ShowMessage
// instead.
void UIManager::ShowPopupMessageInGame(const std::string&) {
    SetActive(popupMessageInGame, true);
}

// Switching the popup off also makes its controller drop any message it carried, so the next
// opening shows its own text.
void UIManager::HidePopupMessageInGame() {
    SetActive(popupMessageInGame, false);
}

// Changes the panel alone, not _UIState, so the training can appear over a run without disturbing
// what depends on the screen.
void UIManager::ActivateTrainingPanel() {
    SetActive(panelTraining, true);
}

void UIManager::DeactivateTrainingPanel() {
    SetActive(panelTraining, false);
}

void UIManager::ActivateHowToPlayPanel() {
    SetActive(panelHowToPlay, true);
}

void UIManager::DeactivateHowToPlayPanel() {
    SetActive(panelHowToPlay, false);
}

void UIManager::SetDebugText(const std::string& pDebugText) {
    if (textDebugText) {
        textDebugText->text = pDebugText;
    }
}

}  // namespace vm
