#pragma once
// The first advertising network: tried first for interstitials between runs. Until the device
// service layer exists, an advertisement "loads" after a short delay of game time and a show is
// counted and logged; the full-screen panel and the rewarded payout come with that layer.

#include <string>

#include "platform/scene.h"

namespace vm {

class PrimaryAdsManager : public Behaviour {
    VM_COMPONENT(PrimaryAdsManager, Behaviour)

  public:
    // Seconds an advertisement takes to load after it was requested.
    float loadSeconds = 1.0f;

    bool isInterstitialAdLoaded() const { return interstitialLoaded_; }
    // Shows the loaded interstitial and at once asks for the next one; nothing when none is
    // loaded.
    void ShowInterstitialAd();

    int interstitialShownCount() const { return interstitialShown_; }
    // Whether a rewarded advertisement is loaded.
    bool isRewardedVideoLoading() const;
    // Shows a rewarded advertisement that doubles the last run's coins.
    void ShowRewardedAdAfterGameCoinX2();

  protected:
    void OnEnable() override;

  private:
    void LoadInterstitialAd();
    void OnInterstitialLoaded();

    std::string interstitialUID = "interstitial-unit";
    bool interstitialLoaded_ = false;
    int interstitialShown_ = 0;
};

}  // namespace vm
