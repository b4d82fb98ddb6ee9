/*
 * Creates, shows and replaces the advertisements of one network. Awake initialises the network,
 * and OnEnable requests one advertisement of each format. A show call goes ahead only when its
 * advertisement has loaded; it then counts the showing and requests a successor. A reward comes
 * back through the handler set in LoadRewardedAd, which leads by way of HandleUserEarnedReward to
 * PayOutRewardedAd.
 */
#include "services/PrimaryAdsManager.h"

#include "scoring/ScoreManager.h"
#include "services/RewardedPayout.h"

namespace vm {

VM_REFLECT(PrimaryAdsManager) {
    b.State("rewardedUID", &Self::rewardedUID);
    b.State("interstitialUID", &Self::interstitialUID);
    b.State("multipleCoinReward", &Self::multipleCoinReward);
    b.State("coinsToReward", &Self::coinsToReward);
    b.Operation("ShowInterstitialAd", &Self::ShowInterstitialAd);
    b.Operation("ShowRewardedAd", &Self::ShowRewardedAd);
    b.Operation("ShowRewardedAdAfterGameCoinX2", &Self::ShowRewardedAdAfterGameCoinX2);
    b.Property("isInterstitialAdLoaded", &Self::isInterstitialAdLoaded);
    b.Property("isRewardedVideoLoading", &Self::isRewardedVideoLoading);
    b.Property("interstitialShownCount", &Self::interstitialShownCount);
    b.Property("rewardedShownCount", &Self::rewardedShownCount);
}

void PrimaryAdsManager::Awake() {
    Services::PrimaryAds().Initialize([] {});
}

void PrimaryAdsManager::OnEnable() {
    LoadInterstitialAd();
    LoadRewardedAd();
}

void PrimaryAdsManager::LoadInterstitialAd() {
    interstitialAd = Services::PrimaryAds().CreateAd(AdFormat::Interstitial, interstitialUID);
    interstitialAd->Load();
}

void PrimaryAdsManager::LoadRewardedAd() {
    rewardedAd = Services::PrimaryAds().CreateAd(AdFormat::Rewarded, rewardedUID);
    rewardedAd->Load();
    // The handlers hold the component by a checked handle: a reward that arrives after the
    // component is gone pays nothing.
    Ref<PrimaryAdsManager> self(this);
    // The event's own number is ignored: the amount paid comes from multipleCoinReward and
    // coinsToReward as they stand when the event arrives.
    rewardedAd->onUserEarnedReward = [self](int) {
        if (PrimaryAdsManager* manager = self.get()) {
            manager->HandleUserEarnedReward();
        }
    };
    rewardedAd->onFailedToLoad = [] {};
}

bool PrimaryAdsManager::isInterstitialAdLoaded() const {
    // The pointer test covers the time before OnEnable has created an advertisement.
    return interstitialAd && interstitialAd->IsLoaded();
}

bool PrimaryAdsManager::isRewardedVideoLoading() const {
    return rewardedAd && rewardedAd->IsLoaded();
}

void PrimaryAdsManager::ShowInterstitialAd() {
    if (!isInterstitialAdLoaded()) {
        return;
    }
    interstitialAd->Show();
    ++interstitialShown_;
    LoadInterstitialAd();
}

void PrimaryAdsManager::ShowRewardedAd() {
    if (!isRewardedVideoLoading()) {
        return;
    }
    rewardedAd->Show();
    ++rewardedShown_;
    LoadRewardedAd();
}

void PrimaryAdsManager::ShowRewardedAdAfterGameCoinX2() {
    // Both factors are stored before the showing because the reward handler reads them later. A
    // run of 35 coins pays 1 x 35; without a score manager the product is 0.
    multipleCoinReward = 1;
    const ScoreManager* score = ScoreManager::instance();
    coinsToReward = score ? score->coinsPerGame : 0;
    ShowRewardedAd();
}

void PrimaryAdsManager::HandleUserEarnedReward() {
    PayOutRewardedAd(multipleCoinReward, coinsToReward);
}

}  // namespace vm
