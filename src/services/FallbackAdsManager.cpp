#include "services/FallbackAdsManager.h"

#include "core/NotBuiltYet.h"
#include "platform/log.h"

namespace vm {

VM_REFLECT(FallbackAdsManager) {
    b.State("interstitialUID", &Self::interstitialUID);
    b.Operation("ShowInterstitialAds", &Self::ShowInterstitialAds);
    b.Property("isRewardedVideoLoading", &Self::isRewardedVideoLoading);
    b.Property("interstitialShownCount", &Self::interstitialShownCount);
    b.Operation("ShowRewardedAdsAfterGameCoinX2", &Self::ShowRewardedAdsAfterGameCoinX2);
}

void FallbackAdsManager::Awake() {
    initialized_ = true;
}

void FallbackAdsManager::ShowInterstitialAds() {
    if (!initialized_) {
        return;
    }
    ++interstitialShown_;
    Log::Message("Interstitial shown: " + interstitialUID);
}

void FallbackAdsManager::ShowRewardedAdsAfterGameCoinX2() {
    LogNotBuiltYet("FallbackAdsManager.ShowRewardedAdsAfterGameCoinX2");
}

}  // namespace vm
