#include "engine/services/local_services.h"

#include <memory>

#include "platform/localization.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/services.h"

namespace vm {

// The strings are registered separately from the C++ members, so renaming a member does not rename
// what content and scripts use.
VM_REFLECT(LocalServices) {
    b.Field("loadSeconds", &Self::loadSeconds);
    b.Field("headlessShowSeconds", &Self::headlessShowSeconds);
    b.Field("analyticsCheckSeconds", &Self::analyticsCheckSeconds);
    b.Field("signInSeconds", &Self::signInSeconds);
    b.Field("primaryInterstitialLoad", &Self::primaryInterstitialLoad);
    b.Field("primaryRewardedLoad", &Self::primaryRewardedLoad);
    b.Field("primaryShow", &Self::primaryShow);
    b.Field("primaryRewardAmount", &Self::primaryRewardAmount);
    b.Field("fallbackInitializes", &Self::fallbackInitializes);
    b.Field("fallbackLoad", &Self::fallbackLoad);
    b.Field("fallbackShow", &Self::fallbackShow);
    b.Field("fallbackRewardedPlacements", &Self::fallbackRewardedPlacements);
    b.Field("signIn", &Self::signIn);
    b.Field("share", &Self::share);
    b.Field("shareApp", &Self::shareApp);
    b.Field("adCard", &Self::adCard);
    b.Field("adCardText", &Self::adCardText);
    b.Field("table", &Self::table);
    b.Field("interstitialCardKey", &Self::interstitialCardKey);
    b.Field("rewardedCardKey", &Self::rewardedCardKey);
    b.Field("leaderboardPanel", &Self::leaderboardPanel);
    b.Field("leaderboardTitle", &Self::leaderboardTitle);
    b.Field("leaderboardText", &Self::leaderboardText);
    b.Field("leaderboardIds", &Self::leaderboardIds);
    b.Field("leaderboardTitleKeys", &Self::leaderboardTitleKeys);
    b.Field("leaderboardDecimals", &Self::leaderboardDecimals);
    b.Field("leaderboardsTitleKey", &Self::leaderboardsTitleKey);
    b.Field("achievementsTitleKey", &Self::achievementsTitleKey);
    b.State("adsShown", &Self::adsShown);
    b.State("lastAdShown", &Self::lastAdShown);
    b.Property("isAdCardShown", &Self::isAdCardShown);
    b.Property("isLeaderboardShown", &Self::isLeaderboardShown);
    b.Operation("CloseAdCard", &Self::CloseAdCard);
    b.Operation("CloseLeaderboard", &Self::CloseLeaderboard);
}

namespace {

Ref<LocalServices> gCurrent;

// Built on first use. Held by pointer so that ResetDefaultsForTesting can swap in a new object;
// references from an earlier Current() to the defaults end with that swap.
std::unique_ptr<LocalServices>& Defaults() {
    static std::unique_ptr<LocalServices> defaults = std::make_unique<LocalServices>();
    return defaults;
}

bool OnScreen() {
    const RenderSystem* render = RenderSystem::Instance();
    return render && render->hasContext();
}

}  // namespace

LocalServices& LocalServices::Current() {
    if (LocalServices* current = gCurrent.get()) {
        return *current;
    }
    return *Defaults();
}

void LocalServices::ResetDefaultsForTesting() {
    Defaults() = std::make_unique<LocalServices>();
}

// The first panel to wake wins; a second one leaves it in place.
void LocalServices::Awake() {
    if (!gCurrent) {
        gCurrent = this;
    }
}

void LocalServices::OnDestroy() {
    // Only the current panel clears the reference, so destroying a surplus one does not disturb
    // it. Afterwards Current() falls back to the defaults.
    if (gCurrent == this) {
        gCurrent.reset();
    }
}

// An active card object alone is not enough: an advertisement must also be waiting for its close.
bool LocalServices::isAdCardShown() const {
    return adCard && adCard->activeSelf() && static_cast<bool>(cardFinished_);
}

bool LocalServices::isLeaderboardShown() const {
    return leaderboardPanel && leaderboardPanel->activeSelf();
}

void LocalServices::PresentAd(bool rewarded, const std::string& name, ShowOutcome outcome,
                              std::function<void(ShowOutcome)> finished) {
    ++adsShown;
    lastAdShown = name;
    Log::Message("Advertisement shown: " + name);
    // The old card is finished first, even if the new show will need no card. Otherwise storing
    // the new callback would drop the old one, and its caller would never hear back.
    if (cardFinished_) {
        FinishCard(false);
    }
    if (!OnScreen() || !adCard) {
        ServiceQueue::Post([finished = std::move(finished), outcome] { finished(outcome); },
                           headlessShowSeconds);
        return;
    }
    if (Text* text = adCardText.get()) {
        text->text = Localization::GetLocalizedString(
            table, rewarded ? rewardedCardKey : interstitialCardKey);
    }
    cardFinished_ = std::move(finished);
    cardOutcome_ = outcome;
    adCard->SetActive(true);
}

// A second press finds no pending callback and does nothing, so a show is not reported twice.
void LocalServices::CloseAdCard() {
    if (cardFinished_) {
        FinishCard(true);
    }
}

// Needs a pending callback in cardFinished_; both callers check for one.
void LocalServices::FinishCard(bool closedByPlayer) {
    if (adCard) {
        adCard->SetActive(false);
    }
    // A card pushed away by the next advertisement was not watched to its end.
    const ShowOutcome outcome = closedByPlayer ? cardOutcome_ : ShowOutcome::Skip;
    // exchange leaves cardFinished_ empty at once, which a plain move does not promise for a
    // std::function. The callback runs later from the queue, so it can present another
    // advertisement without meeting the old state.
    ServiceQueue::Post(
        [finished = std::exchange(cardFinished_, nullptr), outcome] { finished(outcome); });
}

void LocalServices::PresentBoard(const std::string& titleKey,
                                 const std::vector<std::string>& lines) {
    // Without a panel the request is dropped; the title and text are each optional.
    if (!leaderboardPanel) {
        return;
    }
    if (Text* title = leaderboardTitle.get()) {
        title->text = Localization::GetLocalizedString(table, titleKey);
    }
    if (Text* text = leaderboardText.get()) {
        std::string all;
        for (const std::string& line : lines) {
            // The break goes before each line but the first, so "A: 1" and "B: 2" give two lines
            // with no trailing break. With no lines the text is cleared, leaving nothing from an
            // earlier board.
            all += (all.empty() ? "" : "\n") + line;
        }
        text->text = all;
    }
    leaderboardPanel->SetActive(true);
}

void LocalServices::CloseLeaderboard() {
    if (leaderboardPanel) {
        leaderboardPanel->SetActive(false);
    }
}

}  // namespace vm
