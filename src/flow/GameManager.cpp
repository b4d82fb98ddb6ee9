/*
 * Runs the game from start-up to the end of each run and keeps the player's lasting record in
 * _generalGameData. Start registers one manager, which loads the record, hands its totals to the
 * score manager and selects the saved hero. SetGameState then announces each change between
 * preparing, playing, pausing and ending, and a knock-down event starts the routine that closes a
 * run. While a game is on, the totals live in the score manager, so they are copied back into the
 * record before it is saved. Each hero also has an allowance of games, which finished runs use up
 * and elapsed time refills.
 */
#include "flow/GameManager.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "actors/GrandMaController.h"
#include "actors/PlayerController.h"
#include "capture/PhotoCapture.h"
#include "core/Saturating.h"
#include "flow/DifficultyController.h"
#include "flow/GameSettingsManager.h"
#include "flow/SaveDataSerial.h"
#include "level/LevelGenerator.h"
#include "platform/clock.h"
#include "platform/localization.h"
#include "platform/random.h"
#include "platform/ui.h"
#include "scoring/CharacterManager.h"
#include "scoring/ScoreManager.h"
#include "services/AudioManager.h"
#include "services/FallbackAdsManager.h"
#include "services/PrimaryAdsManager.h"

namespace vm {

// Set in Start rather than Awake, so until then no manager counts as registered.
Ref<GameManager> GameManager::instance_;
// Counts the runs recorded since registration. Unlike gameCountAfterAds_, it is not set back when
// an ad falls due.
int GameManager::gameCount_ = 0;

VM_REFLECT(GameManager) {
    b.Field("ScreenshotCamera", &Self::ScreenshotCamera);
    b.Field("panelLoading", &Self::panelLoading);
    b.Field("showAds", &Self::showAds);
    b.State("whatchedRewardedAdInLastGame", &Self::whatchedRewardedAdInLastGame);
    b.Field("_generalGameData", &Self::_generalGameData);
    b.State("startGamePosition", &Self::startGamePosition);
    b.Field("UseLimitCharacterGames", &Self::UseLimitCharacterGames);
    b.State("scoreManager", &Self::scoreManager);
    b.State("levelGenerator", &Self::levelGenerator);
    b.State("primaryAdsManager", &Self::primaryAdsManager);
    b.State("fallbackAdsManager", &Self::fallbackAdsManager);
    // The registered name need not match the member: here it lacks the trailing underscore, and
    // GameCount below maps to gameCountValue. Renaming a member leaves these strings as they are.
    b.State("gameCountAfterAds", &Self::gameCountAfterAds_);
    b.State("_gameState", &Self::_gameState);
    b.State("characterManager", &Self::characterManager);
    b.State("gameSettingsManager", &Self::gameSettingsManager);
    b.State("playerController", &Self::playerController);
    b.State("grandMaController", &Self::grandMaController);
    b.Operation("StartGame", &Self::StartGame);
    b.Operation("StartIntro", &Self::StartIntro);
    b.Operation("CompleteTraining", &Self::CompleteTraining);
    b.Operation("PauseGame", &Self::PauseGame);
    b.Operation("ResumeGame", &Self::ResumeGame);
    b.Operation("GameOver", &Self::GameOver);
    b.Operation("SetGameOver", &Self::SetGameOver);
    b.Operation("PrepareGame", &Self::PrepareGame);
    b.Operation("RefreshLocalizedUI", &Self::RefreshLocalizedUI);
    b.Operation("SaveGameData", &Self::SaveGameData);
    b.Operation("SetTotalGameDataAndSave", &Self::SetTotalGameDataAndSave);
    b.Operation("AddRewardDataFromInstallGame", &Self::AddRewardDataFromInstallGame);
    b.Operation("AddCharactersFeaturesToListByCharacterID",
                &Self::AddCharactersFeaturesToListByCharacterID);
    b.Operation("ProcessAddingGamesToCharacters", &Self::ProcessAddingGamesToCharacters);
    b.Operation("AddUnlockedCharacterBySeqNumber_", &Self::AddUnlockedCharacterBySeqNumber_);
    b.Operation("AddUnlockedCharacterByID", &Self::AddUnlockedCharacterByID);
    b.Operation("GetGamesLeftByCharacterID", &Self::GetGamesLeftByCharacterID);
    b.Operation("GetMaximumGamesByCharacterID", &Self::GetMaximumGamesByCharacterID);
    b.Operation("GetCharacterFeaturesToPlayByCharacterID",
                &Self::GetCharacterFeaturesToPlayByCharacterID);
    b.Operation("GetCurrentTimeInSecond", &Self::GetCurrentTimeInSecond);
    b.Operation("isCharacterUnlockedBySeqNumber_", &Self::isCharacterUnlockedBySeqNumber_);
    b.Operation("isCharacterUnlockedByID", &Self::isCharacterUnlockedByID);
    b.Operation("GetCountUnlockedCharacters", &Self::GetCountUnlockedCharacters);
    b.Operation("GetCountUnlockedCharactersOnLocation",
                &Self::GetCountUnlockedCharactersOnLocation);
    b.Property("GameState", &Self::GameState);
    b.Property("GameCount", &Self::gameCountValue);
    b.Property("isLoadingPanelShown", &Self::isLoadingPanelShown);
}

namespace {

// Uses the static instance, not the characterManager member, because LoadGameData needs the
// catalogue before InitializeManager has assigned that member. The result may be null, so callers
// test it.
CharacterManager* Catalogue() {
    return CharacterManager::instance();
}

// Null stands for both a missing catalogue and a failed lookup; callers treat the two alike, as a
// hero without parameters.
CharacterParameters* ParametersFor(const std::string& id) {
    CharacterManager* cm = Catalogue();
    return cm ? cm->GetCharacterParametersByCharacterID(id) : nullptr;
}

template <class T>
void SetActive(const Ref<T>& object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

}  // namespace

// ---- start-up -------------------------------------------------------------------------------

void GameManager::Awake() {
    EnableLoadingPanel();
}

void GameManager::Start() {
    // The return matters as much as the Destroy: without it a duplicate would take over instance_,
    // clear the counters and load the record a second time.
    if (GameManager* existing = instance(); existing && existing != this) {
        gameObject().scene().Destroy(&gameObject());
        return;
    }
    instance_ = this;
    gameObject().dontDestroyOnLoad = true;
    // A new registration is a new application run: nothing has been played yet.
    gameCount_ = 0;
    gameCountAfterAds_ = 0;
    InitializeManager();
}

void GameManager::OnDestroy() {
    // A duplicate that is being destroyed must not clear the registration of the manager that
    // stays.
    if (instance_ == this) {
        instance_.reset();
    }
}

void GameManager::OnEnable() {
    RunEvents::GrandmaKnockedDown.Subscribe(this, [this] {
        // Only the registered manager ends runs; a duplicate is on its way out.
        if (instance_ == this) {
            GameOver();
        }
    });
}

void GameManager::OnDisable() {
    // Uses the same key as OnEnable. The subscribed lambda captures this, so it must be gone
    // before the object is.
    RunEvents::GrandmaKnockedDown.Unsubscribe(this);
}

void GameManager::EnableLoadingPanel() {
    SetActive(panelLoading, true);
}

// Both loading routines end here. The first to arrive does the work and sets loadingPanelGone_, so
// the second returns at once. With no panel assigned, the labels are still refreshed that one
// time.
void GameManager::DisableLoadingPanel() {
    // The fallback fires 5 s after start-up whatever happened since; by then a run may be under
    // way, and refreshing the labels would hide a combo on screen.
    if (loadingPanelGone_ || (panelLoading && !panelLoading->activeSelf())) {
        loadingPanelGone_ = true;
        return;
    }
    loadingPanelGone_ = true;
    // Refreshed before the panel goes, so the texts are already in the right language when they
    // come into view.
    RefreshLocalizedUI();
    SetActive(panelLoading, false);
}

bool GameManager::isLoadingPanelShown() const {
    return panelLoading && panelLoading->activeSelf();
}

// The order matters: the components are found first because the loaded totals go into
// scoreManager, and the record is loaded before anything reads the totals, the selected hero or
// the number of games played.
void GameManager::InitializeManager() {
    Time::setTargetFrameRate(60);
    Scene& scene = gameObject().scene();
    playerController = scene.FindObjectOfType<PlayerController>();
    grandMaController = scene.FindObjectOfType<GrandMaController>();
    scoreManager = GetComponent<ScoreManager>();
    levelGenerator = GetComponent<LevelGenerator>();
    gameSettingsManager = GetComponent<GameSettingsManager>();

    LoadGameData();
    GetDataFromTotalGameData();

    if (grandMaController) {
        startGamePosition = grandMaController->startPosition();
    }

    characterManager = scene.FindObjectOfType<CharacterManager>();
    // If the scene search finds nothing, this falls back to the same instance the catalogue
    // helpers use.
    if (!characterManager) {
        characterManager = Catalogue();
    }
    if (characterManager) {
        // By now CheckUnlockedCharactersID has tried to fill a missing id from the saved sequence
        // number; if there is still none, an empty id is passed.
        characterManager->SetCurrentCharacterByID(
            _generalGameData.SelectedCharacterID.value_or(""));
    }

    primaryAdsManager = GetComponent<PrimaryAdsManager>();
    fallbackAdsManager = GetComponent<FallbackAdsManager>();

    // The two routines race: the first hides the panel when the settings are ready, the second
    // when its time is up, whichever comes sooner.
    StartRoutine(OnFullSceneLoading());
    StartRoutine(EmergencyOnFullSceneLoading(kLoadingFallbackSeconds));

    // The event goes out on each start, carrying true or false. The count rises only in
    // RecordRunAndSave, so runs that were abandoned do not bring the limit closer.
    RunEvents::HowToPlayOffered.Invoke(_generalGameData.CountPlayedGamesFromInstallGame <
                                       kHowToPlayUntilGames);
}

// Without a GameSettingsManager this stays false, and then only the timed fallback takes the
// loading panel away.
bool GameManager::AllSettingsReady() const {
    const GameSettingsManager* settings = gameSettingsManager.get();
    return settings && settings->isManagerReady && !settings->isStartedLocalisationProcess &&
           Localization::InitializationOperation().isDone();
}

Routine GameManager::OnFullSceneLoading() {
    while (!AllSettingsReady()) {
        co_await NextFrame{};
    }
    DisableLoadingPanel();
}

Routine GameManager::EmergencyOnFullSceneLoading(float delay) {
    // A language that never becomes available must not keep the player on the loading screen.
    co_await WaitSeconds{delay};
    DisableLoadingPanel();
}

void GameManager::RefreshLocalizedUI() {
    ScoreManager* sm = scoreManager.get();
    if (!sm) {
        return;
    }
    // The combo word lives on a hidden label; wake it so its text follows the language.
    Text* combo = sm->comboText.get();
    if (combo) {
        combo->gameObject().SetActive(true);
    }
    if (Text* word = sm->comboTextLocalized.get()) {
        if (auto* localized = word->GetComponent<LocalizeStringEvent>()) {
            localized->RefreshString();
        }
    }
    // The label ends up hidden even if it was showing before the call, so call this only when no
    // combo is on screen.
    if (combo) {
        combo->gameObject().SetActive(false);
    }
}

// ---- the state machine ----------------------------------------------------------------------

void GameManager::SetGameState(vm::GameState state) {
    // Setting the current state again announces nothing, so listeners hear only real changes.
    if (state == _gameState) {
        return;
    }
    // The enum is written vm::GameState because the class has a member named GameState that hides
    // it.
    const vm::GameState old = _gameState;
    // Stored before the announcement, so a listener that asks the manager for its state gets the
    // new one.
    _gameState = state;
    GameStateChanged.Invoke(state, old);
}

// Refuses to start when the hero has no games left or has no entry, and leaves the state as it
// was. The game is only checked for here; ReduseCharacterGames takes it when the run ends.
void GameManager::StartGame() {
    const std::string id = characterManager ? characterManager->CurrentCharacterID : std::string();
    if (GetGamesLeftByCharacterID(id) <= 0) {
        return;
    }
    SetGameState(vm::GameState::Playing);
    RefreshLocalizedUI();
    if (scoreManager) {
        scoreManager->PrepareScoreOnStartGame();
    }
    if (playerController) {
        playerController->StartGame();
    }
    // On the first run the state goes to Playing and then straight to Paused, and stays there
    // until CompleteTraining resumes it. The flag changes in memory only and reaches the file with
    // the next save.
    if (!_generalGameData.NotNeedTraining) {
        _generalGameData.NotNeedTraining = true;
        RunEvents::TrainingShown.Invoke(true);
        PauseGame();
    }
}

void GameManager::StartIntro() {
    SetGameState(vm::GameState::Intro);
}

void GameManager::CompleteTraining() {
    RunEvents::TrainingShown.Invoke(false);
    ResumeGame();
}

// Silences the global volume without touching the sound settings, which is why ResumeGame can
// restore the level from them.
void GameManager::PauseGame() {
    SetGameState(vm::GameState::Paused);
    AudioManager::SetGlobalVolume(0.0f);
    Time::setTimeScale(0.0f);
}

// Does not look at the previous state: whatever it was, it becomes Playing. Call it only to leave
// a pause.
void GameManager::ResumeGame() {
    SetGameState(vm::GameState::Playing);
    if (AudioManager* audio = AudioManager::instance()) {
        audio->SetSoundVolumeBySettings();
    }
    Time::setTimeScale(1.0f);
}

// Returns before the run is over for the player, since the routine still has its delay ahead of
// it.
void GameManager::GameOver() {
    StartRoutine(EndOfRun());
}

// A run's end, start to finish. What a player sees: the hero stops, the game-over screen opens
// 1.5 s of game time later; the record reaches the file before that pause.
Routine GameManager::EndOfRun() {
    if (playerController) {
        playerController->StopGame();
    }
    // Called before SetGameState, so it comes ahead of anything that listeners do on PreGameOver.
    if (ScreenshotCamera) {
        if (auto* capture = ScreenshotCamera->GetComponent<PhotoCapture>()) {
            capture->MakeScrenshot();
        }
    }
    // A second knock within the same end saves again, but its screen is already on its way.
    const bool firstEnd = _gameState != vm::GameState::PreGameOver;
    // firstEnd has to be read before this line, which sets the very value it tests. On a second
    // knock the state is unchanged and nothing is announced.
    SetGameState(vm::GameState::PreGameOver);
    RecordRunAndSave();
    if (!firstEnd) {
        co_return;
    }
    co_await WaitSeconds{kGameOverDelaySeconds};
    // The screen's cue goes out before SetGameOver sends the results through RunEnded.
    RunEvents::GameOverScreenDue.Invoke();
    SetGameOver();
}

// The score manager closes the run first, so that SetTotalGameData copies whatever that changed.
// The save comes after the totals, the sums and the reduced allowance, so one write holds them
// all.
void GameManager::RecordRunAndSave() {
    if (scoreManager) {
        scoreManager->SaveGameResultScore();
    }
    _generalGameData.CountPlayedGamesFromInstallGame =
        SaturatingAdd(_generalGameData.CountPlayedGamesFromInstallGame, 1);
    SetTotalGameData();
    AddDataFromInstallGame();
    ReduseCharacterGames();
    SaveGameData();
    // These two counters are not part of _generalGameData, so the save above does not carry them.
    gameCount_ += 1;
    gameCountAfterAds_ += 1;
}

void GameManager::SetGameOver() {
    // This can also be called as an operation, apart from EndOfRun; the check keeps RunEnded from
    // going out again while the state is already GameOver.
    if (_gameState == vm::GameState::GameOver) {
        return;
    }
    SetGameState(vm::GameState::GameOver);
    RunEvents::RunEnded.Invoke(ResultOfRun());
}

// Parts whose manager is missing keep the defaults of RunResult.
RunResult GameManager::ResultOfRun() const {
    RunResult result;
    if (const ScoreManager* sm = scoreManager.get()) {
        result.distance = sm->distance;
        result.score = sm->scorePerGame;
        result.coins = sm->coinsPerGame;
    }
    if (const DifficultyController* difficulty = DifficultyController::instance()) {
        result.secondsPlayed = difficulty->secondsPassed;
    }
    if (const CharacterManager* cm = characterManager.get()) {
        result.heroID = cm->CurrentCharacterID;
        result.locationName = cm->CurrentLocationName;
    }
    // At the end of a run the allowance has already been reduced, so a hero who began with 5 games
    // is reported with 4.
    result.gamesLeft = GetGamesLeftByCharacterID(result.heroID);
    return result;
}

void GameManager::PrepareGame() {
    SetGameState(vm::GameState::Prepare);
    // The interface's counters follow through the scores' reset announcement.
    if (scoreManager) {
        scoreManager->ResetGameScore();
    }
    if (grandMaController) {
        grandMaController->PrepareGrandMa();
    }
    if (playerController) {
        playerController->PreparePlayer();
    }
    if (levelGenerator) {
        levelGenerator->ResetLevel();
    }
    // The time played is cleared here and not at the end of the run, because the record and
    // ResultOfRun still need it then. A factor of 1 is what zero seconds give: 0 / 60 * multiplier
    // + 1.
    if (DifficultyController* difficulty = DifficultyController::instance()) {
        difficulty->difficultyByTime = 1.0f;
        difficulty->secondsPassed = 0.0f;
        difficulty->secondsPassedForDifficulty = 0.0f;
    }

    // A rewarded ad in the last game skips this block altogether. Once the threshold is reached
    // the count restarts at 0, whether or not either manager could show an ad.
    if (showAds && !whatchedRewardedAdInLastGame) {
        const int threshold = Random::Range(3, 4);
        if (gameCountAfterAds_ >= threshold) {
            // The primary manager is used only if it reports a loaded ad; otherwise the fallback
            // is asked without such a check.
            if (primaryAdsManager && primaryAdsManager->isInterstitialAdLoaded()) {
                primaryAdsManager->ShowInterstitialAd();
            } else if (fallbackAdsManager) {
                fallbackAdsManager->ShowInterstitialAds();
            }
            gameCountAfterAds_ = 0;
        }
    }
    // A game with a rewarded ad does not count toward the next interstitial: a count of 3 goes
    // back to 2. The flag is cleared only afterwards, since both blocks read it.
    if (whatchedRewardedAdInLastGame && gameCountAfterAds_ > 0) {
        gameCountAfterAds_ -= 1;
    }
    whatchedRewardedAdInLastGame = false;
}

// ---- the record -----------------------------------------------------------------------------

void GameManager::LoadGameData() {
    auto* serial = GetComponent<SaveDataSerial>();
    if (serial && serial->LoadGeneralGameData(_generalGameData)) {
        // Against the file's own caps: a cap the catalogue lowers since does not take games.
        MakeLoadedRecordSane(_generalGameData, GetCurrentTimeInSecond());
    }
    // The steps build on each other: the list of unlocked ids decides which entries are created,
    // and the refill then works with the caps and periods just taken from the catalogue.
    CheckUnlockedCharactersID();
    PrepareCharacterFeatures();
    // Nothing is saved here. If the game closes before the next save, the file still holds the old
    // refill start, and the same games are worked out again on the next load.
    ProcessAddingGamesToCharacters(false);
}

void GameManager::SaveGameData() {
    if (auto* serial = GetComponent<SaveDataSerial>()) {
        serial->SaveGeneralGameData(_generalGameData);
    }
}

// The counterpart of SetTotalGameData. It must run before that is first called, or the score
// manager's initial values would overwrite the loaded totals.
void GameManager::GetDataFromTotalGameData() {
    if (ScoreManager* sm = scoreManager.get()) {
        sm->bestDistance = _generalGameData.TotalBestDistance;
        sm->coins = _generalGameData.TotalCoins;
        sm->score = _generalGameData.TotalScore;
        // The label may have been drawn before the totals arrived.
        sm->RefreshScore();
    }
}

// Overwrites the totals rather than adding to them, so repeated calls do no harm. Without a score
// manager the record keeps what it had.
void GameManager::SetTotalGameData() {
    if (ScoreManager* sm = scoreManager.get()) {
        _generalGameData.TotalBestDistance = sm->bestDistance;
        _generalGameData.TotalScore = sm->score;
        _generalGameData.TotalCoins = sm->coins;
    }
}

void GameManager::SetTotalGameDataAndSave() {
    SetTotalGameData();
    SaveGameData();
}

void GameManager::AddDataFromInstallGame() {
    if (ScoreManager* sm = scoreManager.get()) {
        GeneralGameData& d = _generalGameData;
        // These are sums over all runs, to which each call adds the current run's figures. That
        // has to happen before PrepareGame resets the run.
        d.CoinsFromInstallGame = SaturatingAdd(d.CoinsFromInstallGame, sm->coinsPerGame);
        d.ScoreFromInstallGame = SaturatingAdd(d.ScoreFromInstallGame, sm->scorePerGame);
    }
    if (DifficultyController* difficulty = DifficultyController::instance()) {
        // Held below infinity, which a load would read as 0.
        float& seconds = _generalGameData.TimeInSecondsOnLevelFromInstallGame;
        seconds = std::min(seconds + difficulty->secondsPassed, std::numeric_limits<float>::max());
    }
}

// Changes the record in memory only; a later save has to write it.
void GameManager::AddRewardDataFromInstallGame() {
    if (ScoreManager* sm = scoreManager.get()) {
        _generalGameData.RewardCoinsFromInstallGame =
            SaturatingAdd(_generalGameData.RewardCoinsFromInstallGame, sm->coinsRewardPerGame);
    }
}

// ---- play allowance and unlocks -------------------------------------------------------------

void GameManager::CheckUnlockedCharactersID() {
    CharacterManager* cm = Catalogue();
    GeneralGameData& d = _generalGameData;
    // Translates saved sequence numbers into ids only while the id list is empty, so ids already
    // there are never doubled.
    if (d.UnlockedCharactersID.empty() && d.UnlockedCharactersSeqNumbers && cm) {
        for (int32_t number : *d.UnlockedCharactersSeqNumbers) {
            // A number the catalogue no longer knows names no hero; keep it out of the list.
            std::string id = cm->GetIDCharacterBySequenceNumber(number);
            if (!id.empty()) {
                d.UnlockedCharactersID.emplace_back(std::move(id));
            }
        }
    }
    if ((!d.SelectedCharacterID || d.SelectedCharacterID->empty()) && cm) {
        d.SelectedCharacterID = cm->GetIDCharacterBySequenceNumber(d.SelectedCharacterSeqNumber);
    }
}

// Gives an entry to each unlocked or free hero the catalogue knows, then updates the caps and
// periods of all entries.
void GameManager::PrepareCharacterFeatures() {
    // The heroes that have an entry, by id: a save may hold hundreds of thousands of entries,
    // and a search of the list per unlocked hero would make start-up quadratic. Copies, since
    // appending moves the entries.
    std::unordered_set<std::string> known;
    for (const CharacterFeaturesToPlay& entry : _generalGameData.CharacterFeaturesList) {
        if (entry.CharacterID) {
            known.insert(*entry.CharacterID);
        }
    }
    // Adding the id to known at once keeps a hero who is both unlocked and free, or listed twice,
    // to a single entry. A hero unknown to the catalogue gets none.
    auto add = [&](const std::string& id) {
        if (!known.contains(id) && AppendFullEntry(id)) {
            known.insert(id);
        }
    };
    for (const auto& id : _generalGameData.UnlockedCharactersID) {
        if (id) {
            add(*id);
        }
    }
    // Free heroes get an allowance without being unlocked: their ids are not added to
    // UnlockedCharactersID.
    if (CharacterManager* cm = Catalogue()) {
        for (const CharacterElement& e : cm->characters) {
            if (CharacterParameters* p = CharacterManager::ParametersOf(e); p && p->isFree) {
                add(p->characterID);
            }
        }
    }
    // Catalogue changes reach old saves; heroes the catalogue does not know keep their entry.
    for (CharacterFeaturesToPlay& entry : _generalGameData.CharacterFeaturesList) {
        if (CharacterParameters* p =
                entry.CharacterID ? ParametersFor(*entry.CharacterID) : nullptr) {
            // GamesLeft is left alone. If the cap drops from 5 to 3, a hero with 5 games keeps
            // them, and refilling resumes only once fewer than 3 are left.
            entry.MaximumGames = p->MaximumGames;
            entry.MinutesToAddGame = p->MinutesToAddGame;
        }
    }
}

// An existing entry is left untouched, so calling this again does not hand back used games.
void GameManager::AddCharactersFeaturesToListByCharacterID(const std::string& pIDCharacter) {
    if (!GetCharacterFeaturesToPlayByCharacterID(pIDCharacter)) {
        AppendFullEntry(pIDCharacter);
    }
}

// Does not look for an existing entry; callers must do that first. Appending may move the list, so
// pointers from GetCharacterFeaturesToPlayByCharacterID must not be kept across this call.
bool GameManager::AppendFullEntry(const std::string& pIDCharacter) {
    const CharacterParameters* p = ParametersFor(pIDCharacter);
    if (!p) {
        return false;
    }
    CharacterFeaturesToPlay entry;
    entry.CharacterID = pIDCharacter;
    entry.GamesLeft = entry.MaximumGames = p->MaximumGames;
    entry.MinutesToAddGame = p->MinutesToAddGame;
    // Must not be 0, which RefillEntry reads as a clock that never started.
    entry.TimePlayToAddGame = GetCurrentTimeInSecond();
    entry.TimeLastGame = 0;
    _generalGameData.CharacterFeaturesList.push_back(std::move(entry));
    return true;
}

// Returns a pointer into the list itself, so callers change the record through it. Entries without
// an id are passed over, and null means the hero has no entry.
CharacterFeaturesToPlay* GameManager::GetCharacterFeaturesToPlayByCharacterID(
    const std::string& pIDCharacter) {
    for (CharacterFeaturesToPlay& entry : _generalGameData.CharacterFeaturesList) {
        if (entry.CharacterID && *entry.CharacterID == pIDCharacter) {
            return &entry;
        }
    }
    return nullptr;
}

int GameManager::GetGamesLeftByCharacterID(const std::string& pIDCharacter) const {
    auto* entry =
        const_cast<GameManager*>(this)->GetCharacterFeaturesToPlayByCharacterID(pIDCharacter);
    // Having no entry counts as having no games, which is what makes StartGame refuse such a hero.
    return entry ? entry->GamesLeft : 0;
}

int GameManager::GetMaximumGamesByCharacterID(const std::string& pIDCharacter) const {
    auto* entry =
        const_cast<GameManager*>(this)->GetCharacterFeaturesToPlayByCharacterID(pIDCharacter);
    return entry ? entry->MaximumGames : 0;
}

void GameManager::ReduseCharacterGames() {
    const std::string id = characterManager ? characterManager->CurrentCharacterID : std::string();
    CharacterFeaturesToPlay* entry = GetCharacterFeaturesToPlayByCharacterID(id);
    if (!entry) {
        return;
    }
    const CharacterParameters* p = ParametersFor(id);
    // The catalogue's cap takes precedence; the entry's own serves for heroes the catalogue does
    // not know.
    const int maximum = p ? p->MaximumGames : entry->MaximumGames;
    const int64_t now = GetCurrentTimeInSecond();
    // The refill clock starts when the first game is taken from a full allowance.
    if (entry->GamesLeft == maximum) {
        // With a cap of 5, the run that takes 5 down to 4 starts the clock. The next one, from 4
        // to 3, leaves it running, so time already waited is not lost.
        entry->TimePlayToAddGame = now;
    }
    entry->TimeLastGame = now;
    if (entry->GamesLeft > 0) {
        entry->GamesLeft -= 1;
    }
}

// Returns the number of games added and sets changed only when there are some. It never resets
// changed, so one flag can serve a whole list. For example, with a cap of 5, 1 game left, a
// 30-minute period and 100 minutes elapsed, 3 games are added, and the refill start moves on 90
// minutes, leaving 10 toward the next.
int GameManager::RefillEntry(CharacterFeaturesToPlay& entry, int64_t now, bool& changed) {
    // A full allowance gathers no credit: the clock stands still here and is set anew when the
    // next game is taken.
    if (entry.GamesLeft >= entry.MaximumGames) {
        return 0;
    }
    if (entry.TimePlayToAddGame == 0) {
        // The clock never started: start it, and an empty allowance starts full.
        entry.TimePlayToAddGame = now;
        if (entry.GamesLeft <= 0) {
            entry.GamesLeft = entry.MaximumGames;
        }
        return 0;
    }
    // A refill start later than now (a clock set back, while the game ran or while it was
    // closed) would put the next game more than one period away: it starts over from now, as
    // the load does. The entry changes, but nothing was added, so this alone saves nothing.
    if (entry.TimePlayToAddGame > now) {
        entry.TimePlayToAddGame = now;
        return 0;
    }
    // Tick values come from the file and may be anything; the difference is taken without
    // overflow.
    int64_t elapsed = 0;
    // Later starts have already returned, so an overflow here means a start far below zero. The
    // builtin then leaves a wrapped value, which is replaced by the largest int64.
    if (__builtin_sub_overflow(now, entry.TimePlayToAddGame, &elapsed)) {
        elapsed = now > entry.TimePlayToAddGame ? std::numeric_limits<int64_t>::max()
                                                : std::numeric_limits<int64_t>::min();
    }
    // A period of zero or less means no refills, and this check also protects the division below.
    if (elapsed <= 0 || entry.MinutesToAddGame <= 0) {
        return 0;
    }
    const int64_t minutes = elapsed / Clock::TicksPerMinute;
    // Widened before subtracting, because a strongly negative GamesLeft would overflow a 32-bit
    // difference.
    const int64_t missing = static_cast<int64_t>(entry.MaximumGames) - entry.GamesLeft;
    const int64_t add = std::min(minutes / entry.MinutesToAddGame, missing);
    if (add < 1) {
        return 0;
    }
    entry.GamesLeft =
        static_cast<int32_t>(std::min<int64_t>(entry.GamesLeft + add, entry.MaximumGames));
    // Whole refill periods only, so the remainder counts toward the next game. The advance is
    // at most the elapsed ticks, so the sum cannot overflow.
    const int64_t advance = entry.MinutesToAddGame * add * Clock::TicksPerMinute;
    // When the cap limits the refill, the start moves only by the periods granted and may stay
    // well in the past. That does no harm, since ReduseCharacterGames sets it to now when a game
    // is taken from a full allowance.
    entry.TimePlayToAddGame = std::min(entry.TimePlayToAddGame + advance, now);
    changed = true;
    return static_cast<int>(add);
}

void GameManager::ProcessAddingGamesToCharacters(bool pSaveData) {
    bool changed = false;
    for (CharacterFeaturesToPlay& entry : _generalGameData.CharacterFeaturesList) {
        if (entry.GamesLeft < entry.MaximumGames) {
            RefillEntry(entry, GetCurrentTimeInSecond(), changed);
        }
    }
    // One save at most, however many heroes gained games.
    if (changed && pSaveData) {
        SaveGameData();
    }
}

// Despite the name this returns clock ticks, the unit of the times stored in the entries;
// RefillEntry divides by Clock::TicksPerMinute to get minutes.
int64_t GameManager::GetCurrentTimeInSecond() {
    return Clock::NowTicks();
}

bool GameManager::isCharacterUnlockedBySeqNumber_(int pSeqNumber) const {
    const auto& numbers = _generalGameData.UnlockedCharactersSeqNumbers;
    // A list that is absent counts as empty.
    return numbers && std::find(numbers->begin(), numbers->end(), pSeqNumber) != numbers->end();
}

bool GameManager::isCharacterUnlockedByID(const std::string& pIDCharacter) const {
    for (const auto& id : _generalGameData.UnlockedCharactersID) {
        if (id && *id == pIDCharacter) {
            return true;
        }
    }
    return false;
}

void GameManager::AddUnlockedCharacterBySeqNumber_(int pSeqNumber) {
    auto& numbers = _generalGameData.UnlockedCharactersSeqNumbers;
    if (!numbers) {
        numbers.emplace();
    }
    if (std::find(numbers->begin(), numbers->end(), pSeqNumber) == numbers->end()) {
        numbers->push_back(pSeqNumber);
    }
    // The score manager's current coins go into the same save as the unlock. The save happens even
    // if the number was already listed.
    SetTotalGameData();
    SaveGameData();
}

// Adds no allowance entry. Until AddCharactersFeaturesToListByCharacterID or the next load creates
// one, the hero has 0 games and StartGame refuses. With pSaveData false, saving is left to the
// caller.
void GameManager::AddUnlockedCharacterByID(const std::string& pIDCharacter, bool pSaveData) {
    if (!isCharacterUnlockedByID(pIDCharacter)) {
        _generalGameData.UnlockedCharactersID.emplace_back(pIDCharacter);
    }
    if (pSaveData) {
        SetTotalGameData();
        SaveGameData();
    }
}

// Counts every item in the list, even one without an id or unknown to the catalogue. The
// per-location count below leaves those out, so its results may add up to less.
int GameManager::GetCountUnlockedCharacters() const {
    return static_cast<int>(_generalGameData.UnlockedCharactersID.size());
}

int GameManager::GetCountUnlockedCharactersOnLocation(const std::string& pLocationName) const {
    int count = 0;
    for (const auto& id : _generalGameData.UnlockedCharactersID) {
        const CharacterParameters* p = id ? ParametersFor(*id) : nullptr;
        if (p && p->locationName == pLocationName) {
            ++count;
        }
    }
    return count;
}

}  // namespace vm
