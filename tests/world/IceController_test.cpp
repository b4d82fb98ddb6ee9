/*
 * Calls the ice's trigger handler directly to check that it knocks the hero over once, during a
 * run, and pushes him toward the patch.
 */
#include "world/IceController.h"

#include <gtest/gtest.h>

#include "hero_objects_world.h"

namespace vm {
namespace {

struct IceHooks : IceController {
    static void Enter(IceController& ice, Collider& other) {
        (ice.*(&IceHooks::OnTriggerEnter))(other);
    }
};

TEST(Ice, TheHeroSlidesAndFallsOnlyInARunAndOnlyOnce) {
    test::DressingWorld w;
    GameObject& patch = w.scene.CreateObject("Ice");
    patch.transform().setPosition(Vector3(-45, 0, 0));
    auto* ice = patch.AddComponent<IceController>();
    w.Frame();
    Collider& hero = *w.player->GetComponent<Collider>();
    Rigidbody& body = *w.player->GetComponent<Rigidbody>();

    IceHooks::Enter(*ice, hero);  // before the run
    EXPECT_FALSE(w.player->isDamaged);
    EXPECT_TRUE(body.isKinematic);

    w.Play();
    GameObject& stone = w.scene.CreateObject("Stone");
    // Even during a run, a collider that is not the hero's leaves him standing.
    IceHooks::Enter(*ice, *stone.AddComponent<BoxCollider>());
    EXPECT_FALSE(w.player->isDamaged);
    IceHooks::Enter(*ice, hero);
    EXPECT_TRUE(w.player->isDamaged);
    EXPECT_FALSE(body.isKinematic);
    w.Frame();
    // The hero stands at x -50, the ice at -45: he slides toward it, 10 a second.
    EXPECT_GT(body.velocity().x, 5.0f);

    // With the speed cleared, a second push would show as more than 5 again; staying under 1
    // proves that the repeated contact adds none.
    body.setVelocity(Vector3(0));
    IceHooks::Enter(*ice, hero);  // already knocked over
    w.Frame();
    EXPECT_LT(body.velocity().x, 1.0f);
}

}  // namespace
}  // namespace vm
