#pragma once
// The second advertising network, used when the first has nothing ready. Until the device
// service layer exists, its network counts as initialized once the component is created and a
// show request is counted and logged.

#include <string>

#include "platform/scene.h"

namespace vm {

class FallbackAdsManager : public Behaviour {
    VM_COMPONENT(FallbackAdsManager, Behaviour)

  public:
    // Shows the interstitial placement when the network is initialized.
    void ShowInterstitialAds();
    // Whether the network is initialized (not whether a rewarded advertisement is loaded).
    bool isRewardedVideoLoading() const { return initialized_; }

    int interstitialShownCount() const { return interstitialShown_; }
    // Shows a rewarded advertisement that doubles the last run's coins.
    void ShowRewardedAdsAfterGameCoinX2();

  protected:
    void Awake() override;

  private:
    std::string interstitialUID = "Interstitial_Android";
    bool initialized_ = false;
    int interstitialShown_ = 0;
};

}  // namespace vm
