/*
 * Lets lifetimes run out on a pooled car and on a plain object, and checks the fade, the collider
 * changes and the state left at the end. Enabling the component starts the countdown; the car
 * comes back restored, while the plain object stays faded until ResetLifeTime is called.
 */
#include "world/LifeTimeGameObject.h"

#include <gtest/gtest.h>

#include "../actors/vehicle_world.h"

namespace vm {
namespace {

using test::SpawnCar;
using test::TrafficWorld;
using test::Vehicle;

float Alpha(MeshRenderer* r) {
    return r->sharedMaterial()->color().a;
}

TEST(LifeTimeGameObjectTest, ABrokenCarFadesFromHalfItsLifeAndIsBackInThePoolAtTheEnd) {
    TrafficWorld w;
    Vehicle v = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromRight, {0, 0, 0}, 0);
    w.Frame();
    v.life->setEnabled(true);
    EXPECT_FLOAT_EQ(v.life->currentTime, 3.0f);
    w.Seconds(1.4f);
    EXPECT_FALSE(v.life->isFading());
    EXPECT_FALSE(v.box->isTrigger);
    EXPECT_FLOAT_EQ(Alpha(v.body), 1.0f);
    // The fade covers 1.5 s to 3 s, so alpha here is (3 - 2.25) / 1.5 = 0.5, and at 2.85 s it is
    // 0.1.
    w.Seconds(0.85f);  // 2.25 s: half way through the fade
    EXPECT_TRUE(v.life->isFading());
    EXPECT_TRUE(v.box->isTrigger);
    EXPECT_TRUE(v.rb->isKinematic);
    EXPECT_NEAR(Alpha(v.body), 0.5f, 0.03f);
    w.Seconds(0.6f);  // 2.85 s
    EXPECT_TRUE(v.go->activeSelf());
    EXPECT_LT(Alpha(v.body), 0.15f);
    w.Seconds(0.3f);
    EXPECT_FALSE(v.go->activeSelf());
    EXPECT_FALSE(v.life->enabled());
    EXPECT_FALSE(v.life->isFading());
    EXPECT_FLOAT_EQ(v.life->currentTime, 3.0f);
    EXPECT_FALSE(v.box->isTrigger);
    EXPECT_FALSE(v.rb->isKinematic);
    EXPECT_FLOAT_EQ(Alpha(v.body), 1.0f);
}

TEST(LifeTimeGameObjectTest, AnythingElseIsSwitchedOffForGoodAndABodylessColliderOnlyTurnsTrigger) {
    TrafficWorld w;
    GameObject& thing = w.scene.CreateObject("Bench");
    auto* box = thing.AddComponent<BoxCollider>();
    auto* r = thing.AddComponent<MeshRenderer>();
    r->sharedMaterials = {std::make_shared<Material>(Color{0.4f, 0.3f, 0.2f, 1})};
    auto* life = thing.AddComponent<LifeTimeGameObject>();
    life->setEnabled(false);
    life->lifetime = 1.0f;
    life->colliders = {Ref<Collider>(box)};
    life->ModelMeshRender = r;
    life->setEnabled(true);  // the bench breaks
    w.Seconds(1.2f);
    EXPECT_FALSE(thing.activeSelf());
    // Unlike the car, the bench is not restored when it is switched off.
    EXPECT_TRUE(box->isTrigger);
    EXPECT_LT(Alpha(r), 0.05f);
    EXPECT_FALSE(life->enabled());

    // Activating the object again must not restart the countdown, which stays disabled.
    thing.SetActive(true);
    w.Seconds(2.0f);
    EXPECT_TRUE(thing.activeSelf());
    EXPECT_FALSE(life->enabled());
    life->ResetLifeTime();
    EXPECT_FALSE(box->isTrigger);
    EXPECT_FLOAT_EQ(Alpha(r), 1.0f);
    // The fade and the reset change alpha only, so the red of 0.4 is kept.
    EXPECT_FLOAT_EQ(r->sharedMaterial()->color().r, 0.4f);
}

}  // namespace
}  // namespace vm
