/*
 * Walks the hero or the grandma into a booster and checks that the effect lands on the grandma
 * either way, then lets a popped-up booster come to rest.
 */
#include "world/BoosterController.h"

#include <gtest/gtest.h>

#include "pickup_world.h"

namespace vm {
namespace {

using test::PickUpWorld;

// Either of them picks a booster up; the grandma gets it through the difficulty controller and
// the pick-up is gone.
TEST(BoosterControllerTest, HeroOrGrandmaStartsTheBoosterOnHer) {
    struct Case {
        bool byHero;
        BoosterType type;
    };
    // Each walker is paired with a different type, so two cases cover both collectors and both
    // effects.
    for (const Case c : {Case{true, BoosterType::DefendGrandMa},
                         Case{false, BoosterType::IncreaseGrandMaSpeedX3}}) {
        SCOPED_TRACE(c.byHero ? "hero" : "grandma");
        PickUpWorld w;
        BoosterController& booster = w.MakeBooster(Vector3(0, 1.5f, 0), c.type);
        w.Frame();
        GameObject& who = c.byHero ? w.player->gameObject() : w.grandMa->gameObject();
        w.Walk(who, booster.transform().position());
        EXPECT_FALSE(booster.gameObject().activeSelf());
        // Exactly one effect may be active, so the flag of the other booster is checked to be off.
        const bool speed = c.type == BoosterType::IncreaseGrandMaSpeedX3;
        EXPECT_EQ(w.grandMa->isSpeedBoosterActive(), speed);
        EXPECT_EQ(w.grandMa->isDefendBoosterActive(), !speed);
    }
}

TEST(BoosterControllerTest, APopUpSettlesAtOneAndAHalf) {
    PickUpWorld w;
    BoosterController& booster = w.MakeBooster(Vector3(2, 1, 2), BoosterType::DefendGrandMa);
    w.Frame();
    booster.ActivateBooster();
    // Three seconds outlast the pop-up, which starts at height 1 and has to end at exactly 1.5.
    w.Seconds(3);
    EXPECT_FALSE(booster.isPlayingAppearance());
    EXPECT_FLOAT_EQ(booster.transform().position().y, 1.5f);
}

}  // namespace
}  // namespace vm
