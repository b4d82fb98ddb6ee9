#pragma once
// The first advertising network: tried first for interstitials between runs and for the
// rewarded advertisement of the game-over screen. It keeps one interstitial and one rewarded
// advertisement in flight and asks for the next right after showing one.

#include <memory>
#include <string>

#include "platform/scene.h"
#include "platform/services.h"

namespace vm {

class PrimaryAdsManager : public Behaviour {
    VM_COMPONENT(PrimaryAdsManager, Behaviour)

  public:
    // False until an interstitial has loaded (also when the component was never enabled).
    bool isInterstitialAdLoaded() const;
    // Shows the loaded interstitial and at once asks for the next one; nothing when none is
    // loaded.
    void ShowInterstitialAd();
    // Shows the loaded rewarded advertisement and at once asks for the next one.
    void ShowRewardedAd();
    // Offers the run's coins once more for watching a rewarded advertisement.
    void ShowRewardedAdAfterGameCoinX2();
    // Whether a rewarded advertisement is loaded (ready to show).
    bool isRewardedVideoLoading() const;

    int interstitialShownCount() const { return interstitialShown_; }
    int rewardedShownCount() const { return rewardedShown_; }

    // The network's reward event; pays on the main thread.
    void HandleUserEarnedReward();

  protected:
    void Awake() override;
    void OnEnable() override;

  private:
    void LoadInterstitialAd();
    void LoadRewardedAd();

    std::shared_ptr<PrimaryAd> rewardedAd;
    std::shared_ptr<PrimaryAd> interstitialAd;
    std::string rewardedUID = "vantry-mobbel-rewarded";
    std::string interstitialUID = "vantry-mobbel-interstitial";
    int multipleCoinReward = 1;
    int coinsToReward = 0;
    int interstitialShown_ = 0;
    int rewardedShown_ = 0;
};

}  // namespace vm
