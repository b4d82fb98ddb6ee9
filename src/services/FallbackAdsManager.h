#pragma once
// The second advertising network, used when the first has nothing ready. Its placements load
// once at creation and again after each completed show; this component is their listener.

#include <string>

#include "platform/scene.h"
#include "platform/services.h"

namespace vm {

class FallbackAdsManager : public Behaviour {
    VM_COMPONENT(FallbackAdsManager, Behaviour)

  public:
    // Show the placement when the network is initialized.
    void ShowInterstitialAds();
    void ShowRewardedAds();
    // Offers the run's coins once more for watching a rewarded advertisement.
    void ShowRewardedAdsAfterGameCoinX2();
    // Whether a rewarded advertisement is loaded (an initialized network with nothing loaded
    // has nothing to offer).
    bool isRewardedVideoLoading() const;

    int interstitialShownCount() const { return interstitialShown_; }

    // The network's listener.
    void OnShowStart(const std::string& placement);
    void OnShowComplete(const std::string& placement, AdShowCompletion state);

  protected:
    void Awake() override;

  private:
    FallbackAdListener Listener();
    void Load(const std::string& placement);

    bool _testMode = false;
    std::string _gameID = "vantry-mobbel-game";
    std::string rewardedUID = "Rewarded_Android";
    std::string interstitialUID = "Interstitial_Android";
    int multipleCoinReward = 1;
    int coinsToReward = 0;
    bool isRewardedAdsStartShowing = false;
    int interstitialShown_ = 0;
};

}  // namespace vm
