// Both advertising networks, played locally: an advertisement loads after a short delay (or
// fails to, as LocalServices says) and shows as the house-ad card.

#include <algorithm>
#include <set>

#include "engine/services/local_services.h"
#include "engine/services/stand_ins.h"

namespace vm::detail {

namespace {

// One advertisement, good for a single show: Idle, Loading, Loaded, then Used, or Failed when the
// load does not succeed. It has to be owned by a shared_ptr, because Load and Show take weak and
// shared pointers to the object itself.
class LocalPrimaryAd final : public PrimaryAd, public std::enable_shared_from_this<LocalPrimaryAd> {
  public:
    LocalPrimaryAd(AdFormat format, std::string unitId)
        : format_(format), unitId_(std::move(unitId)) {}

    void Load() override {
        // At most one load is pending per advertisement. From Failed or Used a new Load starts the
        // cycle again.
        if (state_ == State::Loading || state_ == State::Loaded) {
            return;
        }
        state_ = State::Loading;
        // The queued task holds only a weak pointer, so an advertisement dropped during the delay
        // is freed and its load ends without a callback.
        std::weak_ptr<LocalPrimaryAd> weak = weak_from_this();
        ServiceQueue::Post(
            [weak] {
                if (auto self = weak.lock()) {
                    self->FinishLoad();
                }
            },
            LocalServices::Current().loadSeconds);
    }

    bool IsLoaded() const override { return state_ == State::Loaded; }

    void Show() override {
        if (state_ != State::Loaded) {
            return;
        }
        // Spent before the outcome is looked at, so a show set to fail also needs a new Load
        // before the next try.
        state_ = State::Used;
        LocalServices& panel = LocalServices::Current();
        if (panel.primaryShow == ShowOutcome::Fail) {
            return;
        }
        // The advertisement keeps itself alive until its show ends, as an SDK's own objects do.
        std::shared_ptr<LocalPrimaryAd> self = shared_from_this();
        const bool rewarded = format_ == AdFormat::Rewarded;
        // The reward needs both a rewarded format and a completed show; its amount is read when
        // the show ends, not when it starts.
        panel.PresentAd(rewarded, unitId_, panel.primaryShow, [self, rewarded](ShowOutcome o) {
            if (rewarded && o == ShowOutcome::Complete && self->onUserEarnedReward) {
                self->onUserEarnedReward(LocalServices::Current().primaryRewardAmount);
            }
        });
    }

  private:
    enum class State { Idle, Loading, Loaded, Failed, Used };

    // The outcome is read here, after the delay, so a setting changed while loading still counts.
    // The state is set before the callback runs, which lets onFailedToLoad call Load again at
    // once.
    void FinishLoad() {
        const LocalServices& panel = LocalServices::Current();
        const LoadOutcome outcome = format_ == AdFormat::Rewarded ? panel.primaryRewardedLoad
                                                                  : panel.primaryInterstitialLoad;
        if (outcome == LoadOutcome::Succeed) {
            state_ = State::Loaded;
            return;
        }
        state_ = State::Failed;
        if (onFailedToLoad) {
            onFailedToLoad();
        }
    }

    AdFormat format_;
    std::string unitId_;
    State state_ = State::Idle;
};

class LocalPrimaryAds final : public PrimaryAdNetwork {
  public:
    void Initialize(std::function<void()> onInitialized) override {
        ServiceQueue::Post(std::move(onInitialized));
    }
    std::shared_ptr<PrimaryAd> CreateAd(AdFormat format, const std::string& unitId) override {
        return std::make_shared<LocalPrimaryAd>(format, unitId);
    }
};

// Tracks readiness by placement name instead of by advertisement object: a finished load adds the
// name and Show takes it out.
class LocalFallbackAds final : public FallbackAdNetwork {
  public:
    void Initialize(const std::string&, bool) override {
        initialized_ = LocalServices::Current().fallbackInitializes;
    }

    bool IsInitialized() const override { return initialized_; }

    void Load(const std::string& placement, FallbackAdListener listener) override {
        if (!initialized_) {
            // Reported through the queue, so the listener is not called from inside the caller's
            // own Load.
            Notify(listener.onFailedToLoad, placement);
            return;
        }
        ServiceQueue::Post(
            [this, placement, listener = std::move(listener)] {
                if (LocalServices::Current().fallbackLoad == LoadOutcome::Succeed) {
                    loaded_.insert(placement);
                    Call(listener.onLoaded, placement);
                } else {
                    Call(listener.onFailedToLoad, placement);
                }
            },
            LocalServices::Current().loadSeconds);
    }

    bool IsLoaded(const std::string& placement) const override {
        return loaded_.contains(placement);
    }

    void Show(const std::string& placement, FallbackAdListener listener) override {
        LocalServices& panel = LocalServices::Current();
        // The order matters: erase both tests for a loaded placement and spends it, so a show set
        // to fail uses it up, while an uninitialized network leaves the set alone. Loading "a"
        // twice stores one entry; the first Show erases 1, a second erases 0 and reports
        // onShowFailure.
        if (!initialized_ || loaded_.erase(placement) == 0 ||
            panel.fallbackShow == ShowOutcome::Fail) {
            Notify(listener.onShowFailure, placement);
            return;
        }
        Notify(listener.onShowStart, placement);
        const auto& rewardedList = panel.fallbackRewardedPlacements;
        const bool rewarded =
            std::find(rewardedList.begin(), rewardedList.end(), placement) != rewardedList.end();
        panel.PresentAd(rewarded, placement, panel.fallbackShow,
                        [placement, listener = std::move(listener)](ShowOutcome o) {
                            if (listener.onShowComplete) {
                                // Any outcome other than Complete is reported as Skipped.
                                listener.onShowComplete(placement, o == ShowOutcome::Complete
                                                                       ? AdShowCompletion::Completed
                                                                       : AdShowCompletion::Skipped);
                            }
                        });
    }

  private:
    static void Call(const std::function<void(const std::string&)>& f, const std::string& p) {
        if (f) {
            f(p);
        }
    }
    // Copies the callback and the placement into the task, since both references may be gone when
    // it runs. Call is for code already running from the queue.
    static void Notify(const std::function<void(const std::string&)>& f, const std::string& p) {
        if (f) {
            ServiceQueue::Post([f, p] { f(p); });
        }
    }

    bool initialized_ = false;
    std::set<std::string> loaded_;
};

}  // namespace

std::unique_ptr<PrimaryAdNetwork> MakeLocalPrimaryAds() {
    return std::make_unique<LocalPrimaryAds>();
}

std::unique_ptr<FallbackAdNetwork> MakeLocalFallbackAds() {
    return std::make_unique<LocalFallbackAds>();
}

}  // namespace vm::detail
