/*
 * Checks that rewarded advertisements from two networks pay the coins of the finished run exactly
 * when they should, and that readiness is reported truthfully. A payment test ends a run, sets the
 * coins it collected, shows an advertisement and lets time pass until the outcome chosen in the
 * local services arrives. The result is then read from the score, the save and the analytics file.
 * Readiness is tested in bare scenes, where loads are made to succeed or fail before the managers
 * are added.
 */
#include "services/PrimaryAdsManager.h"

#include <gtest/gtest.h>

#include "services/FallbackAdsManager.h"
#include "services_world.h"

namespace vm {
namespace {

using test::ServicesWorld;

// A run that collected `coins`, ended and reached the game-over screen.
void EndRunWithCoins(ServicesWorld& s, int coins) {
    // The coins are set after the game-over screen has been reached, so the run's own ending does
    // not bank them and a later rise in the total comes from the reward.
    s.RunToGameOver();
    s.w.score->coinsPerGame = coins;
}

TEST(RewardedAdTest, AWatchedAdPaysTheRunsCoinsOnceMoreSavesAndReports) {
    ServicesWorld s;
    const int before = s.w.score->coins;
    EndRunWithCoins(s, 25);
    ASSERT_TRUE(s.w.primary->isRewardedVideoLoading());
    s.w.primary->ShowRewardedAdAfterGameCoinX2();
    // Nothing is paid inside the call: the reward arrives from the network a second later.
    EXPECT_EQ(s.w.score->coinsRewardPerGame, 0);
    // A little over the one second that the network takes to deliver the reward.
    s.w.Seconds(1.1f);
    EXPECT_EQ(s.w.score->coins, before + 25);
    EXPECT_EQ(s.w.score->coinsRewardPerGame, 25);
    EXPECT_TRUE(s.w.gm->whatchedRewardedAdInLastGame);
    const auto saved = s.w.ReadSave();
    ASSERT_TRUE(saved);
    // The payment has to be in the save already, with no further step by the player, or closing
    // the game now would lose it.
    EXPECT_EQ(saved->TotalCoins, before + 25);
    EXPECT_EQ(saved->RewardCoinsFromInstallGame, 25);
    const auto events = s.Events("event_get_tarnel_reward");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["params"].dump(), R"({"CoinsTarnelReward":25})");
    // The next one was asked for at once.
    s.w.Seconds(0.2f);
    EXPECT_TRUE(s.w.primary->isRewardedVideoLoading());
}

TEST(RewardedAdTest, OnlyARewardedShowThatStartedAndCompletedPays) {
    struct Case {
        const char* name;
        ShowOutcome primary;
        ShowOutcome fallback;
        bool usePrimary;
        int paid;
    };
    // The network that is not shown is set to complete in these cases, so a zero can be put down
    // to the outcome of the one under test.
    for (const Case& c :
         {Case{"primary skipped", ShowOutcome::Skip, ShowOutcome::Complete, true, 0},
          Case{"primary failed", ShowOutcome::Fail, ShowOutcome::Complete, true, 0},
          Case{"fallback completed", ShowOutcome::Complete, ShowOutcome::Complete, false, 7},
          Case{"fallback skipped", ShowOutcome::Complete, ShowOutcome::Skip, false, 0},
          Case{"fallback failed", ShowOutcome::Complete, ShowOutcome::Fail, false, 0}}) {
        SCOPED_TRACE(c.name);
        ServicesWorld s;
        LocalServices::Current().primaryShow = c.primary;
        LocalServices::Current().fallbackShow = c.fallback;
        EndRunWithCoins(s, 7);
        if (c.usePrimary) {
            s.w.primary->ShowRewardedAdAfterGameCoinX2();
        } else {
            ASSERT_TRUE(s.w.fallback->isRewardedVideoLoading());
            s.w.fallback->ShowRewardedAdsAfterGameCoinX2();
        }
        s.w.Seconds(1.5f);
        EXPECT_EQ(s.w.score->coinsRewardPerGame, c.paid);
        // The flag and the analytics event go together with the payment: a show that pays nothing
        // leaves no trace in either.
        EXPECT_EQ(s.w.gm->whatchedRewardedAdInLastGame, c.paid > 0);
        EXPECT_EQ(s.Events("event_get_tarnel_reward").size(), c.paid > 0 ? 1u : 0u);
    }
}

TEST(RewardedAdTest, AFallbackCompletionWithoutAStartPaysNothing) {
    ServicesWorld s;
    EndRunWithCoins(s, 5);
    s.w.fallback->ShowRewardedAdsAfterGameCoinX2();  // sets the coins; the show is not delivered
    // Drops the show that was just requested, so that no callback of its own arrives and the calls
    // below decide the order.
    Services::ResetForTesting();
    // Completed, but no start was reported before it, so the 5 coins remain unpaid.
    s.w.fallback->OnShowComplete("Rewarded_Android", AdShowCompletion::Completed);
    EXPECT_EQ(s.w.score->coinsRewardPerGame, 0);
    s.w.fallback->OnShowStart("Rewarded_Android");
    s.w.fallback->OnShowComplete("Rewarded_Android", AdShowCompletion::Completed);
    EXPECT_EQ(s.w.score->coinsRewardPerGame, 5);
    // The start is used up by its completion.
    s.w.fallback->OnShowComplete("Rewarded_Android", AdShowCompletion::Completed);
    EXPECT_EQ(s.w.score->coinsRewardPerGame, 5);
}

TEST(AdReadinessTest, NothingLoadedAnswersFalse) {
    // A primary manager that was never enabled has no advertisement at all.
    {
        Scene scene;
        Services::ResetForTesting();
        GameObject& go = scene.CreateObject("Ads");
        // Switched off before the component is added, so the manager is not enabled by the frame
        // below.
        go.SetActive(false);
        auto* primary = go.AddComponent<PrimaryAdsManager>();
        scene.RunFrame(1.0f);
        EXPECT_FALSE(primary->isInterstitialAdLoaded());
        EXPECT_FALSE(primary->isRewardedVideoLoading());
        // Asking for a show with nothing loaded must do nothing, and must not raise the count of
        // shown advertisements either.
        primary->ShowInterstitialAd();
        EXPECT_EQ(primary->interstitialShownCount(), 0);
    }
    // Loads that fail leave both networks with nothing to offer, the fallback initialized or not.
    struct Case {
        const char* name;
        bool initializes;
        LoadOutcome load;
        bool fallbackReady;
    };
    // The fallback needs both its initialization and its load to succeed. The third case fails the
    // first of these, and the primary network must still be ready there because it depends on its
    // own loads alone.
    for (const Case& c : {Case{"loaded", true, LoadOutcome::Succeed, true},
                          Case{"load failed", true, LoadOutcome::Fail, false},
                          Case{"not initialized", false, LoadOutcome::Succeed, false}}) {
        SCOPED_TRACE(c.name);
        Scene scene;
        Services::ResetForTesting();
        LocalServices::Current().fallbackInitializes = c.initializes;
        LocalServices::Current().fallbackLoad = c.load;
        LocalServices::Current().primaryRewardedLoad = c.load;
        LocalServices::Current().primaryInterstitialLoad = c.load;
        GameObject& go = scene.CreateObject("Ads");
        auto* primary = go.AddComponent<PrimaryAdsManager>();
        auto* fallback = go.AddComponent<FallbackAdsManager>();
        // Sixty frames make one second, time for the initialization and then the loads to answer.
        for (int i = 0; i < 60; ++i) {
            scene.RunFrame(1.0f / 60.0f);
        }
        EXPECT_EQ(fallback->isRewardedVideoLoading(), c.fallbackReady);
        EXPECT_EQ(primary->isRewardedVideoLoading(), c.load == LoadOutcome::Succeed);
        EXPECT_EQ(primary->isInterstitialAdLoaded(), c.load == LoadOutcome::Succeed);
        // Chosen outcomes are shared state, so they are cleared before the next case or test.
        Services::ResetForTesting();
    }
}

}  // namespace
}  // namespace vm
