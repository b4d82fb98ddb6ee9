// What the pick-ups' code relies on in the shipped content: the level's coin is a spinning
// trigger with a coin controller and a look for each location, each booster kind has a
// template, and every safe row carries coin generators that make the level's coin.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "../shipped_scene.h"
#include "level/LevelGenerator.h"
#include "platform/physics.h"
#include "world/BoosterController.h"
#include "world/CoinController.h"
#include "world/CoinGeneratorController.h"

namespace vm {
namespace {

class ShippedPickUps : public test::ShippedSceneFixture {};

void ExpectPickUpShape(GameObject& pickUp) {
    const SphereCollider* trigger = pickUp.GetComponent<SphereCollider>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->isTrigger);
    for (const char* location : {"Locations/Basic", "Locations/Christmas"}) {
        EXPECT_NE(pickUp.transform().Find(location), nullptr) << location;
    }
}

TEST_F(ShippedPickUps, TheCoinAndBothBoostersAreSpinningTriggers) {
    const LevelGenerator* level = scene.FindObjectOfType<LevelGenerator>();
    ASSERT_NE(level, nullptr);
    GameObject* coin = level->prefabCoin.get();
    ASSERT_NE(coin, nullptr);
    ExpectPickUpShape(*coin);
    const CoinController* c = coin->GetComponent<CoinController>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->rotateAnimationActive);

    std::set<BoosterType> kinds;
    for (const char* name : {"BoosterSpeed", "BoosterDefend"}) {
        SCOPED_TRACE(name);
        GameObject* t = scene.FindTemplate(name);
        ASSERT_NE(t, nullptr);
        ExpectPickUpShape(*t);
        const BoosterController* b = t->GetComponent<BoosterController>();
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->rotateAnimationActive);
        kinds.insert(b->boosterType);
    }
    EXPECT_EQ(kinds.size(), 2u);
}

TEST_F(ShippedPickUps, EverySafeRowHasCoinGeneratorsMakingTheLevelsCoin) {
    const LevelGenerator* level = scene.FindObjectOfType<LevelGenerator>();
    ASSERT_NE(level, nullptr);
    for (const char* name : {"RowSidewalk", "RowGrasswalk", "RowGrasswalkThin", "MilestoneFlags",
                             "MilestoneFountain"}) {
        SCOPED_TRACE(name);
        GameObject* row = scene.FindTemplate(name);
        ASSERT_NE(row, nullptr);
        std::vector<CoinGeneratorController*> generators;
        row->GetComponentsInChildren(generators, true);
        EXPECT_FALSE(generators.empty());
        for (const CoinGeneratorController* g : generators) {
            EXPECT_EQ(g->prefabCoin.get(), level->prefabCoin.get());
            EXPECT_GE(g->generateCoinEachGame, 1);
        }
    }
}

}  // namespace
}  // namespace vm
