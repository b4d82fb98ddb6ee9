/*
 * Tests roadside objects that give score and coins: by punches until a budget is spent, by the
 * hero walking in, or on request from outside. Each object makes its hidden coin when it is
 * prepared, and the event only shows it. Fields are therefore set before the first frame. The last
 * test adds a start platform, which owns the coins and clears them between runs.
 */
#include "world/CharacterAdditionalEnviroment.h"

#include <gtest/gtest.h>

#include <vector>

#include "hero_objects_world.h"
#include "level/StartPlatformController.h"
#include "platform/log.h"

namespace vm {
namespace {

using test::DressingHooks;
using test::DressingWorld;

TEST(CharacterAdditionalEnviroment, TheFistSpendsTheBudgetAndTheLastHitPopsTheCoin) {
    struct Case {
        int budget;
        int perHit;
        bool coinAtEnd;
        std::vector<int> paid;  // per hit, one hit more than the budget lasts
    };
    // A hit pays the smaller of its own value and what is left. A budget of 10 at 3 per hit gives
    // 3, 3, 3, then the remaining 1, then 0; a budget of 4 at 5 per hit gives 4 at once.
    const std::vector<Case> cases = {
        {10, 3, true, {3, 3, 3, 1, 0}},
        {10, 1, true, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
        {4, 5, false, {4, 0}},
    };
    for (const Case& c : cases) {
        DressingWorld w;
        w.Play();
        CharacterAdditionalEnviroment& env = w.Punchable("Prop", Vector3(4, 0, 2));
        env.ForceScoreInObject = c.budget;
        env.ForceScoreAddToPush = c.perHit;
        env.GenerateCoinAfterEndScore = c.coinAtEnd;
        int hits = 0;
        // The listener holds a reference to the local counter, so it is removed again before the
        // counter goes out of scope.
        env.OnPlayerHitEvent.AddListener(&w, [&hits] { ++hits; });
        w.Frame();
        ASSERT_EQ(env.coin() != nullptr, c.coinAtEnd);
        for (size_t i = 0; i < c.paid.size(); ++i) {
            const int before = w.score->score;
            w.Punch(env);
            EXPECT_EQ(w.score->score - before, c.paid[i])
                << c.budget << "/" << c.perHit << " hit " << i;
            // The coin shows exactly from the hit that spends the budget.
            if (c.coinAtEnd) {
                // The last entry is the hit after the budget ran out, so the one before it spends
                // the rest. With five entries the coin shows from i = 3, since 3 + 2 >= 5, and
                // stays shown at i = 4.
                EXPECT_EQ(env.coin()->activeSelf(), i + 2 >= c.paid.size()) << "hit " << i;
            }
        }
        // The event fires for every punch, also for the last one that pays nothing.
        EXPECT_EQ(hits, static_cast<int>(c.paid.size()));
        EXPECT_EQ(env.CurrentForceScoreInObject, 0);
        // Anything but the fist is no hit.
        GameObject& other = w.scene.CreateObject("Stone");
        other.setTag("Bullet");
        DressingHooks::Collide(env, test::ContactWith(other, Vector3(0)));
        EXPECT_EQ(hits, static_cast<int>(c.paid.size()));
        env.OnPlayerHitEvent.RemoveListener(&w);
    }
}

TEST(CharacterAdditionalEnviroment, TheHeroWalkingInPopsTheTriggerCoinOncePerRun) {
    DressingWorld w;
    CharacterAdditionalEnviroment& env = w.Punchable("Gate", Vector3(4, 0, 2));
    env.GenerateCoinByPlayerTrigger = true;
    env.PointToCoin = Vector2(1, -2);
    env.CoinLocationHeight = 1.5f;
    w.Frame();
    ASSERT_NE(env.coin(), nullptr);
    EXPECT_FALSE(env.coin()->activeSelf());
    // The point's two numbers are offsets on x and z: (4, 2) plus (1, -2) gives (5, 0), with the
    // height taken from its own field.
    EXPECT_EQ(env.coin()->transform().position(), Vector3(5, 1.5f, 0));
    Collider& hero = *w.player->GetComponent<Collider>();
    DressingHooks::Enter(env, hero);
    EXPECT_TRUE(env.coin()->activeSelf());
    EXPECT_TRUE(Log::Contains("OnTriggerEnter: Hero"));
    env.coin()->SetActive(false);  // collected
    DressingHooks::Enter(env, hero);
    EXPECT_FALSE(env.coin()->activeSelf());
    // Preparing the object arms the trigger again; until then a second entry leaves the collected
    // coin hidden.
    env.PrepareObject();
    DressingHooks::Enter(env, hero);
    EXPECT_TRUE(env.coin()->activeSelf());
}

TEST(CharacterAdditionalEnviroment, ACoinThePlatformClearedIsMadeAgainEveryRun) {
    DressingWorld w;
    GameObject& platformGo = w.scene.CreateObject("StartPlatform");
    platformGo.SetActive(false);
    GameObject& coins = w.scene.CreateObject("Coins", &platformGo.transform());
    GameObject& fence = w.scene.CreateObject("Fence", &platformGo.transform());
    auto* platform = platformGo.AddComponent<StartPlatformController>();
    platform->transformParentCoins = &coins.transform();
    platform->transformParentFence = &fence.transform();
    platform->prefabFence = &w.scene.CreateTemplate("FenceTest");
    // The bell hangs below a layer and not directly below the platform, yet its coin has to end up
    // in the platform's coin container.
    GameObject& layer = w.scene.CreateObject("Layer", &platformGo.transform());
    GameObject& bellGo = w.scene.CreateObject("Bell", &layer.transform());
    bellGo.transform().setPosition(Vector3(-2, 0, 3));
    auto* bell = bellGo.AddComponent<CharacterAdditionalEnviroment>();
    bell->NeedPrepareCoinForExternalEvent = true;
    platformGo.SetActive(true);
    w.Frame();
    ASSERT_NE(bell->coin(), nullptr);
    EXPECT_EQ(bell->coin()->transform().parent(), &coins.transform());

    for (int run = 0; run < 3; ++run) {
        GameObject* old = bell->coin();
        // The platform goes first: it empties the container, the bell's coin with it, and only
        // then does the bell make a new one. In the opposite order the new coin would be cleared
        // too.
        platform->PreparePlatform();
        EXPECT_EQ(bell->coin(), nullptr) << "run " << run;
        bell->PrepareObject();
        ASSERT_NE(bell->coin(), nullptr) << "run " << run;
        EXPECT_NE(bell->coin(), old);
        // One child after each run shows that the old coin has left the container and that coins
        // do not pile up.
        EXPECT_EQ(coins.transform().childCount(), 1u);
        w.Frame();
    }
}

}  // namespace
}  // namespace vm
