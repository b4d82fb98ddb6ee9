#include "world/CoinController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pickup_world.h"

namespace vm {
namespace {

using test::PickUpWorld;

// The hero's box and capsule both reach the coin in the same physics step; it is still one
// coin, also when it was still rising out of a wreck; the grandma walks through coins.
TEST(CoinControllerTest, TheHeroTakesACoinOnceAndTheGrandmaNever) {
    for (bool rising : {false, true}) {
        SCOPED_TRACE(rising ? "rising" : "lying");
        PickUpWorld w;
        CoinController& coin = w.MakeCoin(Vector3(0, 1, 0));
        w.Frame();
        if (rising) {
            coin.ActivateCoin();
            w.Frame();
            ASSERT_TRUE(coin.isPlayingAppearance());
        }
        w.Walk(w.grandMa->gameObject(), coin.transform().position());
        EXPECT_EQ(w.score->coinsPerGame, 0);
        EXPECT_TRUE(coin.gameObject().activeSelf());

        const int before = w.score->coins;
        w.Walk(w.player->gameObject(), coin.transform().position());
        EXPECT_EQ(w.score->coinsPerGame, 1);
        EXPECT_EQ(w.score->coins, before + 1);
        EXPECT_TRUE(coin.isCoinCollected());
        EXPECT_FALSE(coin.gameObject().activeSelf());
        w.Frame(30);
        EXPECT_EQ(w.score->coinsPerGame, 1);
    }
}

// Heights are world heights: from 1 the coin rises to 5 and comes back to 1; made above 5 it
// turns down on its first step; either way it rests exactly at 1, where the row builders put
// coins.
TEST(CoinControllerTest, APopUpRisesToFiveAndSettlesAtOne) {
    for (float start : {1.0f, 6.0f}) {
        SCOPED_TRACE(start);
        PickUpWorld w;
        CoinController& coin = w.MakeCoin(Vector3(4, start, 2));
        w.Frame();
        coin.ActivateCoin();
        float highest = start;
        w.Frame();
        if (start > 5) {
            EXPECT_FLOAT_EQ(coin.transform().position().y, start);
        }
        int frames = 1;
        while (coin.isPlayingAppearance() && frames < 600) {
            w.Frame();
            highest = std::max(highest, coin.transform().position().y);
            ++frames;
        }
        EXPECT_FALSE(coin.isPlayingAppearance());
        EXPECT_FLOAT_EQ(highest, std::max(start, 5.0f));
        const Vector3 p = coin.transform().position();
        EXPECT_FLOAT_EQ(p.y, 1.0f);
        EXPECT_FLOAT_EQ(p.x, 4.0f);
        EXPECT_FLOAT_EQ(p.z, 2.0f);
    }
}

}  // namespace
}  // namespace vm
