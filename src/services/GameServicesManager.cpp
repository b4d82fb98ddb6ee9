/*
 * Signs the player in to the platform's game services and passes distances, scores and
 * achievements on to them. Start activates the platform and then asks for sign-in; the answer
 * comes back through OnSignInResult, which broadcasts it and, on success, authenticates the local
 * user. While the component is enabled, each finished run that is broadcast goes to
 * AddDistanceToLeaderboard. Posting and showing all check isSignedIn() first and do nothing when
 * it is false, so nothing is kept for a later sign-in.
 */
#include "services/GameServicesManager.h"

#include <cmath>

#include "core/RunEvents.h"
#include "platform/log.h"
#include "platform/math.h"
#include "scoring/ScoreManager.h"
#include "services/AnalyticsManager.h"

namespace vm {

VM_REFLECT(GameServicesManager) {
    b.Field("playerScore", &Self::playerScore);
    b.State("leaderboardID", &Self::leaderboardID);
    b.State("leaderboardDistanceID", &Self::leaderboardDistanceID);
    b.State("leaderboardBasicLocationID", &Self::leaderboardBasicLocationID);
    b.State("leaderboardChristmasLocationID", &Self::leaderboardChristmasLocationID);
    b.State("achievementID", &Self::achievementID);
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
    // With the default rounding mode, 12.25 m becomes 122.5 and then 122, while 12.75 m becomes
    // 127.5 and then 128.
    const double value = std::nearbyint(static_cast<double>(metres * 10.0f));
    // NaN and both infinities give 0, as do zero and negative distances; an infinite distance
    // therefore does not reach the cap below.
    if (!std::isfinite(value) || value <= 0) {
        return 0;
    }
    // Converting a double beyond the int64_t range is undefined, so the cap sits a little under
    // that type's maximum of about 9.22e18.
    return value >= 9.0e18 ? int64_t{9'000'000'000'000'000'000} : static_cast<int64_t>(value);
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
    // A duplicate that reaches Start before its object is gone stops here and begins no second
    // sign-in.
    if (gInstance != this) {
        return;
    }
    GameServicesPlatform& platform = Services::GameServices();
    // Activation comes before the sign-in request and is skipped when the platform is already
    // active.
    if (!platform.IsActivated()) {
        platform.Activate();
    }
    EnterToGameServices(true);
}

void GameServicesManager::OnEnable() {
    RunEvents::RunEnded.Subscribe(this, [this](const RunResult& result) {
        AddDistanceToLeaderboard(result.distance, result.locationName);
    });
}

void GameServicesManager::OnDisable() {
    // The handler captures a bare this, so it must not stay subscribed once the component is
    // disabled or destroyed.
    RunEvents::RunEnded.Unsubscribe(this);
}

void GameServicesManager::OnDestroy() {
    if (gInstance == this) {
        gInstance.reset();
    }
}

bool GameServicesManager::isSignedIn() const {
    // Asked of the platform on each call and not cached, so the answer follows the platform's
    // current state.
    return Services::GameServices().IsLocalUserAuthenticated();
}

void GameServicesManager::EnterToGameServices(bool pPromptOnce) {
    Ref<GameServicesManager> self(this);
    Services::GameServices().Authenticate(
        pPromptOnce ? SignInInteractivity::CanPromptOnce : SignInInteractivity::CanPromptAlways,
        [self](SignInStatus status) {
            // The sign-in answer can outlive this object; the Ref then yields null and the answer
            // is dropped.
            if (GameServicesManager* manager = self.get()) {
                manager->OnSignInResult(status);
            }
        });
}

void GameServicesManager::OnSignInResult(SignInStatus status) {
    Log::Message(std::string("Game services sign-in: ") + ToString(status));
    // The menu switches its sign-in and leaderboard buttons; a scene without one still signs in.
    const bool success = status == SignInStatus::Success;
    // Sent for failures too, as false, and before the local user is authenticated below, so a
    // listener hearing true cannot count on isSignedIn() already being true.
    RunEvents::SignInAnswered.Invoke(success);
    if (success) {
        Services::GameServices().AuthenticateLocalUser([](bool) {});
    }
}

void GameServicesManager::AddDistanceToLeaderboard(float pPlayerDistance,
                                                   const std::string& pLocationName) {
    if (!isSignedIn()) {
        return;
    }
    GameServicesPlatform& platform = Services::GameServices();
    const int64_t value = Tenths(pPlayerDistance);
    platform.ReportScore(value, leaderboardDistanceID, [](bool) {});
    // The match is exact and case-sensitive; a run at any other location posts only to the board
    // above.
    if (pLocationName == "Basic") {
        platform.ReportScore(value, leaderboardBasicLocationID, [](bool) {});
    } else if (pLocationName == "Christmas") {
        platform.ReportScore(value, leaderboardChristmasLocationID, [](bool) {});
    }
}

void GameServicesManager::AddScoreToLeaderboard() {
    if (isSignedIn()) {
        // Posts playerScore as it stands, without the scaling to tenths that distances get.
        Services::GameServices().ReportScore(playerScore, leaderboardID, [](bool) {});
    }
}

void GameServicesManager::ShowLeaderboard() {
    if (!isSignedIn()) {
        return;
    }
    // The event is optional: without an analytics manager the board still opens, and without a
    // ScoreManager the best distance is sent as 0.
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
        Services::GameServices().ReportProgress(achievementID, 100.0, [](bool) {});
    }
}

}  // namespace vm
