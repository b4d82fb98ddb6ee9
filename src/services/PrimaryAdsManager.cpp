#include "services/PrimaryAdsManager.h"

#include "core/NotBuiltYet.h"
#include "platform/log.h"

namespace vm {

VM_REFLECT(PrimaryAdsManager) {
    b.Field("loadSeconds", &Self::loadSeconds);
    b.State("interstitialUID", &Self::interstitialUID);
    b.Operation("ShowInterstitialAd", &Self::ShowInterstitialAd);
    b.Property("isInterstitialAdLoaded", &Self::isInterstitialAdLoaded);
    b.Property("interstitialShownCount", &Self::interstitialShownCount);
    b.Property("isRewardedVideoLoading", &Self::isRewardedVideoLoading);
    b.Operation("ShowRewardedAdAfterGameCoinX2", &Self::ShowRewardedAdAfterGameCoinX2);
}

void PrimaryAdsManager::OnEnable() {
    LoadInterstitialAd();
}

void PrimaryAdsManager::LoadInterstitialAd() {
    // One advertisement in flight: a new request replaces the one still loading.
    CancelInvoke();
    interstitialLoaded_ = false;
    Invoke(&PrimaryAdsManager::OnInterstitialLoaded, loadSeconds);
}

void PrimaryAdsManager::OnInterstitialLoaded() {
    interstitialLoaded_ = true;
}

void PrimaryAdsManager::ShowInterstitialAd() {
    if (!interstitialLoaded_) {
        return;
    }
    ++interstitialShown_;
    Log::Message("Interstitial shown: " + interstitialUID);
    LoadInterstitialAd();
}

bool PrimaryAdsManager::isRewardedVideoLoading() const {
    return false;
}

void PrimaryAdsManager::ShowRewardedAdAfterGameCoinX2() {
    LogNotBuiltYet("PrimaryAdsManager.ShowRewardedAdAfterGameCoinX2");
}

}  // namespace vm
