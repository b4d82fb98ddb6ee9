/*
 * Turns a multiplier and a coin count into one bounded amount and hands the result to the score,
 * game and analytics managers in that order, skipping a manager that is absent.
 */
#include "services/RewardedPayout.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "flow/GameManager.h"
#include "scoring/ScoreManager.h"
#include "services/AnalyticsManager.h"

namespace vm {

void PayOutRewardedAd(int multiplier, int coins) {
    // Multiplied in 64 bits so that the product cannot overflow before it is clamped: 2 x
    // 1,500,000,000 gives 3,000,000,000, which is paid as 2,147,483,647.
    const int64_t product = static_cast<int64_t>(multiplier) * coins;
    const int n = static_cast<int>(std::clamp<int64_t>(product, std::numeric_limits<int>::min(),
                                                       std::numeric_limits<int>::max()));
    if (ScoreManager* score = ScoreManager::instance()) {
        score->AddRewardedCoins(n);
    }
    if (GameManager* gm = GameManager::instance()) {
        gm->AddRewardDataFromInstallGame();
        gm->SetTotalGameData();
        gm->SaveGameData();
        gm->whatchedRewardedAdInLastGame = true;
    }
    if (AnalyticsManager* analytics = AnalyticsManager::instance()) {
        analytics->SendEventToAnalyticsWithNumberParametr("event_get_tarnel_reward",
                                                          "CoinsTarnelReward", n);
    }
}

}  // namespace vm
