#pragma once
// The local stand-ins' control panel: the outcomes the stand-in services give (a load that
// fails, a show that is skipped, a sign-in that is cancelled), how long they take, and the two
// screens they draw with: the house-ad card with its close button and the leaderboard screen.
// One lives in the scene so that content sets the screens and scenario scripts the outcomes
// (`set LocalServices.fallbackShow Skip`); without one the stand-ins use the defaults below and
// draw nothing.

#include <functional>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"

namespace vm {

enum class LoadOutcome { Succeed, Fail };
VM_ENUM(LoadOutcome, Succeed, Fail)

// Complete: watched to the end; Skip: closed early; Fail: the show never starts.
enum class ShowOutcome { Complete, Skip, Fail };
VM_ENUM(ShowOutcome, Complete, Skip, Fail)

enum class SignInOutcome { Succeed, Cancel, Fail };
VM_ENUM(SignInOutcome, Succeed, Cancel, Fail)

// What the share sheet does with a picture: keeps a dated copy in the pictures folder, as on a
// desktop; hands it to an application, as a phone's sheet does when the player picks one; or
// is closed by the player without sharing.
enum class ShareSheetOutcome { SaveCopy, PickApp, Cancel };
VM_ENUM(ShareSheetOutcome, SaveCopy, PickApp, Cancel)

class LocalServices : public Behaviour {
    VM_COMPONENT(LocalServices, Behaviour)

  public:
    // The scene's panel, else one holding the defaults.
    static LocalServices& Current();
    // The defaults as a new component has them (tests change them through Current()).
    static void ResetDefaultsForTesting();

    // Timing, in unscaled seconds.
    float loadSeconds = 0.5f;
    // Without a screen (or a card) a show ends by itself after this long.
    float headlessShowSeconds = 1.0f;
    float analyticsCheckSeconds = 0.2f;
    float signInSeconds = 0.2f;

    LoadOutcome primaryInterstitialLoad = LoadOutcome::Succeed;
    LoadOutcome primaryRewardedLoad = LoadOutcome::Succeed;
    ShowOutcome primaryShow = ShowOutcome::Complete;
    int primaryRewardAmount = 1;
    bool fallbackInitializes = true;
    LoadOutcome fallbackLoad = LoadOutcome::Succeed;
    ShowOutcome fallbackShow = ShowOutcome::Complete;
    // The fallback network's placements that pay a reward (the network's own configuration).
    std::vector<std::string> fallbackRewardedPlacements{"Rewarded_Android"};
    SignInOutcome signIn = SignInOutcome::Succeed;
    ShareSheetOutcome share = ShareSheetOutcome::SaveCopy;
    // The application a PickApp share goes to.
    std::string shareApp = "org.example.messenger";

    // The house-ad card: shown over everything while an advertisement plays on screen. The close
    // buttons call CloseAdCard and CloseLeaderboard.
    Ref<GameObject> adCard;
    Ref<Text> adCardText;
    // Localized texts of the card, in `table`.
    std::string table = "Services";
    std::string interstitialCardKey = "Key_AdCard_Interstitial";
    std::string rewardedCardKey = "Key_AdCard_Rewarded";

    // The leaderboard screen: one line per board, in this order, titled from `table`.
    Ref<GameObject> leaderboardPanel;
    Ref<Text> leaderboardTitle;
    Ref<Text> leaderboardText;
    std::vector<std::string> leaderboardIds;
    std::vector<std::string> leaderboardTitleKeys;
    // Boards keep integers; this many of their last digits are decimals on screen.
    int leaderboardDecimals = 1;
    std::string leaderboardsTitleKey = "Key_Leaderboards";
    std::string achievementsTitleKey = "Key_Achievements";

    // Run-time: what the stand-ins did.
    int adsShown = 0;
    std::string lastAdShown;
    bool isAdCardShown() const;
    bool isLeaderboardShown() const;

    // Plays an advertisement: with a screen and a card, the card stays until its close button is
    // pressed; otherwise the show ends after headlessShowSeconds. `finished` then gets
    // `outcome` (Complete or Skip) on the main thread. A card still up is closed as skipped.
    void PresentAd(bool rewarded, const std::string& name, ShowOutcome outcome,
                   std::function<void(ShowOutcome)> finished);
    // Opens the leaderboard screen with a title and one line per entry.
    void PresentBoard(const std::string& titleKey, const std::vector<std::string>& lines);
    void CloseAdCard();
    void CloseLeaderboard();

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void FinishCard(bool closedByPlayer);

    std::function<void(ShowOutcome)> cardFinished_;
    ShowOutcome cardOutcome_ = ShowOutcome::Complete;
};

}  // namespace vm
