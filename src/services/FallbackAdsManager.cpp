/*
 * Loads two placements, shows them on request and pays out for rewarded shows that qualify. Every
 * load and show carries a listener that leads back to OnShowStart and OnShowComplete. The payout
 * happens in the completion callback and uses the multiplier and amount held in the fields at that
 * time, so these must be set before the show begins.
 */
#include "services/FallbackAdsManager.h"

#include "scoring/ScoreManager.h"
#include "services/RewardedPayout.h"

namespace vm {

VM_REFLECT(FallbackAdsManager) {
    b.State("_testMode", &Self::_testMode);
    b.State("_gameID", &Self::_gameID);
    b.State("rewardedUID", &Self::rewardedUID);
    b.State("interstitialUID", &Self::interstitialUID);
    b.State("multipleCoinReward", &Self::multipleCoinReward);
    b.State("coinsToReward", &Self::coinsToReward);
    b.State("isRewardedAdsStartShowing", &Self::isRewardedAdsStartShowing);
    b.Operation("ShowInterstitialAds", &Self::ShowInterstitialAds);
    b.Operation("ShowRewardedAds", &Self::ShowRewardedAds);
    b.Operation("ShowRewardedAdsAfterGameCoinX2", &Self::ShowRewardedAdsAfterGameCoinX2);
    b.Property("isRewardedVideoLoading", &Self::isRewardedVideoLoading);
    b.Property("interstitialShownCount", &Self::interstitialShownCount);
}

void FallbackAdsManager::Awake() {
    // Initialization is requested before the loads, which go to the same network.
    Services::FallbackAds().Initialize(_gameID, _testMode);
    Load(interstitialUID);
    Load(rewardedUID);
}

FallbackAdListener FallbackAdsManager::Listener() {
    // Checked handles: a callback that arrives after the component is gone does nothing.
    Ref<FallbackAdsManager> self(this);
    FallbackAdListener listener;
    listener.onShowStart = [self](const std::string& placement) {
        if (FallbackAdsManager* manager = self.get()) {
            manager->OnShowStart(placement);
        }
    };
    listener.onShowComplete = [self](const std::string& placement, AdShowCompletion state) {
        if (FallbackAdsManager* manager = self.get()) {
            manager->OnShowComplete(placement, state);
        }
    };
    return listener;
}

void FallbackAdsManager::Load(const std::string& placement) {
    Services::FallbackAds().Load(placement, Listener());
}

bool FallbackAdsManager::isRewardedVideoLoading() const {
    const FallbackAdNetwork& network = Services::FallbackAds();
    // Both answers are needed, since ShowRewardedAds turns down a network that is not initialized.
    return network.IsInitialized() && network.IsLoaded(rewardedUID);
}

void FallbackAdsManager::ShowInterstitialAds() {
    if (!Services::FallbackAds().IsInitialized()) {
        return;
    }
    // Counts requests to show, not completed shows; calls turned away above are left out.
    ++interstitialShown_;
    Services::FallbackAds().Show(interstitialUID, Listener());
}

void FallbackAdsManager::ShowRewardedAds() {
    if (!Services::FallbackAds().IsInitialized()) {
        return;
    }
    Services::FallbackAds().Show(rewardedUID, Listener());
}

void FallbackAdsManager::ShowRewardedAdsAfterGameCoinX2() {
    multipleCoinReward = 1;
    const ScoreManager* score = ScoreManager::instance();
    // The amount is fixed now because the payout comes later, when the run's counter may have
    // changed. A run with 120 coins hands the payout a multiplier of 1 and an amount of 120;
    // without a score manager the amount is 0.
    coinsToReward = score ? score->coinsPerGame : 0;
    ShowRewardedAds();
}

void FallbackAdsManager::OnShowStart(const std::string& placement) {
    if (placement == rewardedUID) {
        // Interstitials leave the flag alone, so they cannot make a rewarded show count as
        // started.
        isRewardedAdsStartShowing = true;
    }
}

void FallbackAdsManager::OnShowComplete(const std::string& placement, AdShowCompletion state) {
    // Only a rewarded show that really started and was watched to its end pays.
    if (placement == rewardedUID && state == AdShowCompletion::Completed &&
        isRewardedAdsStartShowing) {
        PayOutRewardedAd(multipleCoinReward, coinsToReward);
    }
    // Reloading does not depend on the completion state, so a skipped show is also followed by a
    // new load.
    if (placement == interstitialUID) {
        Load(interstitialUID);
    } else if (placement == rewardedUID) {
        // Cleared after the payout test has read it, so that the next rewarded show needs a start
        // of its own before it can pay.
        isRewardedAdsStartShowing = false;
        Load(rewardedUID);
    }
}

}  // namespace vm
