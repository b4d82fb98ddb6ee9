/*
 * Turns game-state changes, finished runs and direct calls into events for the analytics service.
 * Awake settles which instance is registered, and OnEnable and OnDisable tie the two broadcast
 * subscriptions to the time the component is enabled. A level start is put together from the
 * managers alive at that moment, while a level end is built wholly from the RunResult that comes
 * with the broadcast. The two public send methods log whatever their caller passes in, so they
 * need no subscription.
 */
#include "services/AnalyticsManager.h"

#include "core/RunEvents.h"
#include "flow/GameManager.h"
#include "flow/GameSettingsManager.h"
#include "platform/math.h"
#include "platform/services.h"
#include "scoring/CharacterManager.h"

namespace vm {

VM_REFLECT(AnalyticsManager) {
    b.Operation("SendEventToAnalyticsWithNumberParametr",
                &Self::SendEventToAnalyticsWithNumberParametr);
    b.Operation("SendEventToAnalyticsUnlockCharacter", &Self::SendEventToAnalyticsUnlockCharacter);
    b.Property("isDependencyCheckDone", &Self::isDependencyCheckDone);
}

namespace {

Ref<AnalyticsManager> gInstance;

// Gives an empty name when no CharacterManager exists, so the level-start event still goes out.
std::string LocationName() {
    const CharacterManager* characters = CharacterManager::instance();
    return characters ? characters->CurrentLocationName : std::string();
}

}  // namespace

AnalyticsManager* AnalyticsManager::instance() {
    return gInstance.get();
}

void AnalyticsManager::Awake() {
    // A duplicate returns before it takes over gInstance, so the first manager stays registered.
    if (gInstance && gInstance != this) {
        gameObject().scene().Destroy(&gameObject());
        return;
    }
    gInstance = this;
    gameObject().dontDestroyOnLoad = true;
}

void AnalyticsManager::Start() {
    // The answer may arrive after this object is gone, so the callback holds a Ref and checks it
    // instead of capturing a bare this.
    Ref<AnalyticsManager> self(this);
    // The answer is not inspected: events go out whatever it says.
    Services::Analytics().CheckAndFixDependencies([self] {
        if (AnalyticsManager* manager = self.get()) {
            manager->dependencyCheckDone_ = true;
        }
    });
}

void AnalyticsManager::OnEnable() {
    GameManager::GameStateChanged.Subscribe(
        this, [this](GameState n, GameState o) { GameManager_GameStateChanged(n, o); });
    RunEvents::RunEnded.Subscribe(this, [this](const RunResult& r) { OnRunEnded(r); });
}

void AnalyticsManager::OnDisable() {
    // The handlers capture a bare this, so both subscriptions must end here; the this pointer
    // given to Subscribe is the key that finds them.
    GameManager::GameStateChanged.Unsubscribe(this);
    RunEvents::RunEnded.Unsubscribe(this);
}

void AnalyticsManager::OnDestroy() {
    // A duplicate being destroyed also gets here, and the comparison keeps it from clearing the
    // first manager's registration.
    if (gInstance == this) {
        gInstance.reset();
    }
}

void AnalyticsManager::GameManager_GameStateChanged(GameState newState, GameState) {
    // The previous state is ignored, so every change to Playing that is broadcast logs a level
    // start.
    if (newState == GameState::Playing) {
        const GameSettingsManager* settings = GameSettingsManager::instance();
        Services::Analytics().LogEvent(
            AnalyticsService::kEventLevelStart,
            {{std::string(AnalyticsService::kParameterLevelName), LocationName()},
             {"CameraFOV", settings ? static_cast<double>(settings->mainCameraFOV) : 0.0},
             {"CameraAngle", settings ? static_cast<double>(settings->mainCameraAngle) : 0.0}});
    }
}

void AnalyticsManager::OnRunEnded(const RunResult& result) {
    // Time and distance are rounded to whole numbers, so fractions of a second or of a distance
    // unit do not reach the event.
    Services::Analytics().LogEvent(
        AnalyticsService::kEventLevelEnd,
        {{std::string(AnalyticsService::kParameterLevelName), result.locationName},
         {"CoinsByLevel", int64_t{result.coins}},
         {std::string(AnalyticsService::kParameterScore), int64_t{result.score}},
         {"LevelTime", int64_t{RoundHalfToEven(result.secondsPlayed)}},
         {"LevelDistance", int64_t{RoundHalfToEven(result.distance)}},
         {"PlayedCharacter", result.heroID},
         {"GamesLeft", int64_t{result.gamesLeft}}});
}

void AnalyticsManager::SendEventToAnalyticsWithNumberParametr(const std::string& pEventName,
                                                              const std::string& pParameterName,
                                                              int pValue) {
    Services::Analytics().LogEvent(pEventName, {{pParameterName, int64_t{pValue}}});
}

void AnalyticsManager::SendEventToAnalyticsUnlockCharacter(const std::string& pIDCharacter,
                                                           int pPriceCoin, int pPriceScore,
                                                           int pCoinOnAccount, int pScoreOnAccount,
                                                           int pCountOpenCharacters,
                                                           int pCountOpenCharactersOnLocation) {
    // The balances and counts are the caller's figures and are not looked up here, so the caller
    // decides whether they describe the account before or after the purchase.
    Services::Analytics().LogEvent(
        "event_unlock_character",
        {{"Character", pIDCharacter},
         {"PriceCoin", int64_t{pPriceCoin}},
         {"PriceScore", int64_t{pPriceScore}},
         {"CoinOnAccount", int64_t{pCoinOnAccount}},
         {"ScoreOnAccount", int64_t{pScoreOnAccount}},
         {"CountOpenCharacters", int64_t{pCountOpenCharacters}},
         {"CountOpenCharactersOnLocation", int64_t{pCountOpenCharactersOnLocation}}});
}

}  // namespace vm
