/*
 * Signs the player in to the game services platform and sends distances, scores and achievement
 * progress to it. Start activates the platform, finds the main screen and then signs in; the
 * result switches that screen's buttons and, on success, authenticates the local user. Reports and
 * service screens are skipped unless the platform says at that moment that the local user is
 * authenticated, and nothing is queued for later. A finished run reports its distance through the
 * game-state broadcast, while the other reports wait for a direct call.
 */
#include "services/GameServicesManager.h"

#include <cmath>

#include "flow/GameManager.h"
#include "platform/log.h"
#include "platform/math.h"
#include "scoring/CharacterManager.h"
#include "scoring/ScoreManager.h"
#include "services/AnalyticsManager.h"
#include "ui/UIManager.h"

namespace vm {

VM_REFLECT(GameServicesManager) {
    b.Field("playerScore", &Self::playerScore);
    b.State("leaderboardID", &Self::leaderboardID);
    b.State("leaderboardDistanceID", &Self::leaderboardDistanceID);
    b.State("leaderboardBasicLocationID", &Self::leaderboardBasicLocationID);
    b.State("leaderboardChristmasLocationID", &Self::leaderboardChristmasLocationID);
    b.State("achievementID", &Self::achievementID);
    b.State("uiManager", &Self::uiManager);
    b.Operation("EnterToGameServices", &Self::EnterToGameServices);
    b.Operation("AddDistanceToLeaderboard", &Self::AddDistanceToLeaderboard);
    b.Operation("AddScoreToLeaderboard", &Self::AddScoreToLeaderboard);
    b.Operation("ShowLeaderboard", &Self::ShowLeaderboard);
    b.Operation("ShowAchievements", &Self::ShowAchievements);
    b.Operation("UnlockAchievement", &Self::UnlockAchievement);
    b.Property("isSignedIn", &Self::isSignedIn);
}

namespace {

Ref<GameServicesManager> gInstance;

// Tenths of a metre, halves to the even neighbour; held inside what a board can store.
int64_t Tenths(float metres) {
    // Ties go to the even number under the default rounding mode: 12.25 metres gives 122.5 and
    // then 122, while 12.75 gives 127.5 and then 128.
    const double value = std::nearbyint(static_cast<double>(metres * 10.0f));
    // NaN and both infinities become 0 here, as do negative distances, so the cast below never
    // sees them.
    if (!std::isfinite(value) || value <= 0) {
        return 0;
    }
    // The limit lies a little under the largest int64_t, about 9.22e18. Casting a double beyond
    // that range would be undefined behaviour.
    return value >= 9.0e18 ? int64_t{9'000'000'000'000'000'000} : static_cast<int64_t>(value);
}

void SetActive(const Ref<GameObject>& object, bool active) {
    if (GameObject* o = object.get()) {
        o->SetActive(active);
    }
}

}  // namespace

GameServicesManager* GameServicesManager::instance() {
    return gInstance.get();
}

void GameServicesManager::Awake() {
    if (gInstance && gInstance != this) {
        gameObject().scene().Destroy(&gameObject());
        return;
    }
    gInstance = this;
    gameObject().dontDestroyOnLoad = true;
}

void GameServicesManager::Start() {
    // Keeps a duplicate that still reaches Start from activating the platform or signing in a
    // second time.
    if (gInstance != this) {
        return;
    }
    GameServicesPlatform& platform = Services::GameServices();
    if (!platform.IsActivated()) {
        platform.Activate();
    }
    // Must be set before the sign-in below, because OnSignInResult reads it to find the buttons.
    // The scene search covers a main screen that has not registered itself yet.
    uiManager = UIManager::instance();
    if (!uiManager) {
        uiManager = gameObject().scene().FindObjectOfType<UIManager>();
    }
    EnterToGameServices(true);
}

void GameServicesManager::OnEnable() {
    GameManager::GameStateChanged.Subscribe(
        this, [this](GameState n, GameState o) { GameManager_GameStateChanged(n, o); });
}

void GameServicesManager::OnDisable() {
    GameManager::GameStateChanged.Unsubscribe(this);
}

void GameServicesManager::OnDestroy() {
    if (gInstance == this) {
        gInstance.reset();
    }
}

bool GameServicesManager::isSignedIn() const {
    return Services::GameServices().IsLocalUserAuthenticated();
}

// True permits a single prompt and false permits one every time; Start passes true. The result
// arrives through a checked handle, so an answer after this component is gone is dropped.
void GameServicesManager::EnterToGameServices(bool pPromptOnce) {
    Ref<GameServicesManager> self(this);
    Services::GameServices().Authenticate(
        pPromptOnce ? SignInInteractivity::CanPromptOnce : SignInInteractivity::CanPromptAlways,
        [self](SignInStatus status) {
            if (GameServicesManager* manager = self.get()) {
                manager->OnSignInResult(status);
            }
        });
}

void GameServicesManager::OnSignInResult(SignInStatus status) {
    Log::Message(std::string("Game services sign-in: ") + ToString(status));
    // A scene without the main screen still signs in; there are just no buttons to switch.
    UIManager* ui = uiManager.get();
    const bool success = status == SignInStatus::Success;
    if (ui) {
        // Exactly one of the two buttons is switched on: the sign-in button after a failure, the
        // leaderboard button after a success.
        SetActive(ui->buttonEnterGameServices, !success);
        SetActive(ui->buttonShowLeaderboard, success);
    }
    if (success) {
        // The reporting methods depend on this second step, since isSignedIn asks about the local
        // user and not about the status received here. The callback can ignore its result because
        // isSignedIn queries the platform on each call.
        Services::GameServices().AuthenticateLocalUser([](bool) {});
    }
}

void GameServicesManager::AddDistanceToLeaderboard(float pPlayerDistance,
                                                   const std::string& pLocationName) {
    if (!isSignedIn()) {
        return;
    }
    GameServicesPlatform& platform = Services::GameServices();
    // Converted once, so the general board and the location's board receive the same number.
    const int64_t value = Tenths(pPlayerDistance);
    platform.ReportScore(value, leaderboardDistanceID, [](bool) {});
    // The comparison is exact and case-sensitive. Any other name, including an empty one, reaches
    // the general distance board only.
    if (pLocationName == "Basic") {
        platform.ReportScore(value, leaderboardBasicLocationID, [](bool) {});
    } else if (pLocationName == "Christmas") {
        platform.ReportScore(value, leaderboardChristmasLocationID, [](bool) {});
    }
}

void GameServicesManager::AddScoreToLeaderboard() {
    if (isSignedIn()) {
        // Sends playerScore as it stands; ScoreManager is not consulted, so the field has to be
        // filled before the call.
        Services::GameServices().ReportScore(playerScore, leaderboardID, [](bool) {});
    }
}

void GameServicesManager::ShowLeaderboard() {
    if (!isSignedIn()) {
        return;
    }
    // The visit is logged only for a signed-in player, and a missing analytics manager does not
    // keep the board from opening.
    if (AnalyticsManager* analytics = AnalyticsManager::instance()) {
        const ScoreManager* score = ScoreManager::instance();
        analytics->SendEventToAnalyticsWithNumberParametr(
            "event_show_leaderboard", "BestDistance",
            score ? RoundHalfToEven(score->bestDistance) : 0);
    }
    Services::GameServices().ShowLeaderboardUI();
}

void GameServicesManager::ShowAchievements() {
    if (isSignedIn()) {
        Services::GameServices().ShowAchievementsUI();
    }
}

void GameServicesManager::UnlockAchievement() {
    if (isSignedIn()) {
        // Progress is a percentage, so 100.0 reports the achievement as complete.
        Services::GameServices().ReportProgress(achievementID, 100.0, [](bool) {});
    }
}

void GameServicesManager::GameManager_GameStateChanged(GameState newState, GameState) {
    if (newState != GameState::GameOver) {
        return;
    }
    const ScoreManager* score = ScoreManager::instance();
    const CharacterManager* characters = CharacterManager::instance();
    // Reads the distance while the broadcast is being handled, so it must not have been reset for
    // the next run by then. Without a score manager the distance is 0.
    AddDistanceToLeaderboard(score ? score->distance : 0.0f,
                             characters ? characters->CurrentLocationName : std::string());
}

}  // namespace vm
