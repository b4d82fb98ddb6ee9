#pragma once
// The device's services as the game reaches them: two advertising networks, analytics, a
// game-services platform and the share sheet. Each interface is shaped like the SDK it stands
// for. The engine serves them with local stand-ins (no network): their outcomes are set on the
// scene's LocalServices object, so tests and scenario scripts can make a load fail or a show be
// skipped.
//
// Results never arrive inside the call that asked for them. Whatever thread an SDK answers on,
// its callbacks wait in one queue that the frame loop empties on the main thread, so a handler
// may touch the score, the save record and the scene freely.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vm {

// ---- the callback queue ---------------------------------------------------------------------

class ServiceQueue {
  public:
    // Any thread: runs `callback` on the main thread at the first pump after `delaySeconds` of
    // unscaled time (so a paused game still gets its results).
    static void Post(std::function<void()> callback, float delaySeconds = 0.0f);
    // The frame loop, once a frame: advances the queue's clock and runs what is due, earliest
    // first and in posting order among equals. A callback posted during the pump waits for the
    // next one, so a chain of callbacks cannot hold a frame up.
    static void Pump(float unscaledDelta);
    static size_t Pending();
};

// ---- the primary advertising network: one object per advertisement --------------------------

enum class AdFormat { Interstitial, Rewarded };

class PrimaryAd {
  public:
    virtual ~PrimaryAd() = default;
    // Loads with a default request.
    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
    // Shows a loaded advertisement; a shown one is used up.
    virtual void Show() = 0;

    // Rewarded advertisements: watched to the end (with the network's reward amount).
    std::function<void(int amount)> onUserEarnedReward;
    std::function<void()> onFailedToLoad;
};

class PrimaryAdNetwork {
  public:
    virtual ~PrimaryAdNetwork() = default;
    virtual void Initialize(std::function<void()> onInitialized) = 0;
    virtual std::shared_ptr<PrimaryAd> CreateAd(AdFormat format, const std::string& unitId) = 0;
};

// ---- the fallback advertising network: placements with listeners -----------------------------

enum class AdShowCompletion { Completed, Skipped, Unknown };

struct FallbackAdListener {
    std::function<void(const std::string& placement)> onLoaded;
    std::function<void(const std::string& placement)> onFailedToLoad;
    std::function<void(const std::string& placement)> onShowStart;
    std::function<void(const std::string& placement)> onShowClick;
    std::function<void(const std::string& placement, AdShowCompletion state)> onShowComplete;
    std::function<void(const std::string& placement)> onShowFailure;
};

class FallbackAdNetwork {
  public:
    virtual ~FallbackAdNetwork() = default;
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void Load(const std::string& placement, FallbackAdListener listener) = 0;
    virtual bool IsLoaded(const std::string& placement) const = 0;
    // An unloaded placement ends in onShowFailure.
    virtual void Show(const std::string& placement, FallbackAdListener listener) = 0;
};

// ---- analytics ------------------------------------------------------------------------------

using AnalyticsValue = std::variant<std::string, int64_t, double>;

struct AnalyticsParameter {
    std::string name;
    AnalyticsValue value;
};

class AnalyticsService {
  public:
    // The service's own names for the level events and their parameters.
    static constexpr std::string_view kEventLevelStart = "level_start";
    static constexpr std::string_view kEventLevelEnd = "level_end";
    static constexpr std::string_view kParameterLevelName = "level_name";
    static constexpr std::string_view kParameterScore = "score";

    virtual ~AnalyticsService() = default;
    // The asynchronous dependency check (and repair) the service wants before its first use.
    virtual void CheckAndFixDependencies(std::function<void()> onDone) = 0;
    // Events logged before the check is done are kept and go out after it, in order.
    virtual void LogEvent(std::string_view name, std::vector<AnalyticsParameter> parameters) = 0;
};

// ---- game services --------------------------------------------------------------------------

enum class SignInInteractivity { CanPromptOnce, CanPromptAlways };
enum class SignInStatus { Success, Canceled, InternalError };

class GameServicesPlatform {
  public:
    virtual ~GameServicesPlatform() = default;
    // Builds the default client configuration, initializes with it, enables the debug log and
    // makes the platform the active one.
    virtual void Activate() = 0;
    virtual bool IsActivated() const = 0;
    virtual void Authenticate(SignInInteractivity mode,
                              std::function<void(SignInStatus)> onResult) = 0;
    // The local user of the active social platform.
    virtual void AuthenticateLocalUser(std::function<void(bool)> onResult) = 0;
    virtual bool IsLocalUserAuthenticated() const = 0;
    virtual void ReportScore(int64_t score, const std::string& leaderboardId,
                             std::function<void(bool)> onResult) = 0;
    virtual void ReportProgress(const std::string& achievementId, double progress,
                                std::function<void(bool)> onResult) = 0;
    virtual void ShowLeaderboardUI() = 0;
    virtual void ShowAchievementsUI() = 0;
};

// ---- the share sheet ------------------------------------------------------------------------

// Failed: the sheet could not share at all (the platform refused, or the copy it keeps could
// not be written), as opposed to NotShared, the player's own choice.
enum class ShareResult { Shared, NotShared, Unknown, Failed };

// What became of a share, as the sheet reports it.
struct ShareOutcome {
    ShareResult result = ShareResult::Unknown;
    // The chosen target: an application's id, or on a desktop the file the picture was saved
    // as (empty when nothing was chosen).
    std::string target;
    // The folder the platform keeps shared pictures in itself (a desktop's pictures folder, a
    // browser's downloads), named as the player knows it; set whether or not keeping this one
    // worked, and empty where a share hands the picture to an application.
    std::string folder;
    // What went wrong, when the result is Failed.
    std::string error;
};

struct ShareRequest {
    std::vector<std::filesystem::path> files;
    std::string subject;
    std::string text;
    std::function<void(const ShareOutcome&)> onComplete;
};

class ShareSheet {
  public:
    virtual ~ShareSheet() = default;
    virtual void Share(ShareRequest request) = 0;
};

// ---- where the game finds them --------------------------------------------------------------

class Services {
  public:
    static PrimaryAdNetwork& PrimaryAds();
    static FallbackAdNetwork& FallbackAds();
    static AnalyticsService& Analytics();
    static GameServicesPlatform& GameServices();
    static ShareSheet& Share();

    // Fresh stand-ins (nothing loaded, nobody signed in) and an empty queue.
    static void ResetForTesting();
};

const char* ToString(ShareResult result);
const char* ToString(SignInStatus status);

}  // namespace vm
