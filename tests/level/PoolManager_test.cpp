/*
 * Checks how the pool lends out copies of a template and takes them back. Each test builds its own
 * LevelWorld and calls the pool directly, without running a frame, so the effects it checks have
 * to show at once. Cars go through Spawn and Despawn, which leave the parent of a reused copy
 * alone, while row pieces go through SpawnUnder and Return, which put them under a new one. Ref
 * handles tell whether an object still exists, since they turn false when it is destroyed.
 */
#include "level/PoolManager.h"

#include <gtest/gtest.h>

#include "actors/CarController.h"
#include "level_world.h"
#include "platform/rendering.h"

namespace vm {
namespace {

using test::LevelWorld;

TEST(PoolManagerTest, SpawnHandsOutTheIdleInstanceFirstThenMakesANamedOne) {
    LevelWorld w;
    GameObject* first = w.pool->Spawn(w.carTemplate, Vector3(1, 0, 2), IdentityRotation());
    GameObject& elsewhere = w.scene.CreateObject("Elsewhere");
    // Moved away from the pool's own transform, where a fresh copy is placed, so that the parent
    // checks can tell a kept parent from a reset one.
    first->transform().SetParent(&elsewhere.transform());
    w.pool->Despawn(first);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(first->transform().parent(), &elsewhere.transform()) << "parent unchanged";

    GameObject* again = w.pool->Spawn(w.carTemplate, Vector3(5, 0, 6), IdentityRotation());
    // The single idle instance is already taken by the spawn before, so this one has to be made
    // from the template.
    GameObject* fresh = w.pool->Spawn(w.carTemplate, Vector3(7, 0, 8), IdentityRotation());
    EXPECT_EQ(again, first);
    EXPECT_TRUE(again->activeInHierarchy());
    EXPECT_EQ(again->transform().position(), Vector3(5, 0, 6));
    EXPECT_EQ(again->transform().parent(), &elsewhere.transform());
    ASSERT_NE(fresh, first);
    EXPECT_EQ(fresh->name(), "TestCar");
    EXPECT_EQ(fresh->transform().parent(), &w.pool->transform());
    EXPECT_EQ(fresh->transform().position(), Vector3(7, 0, 8));
}

TEST(PoolManagerTest, DespawningWhatNoPoolKnowsDestroysIt) {
    LevelWorld w;
    Ref<GameObject> stray = &w.scene.CreateObject("Stray");
    w.pool->Despawn(stray.get());
    EXPECT_FALSE(stray);
}

// Two colliders of one car reach the exit trigger in the same step: the second give-back must
// not pool the car a second time, or two later spawns would hand out the same object.
TEST(PoolManagerTest, AnInstanceGivenBackTwiceIsPooledOnce) {
    LevelWorld w;
    GameObject* car = w.pool->Spawn(w.carTemplate, Vector3(0, 0, 0), IdentityRotation());
    w.pool->Despawn(car);
    w.pool->Despawn(car);
    EXPECT_EQ(w.pool->CountInactive("TestCar"), 1);
    GameObject* a = w.pool->Spawn(w.carTemplate, Vector3(0, 0, 0), IdentityRotation());
    GameObject* b = w.pool->Spawn(w.carTemplate, Vector3(0, 0, 0), IdentityRotation());
    EXPECT_NE(a, b);
}

TEST(PoolManagerTest, PreloadTopsUpToAtLeastTheAskedNumber) {
    struct Case {
        int alreadyIdle;
        int expected;
    };
    for (const Case c : {Case{0, 15}, Case{3, 15}, Case{20, 20}}) {
        SCOPED_TRACE(c.alreadyIdle);
        LevelWorld w;
        std::vector<GameObject*> out;
        for (int i = 0; i < c.alreadyIdle; ++i) {
            // All copies are taken before the first goes back; giving each back at once would hand
            // the same one out again and leave only one idle.
            out.push_back(w.pool->Spawn(w.carTemplate, Vector3(0, 0, 0), IdentityRotation()));
        }
        for (GameObject* go : out) {
            w.pool->Despawn(go);
        }
        // Copies already idle count toward the 15: with 3 waiting 12 are added, with 20 waiting
        // none is added and none is removed.
        w.pool->Preload(w.carTemplate, 15);
        EXPECT_EQ(w.pool->CountInactive("TestCar"), c.expected);
        EXPECT_EQ(w.scene.FindObjectsOfType<CarController>().size(), 0u) << "all idle";
    }
}

// Row pieces outlive the row they were given back from, and come back as a new copy would: at
// the template's local pose, under the new parent. Only mesh-only copies are kept: one with a
// behaviour would not start again when reused.
TEST(PoolManagerTest, MeshOnlyPiecesOutliveTheirRowAndComeBackAsNew) {
    LevelWorld w;
    GameObject& tileTemplate = w.scene.CreateTemplate("TestTile");
    tileTemplate.AddComponent<MeshFilter>();
    tileTemplate.AddComponent<MeshRenderer>();
    tileTemplate.transform().setLocalPosition(Vector3(0, 0.5f, 0));
    w.scene.CreateObject("Look", &tileTemplate.transform()).AddComponent<MeshRenderer>();
    ASSERT_TRUE(w.pool->IsPlain(tileTemplate));
    EXPECT_FALSE(w.pool->IsPlain(*w.carTemplate));

    Ref<GameObject> row = &w.scene.CreateObject("Row");
    GameObject& tile = w.pool->SpawnUnder(tileTemplate, row->transform());
    // Moved and stretched so that the return to the template's position and scale can be seen on
    // reuse.
    tile.transform().setLocalPosition(Vector3(3, 0, 4));
    tile.transform().setLocalScale(Vector3(1, 1, 2));
    Ref<GameObject> kept = &tile;
    w.pool->Return(&tile);
    // Return must have taken the piece out from under the row by now, or it would be destroyed
    // together with its parent.
    w.scene.Destroy(row.get());
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->activeSelf());
    EXPECT_EQ(kept->transform().childCount(), 1u) << "its own look stays with it";

    GameObject& next = w.scene.CreateObject("NextRow");
    GameObject& again = w.pool->SpawnUnder(tileTemplate, next.transform());
    EXPECT_EQ(&again, kept.get());
    EXPECT_TRUE(again.activeInHierarchy());
    EXPECT_EQ(again.transform().parent(), &next.transform());
    EXPECT_EQ(again.transform().localPosition(), Vector3(0, 0.5f, 0));
    EXPECT_EQ(again.transform().localScale(), Vector3(1, 1, 1));

    Ref<GameObject> car = w.pool->Spawn(w.carTemplate, Vector3(0, 0, 0), IdentityRotation());
    w.pool->Return(car.get());
    EXPECT_FALSE(car) << "a copy with behaviours is destroyed, not kept";
}

TEST(PoolManagerTest, ASecondPoolManagerRemovesItself) {
    LevelWorld w;
    // Held by a Ref because the object is already gone when AddComponent returns, and a plain
    // pointer could not show that.
    Ref<GameObject> second = &w.scene.CreateObject("Pools 2");
    second->AddComponent<PoolManager>();
    EXPECT_FALSE(second);
    EXPECT_EQ(PoolManager::instance(), w.pool);
}

}  // namespace
}  // namespace vm
