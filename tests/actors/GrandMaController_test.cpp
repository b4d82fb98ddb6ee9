/*
 * Exercises the grandma's walk, death, boosters, food carts and gestures in an ActorWorld. A new
 * world starts outside play, and tests that need her to walk or die call Play first. Hits are
 * delivered by calling ShootDownGrandMaByCar directly; its outcome depends on the defend booster
 * and on the carts she still has. Time is advanced by frames and seconds, which drive the walk,
 * the booster countdowns and the blinking.
 */
#include "actors/GrandMaController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "actor_world.h"

namespace vm::test {
namespace {

// Heading about the vertical axis in degrees, from -180 to 180: 0 looks along +z, 90 along +x and
// -90 along -x. The signed range lets the two splash cases be written as plain intervals.
float Yaw(const Transform& t) {
    const Vector3 f = t.forward();
    return std::atan2(f.x, f.z) * kRadToDeg;
}

// A booster of 3 triples the pace from 0.8 to 2.4 units a second, so two seconds take her 1.6 or
// 4.8 units.
TEST(GrandMaWalk, PaceWithAndWithoutTheSpeedBooster) {
    struct Case {
        bool booster;
        float perSecond;
        float animatorSpeed;
    };
    for (const Case& c : {Case{false, 0.8f, 1}, Case{true, 2.4f, 3}}) {
        ActorWorld w;
        w.Play();
        if (c.booster) {
            w.grandMa->StartIncreaseSpeedBooster(3);
        }
        const Vector3 start = w.grandMa->transform().position();
        w.Seconds(2);
        const float walked = glm::distance(w.grandMa->transform().position(), start);
        EXPECT_NEAR(walked, 2 * c.perSecond, 1e-3f) << c.booster;
        // The score's distance must follow the way she really went, booster included.
        EXPECT_NEAR(w.score->distance, walked, 1e-4f);
        // The animator parameter stays at 8 in both rows; it is the playback speed that follows
        // the booster, which keeps the steps in time with the pace.
        EXPECT_EQ(w.walking->GetFloat("Speed"), 8.0f);
        EXPECT_EQ(w.walking->speed, c.animatorSpeed);
    }
}

TEST(GrandMaWalk, StandsStillOutsidePlay) {
    ActorWorld w;
    const Vector3 start = w.grandMa->transform().position();
    w.Seconds(1);
    EXPECT_EQ(w.grandMa->transform().position(), start);
}

TEST(GrandMaDeath, DefendBoosterMakesHerUntouchable) {
    ActorWorld w;
    w.Play();
    w.grandMa->StartDefendBooster();
    // The last argument is the object that was touched: she herself here, or one of her carts in
    // the cart tests.
    w.grandMa->ShootDownGrandMaByCar(MoveDirection::FromLeft, Vector3(0, 0, 1),
                                     &w.grandMa->gameObject());
    EXPECT_FALSE(w.grandMa->isDead);
    EXPECT_EQ(w.gm->GameState(), GameState::Playing);
    EXPECT_TRUE(w.model->activeSelf());
    EXPECT_FALSE(w.splash->activeSelf());
}

// The splash turns to the car's side by a random amount: 60 degrees either way around 90 for a car
// from the left, around -90 for one from the right.
TEST(GrandMaDeath, SplashTurnsAlongTheCarAndTheSpotIsRecorded) {
    struct Case {
        MoveDirection from;
        float low, high;
    };
    for (const Case& c :
         {Case{MoveDirection::FromLeft, 30, 150}, Case{MoveDirection::FromRight, -150, -30}}) {
        // The largest distance from the middle of the range over all seeds.
        float seen = 0;
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            ActorWorld w;
            Random::InitState(seed);
            w.Play();
            // Half a second of walking moves her off the start, so the recorded death point cannot
            // be confused with it.
            w.Seconds(0.5f);
            const Vector3 at = w.grandMa->transform().position();
            w.grandMa->ShootDownGrandMaByCar(c.from, Vector3(0, 0, 1), &w.grandMa->gameObject());
            ASSERT_TRUE(w.grandMa->isDead);
            EXPECT_EQ(w.grandMa->lastDeathPoint(), at);
            EXPECT_EQ(w.gm->GameState(), GameState::PreGameOver);
            EXPECT_FALSE(w.model->activeSelf());
            EXPECT_TRUE(w.splash->activeSelf());
            EXPECT_TRUE(w.capsule->isTrigger);
            EXPECT_FALSE(w.splashAnim->GetBool("NeedFall"));
            EXPECT_EQ(w.splash->transform().position().y, 0.0f);
            const float yaw = Yaw(w.splash->transform());
            EXPECT_GE(yaw, c.low - 1e-3f) << seed;
            EXPECT_LE(yaw, c.high + 1e-3f) << seed;
            seen = std::max(seen, std::fabs(yaw - (c.low + c.high) / 2));
            // She walks no further once dead.
            w.Seconds(0.5f);
            EXPECT_EQ(w.grandMa->transform().position(), at);
        }
        // The random part of the turn is really used.
        EXPECT_GT(seen, 20.0f);
    }
}

// The run leaves as much changed as it can (a running booster, a displaced body part, a death),
// and PrepareGame alone has to put it all back.
TEST(GrandMaDeath, PrepareAfterADeathBringsHerBack) {
    ActorWorld w;
    const Vector3 start = w.grandMa->transform().position();
    const Vector3 splashStart = w.splash->transform().position();
    w.Play();
    w.grandMa->StartIncreaseSpeedBooster(3);
    w.Seconds(1);
    // Moves a part off its rest position by hand, so that the reset has something to restore.
    w.parts[0]->transform().setLocalPosition(Vector3(0.3f, 0.1f, 0));
    w.grandMa->ShootDownGrandMaByCar(MoveDirection::FromRight, Vector3(0, 0, -1),
                                     &w.grandMa->gameObject());
    w.Seconds(1.6f);
    w.gm->PrepareGame();
    EXPECT_FALSE(w.grandMa->isDead);
    EXPECT_EQ(w.grandMa->transform().position(), start);
    EXPECT_EQ(w.splash->transform().position(), splashStart);
    EXPECT_FALSE(w.splash->activeSelf());
    EXPECT_TRUE(w.model->activeSelf());
    EXPECT_FALSE(w.capsule->isTrigger);
    EXPECT_FALSE(w.grandMa->isSpeedBoosterActive());
    // The ratio has to return to 1 together with the booster flag, or the next run would start at
    // triple pace.
    EXPECT_EQ(w.grandMa->speedRatio(), 1.0f);
    EXPECT_EQ(w.walking->speed, 1.0f);
    EXPECT_EQ(w.parts[0]->transform().localPosition(), Vector3(0, 0, 0));
    EXPECT_EQ(w.PartColor(0), GrandMaController::kPlainColor);
}

// The booster lasts 20 seconds and blinks faster for the last two. Play is not started here, so
// the countdown is seen to run outside it as well.
TEST(GrandMaBoosters, CountdownWarningAndEnd) {
    ActorWorld w;
    w.grandMa->StartDefendBooster();
    EXPECT_TRUE(w.grandMa->isBlinking());
    EXPECT_EQ(w.grandMa->blinkPhaseSeconds(), 0.3f);
    // The first lit phase comes on the next blink step.
    w.Frame();
    EXPECT_TRUE(w.grandMa->isColorPhase());
    EXPECT_EQ(w.PartColor(0), GrandMaController::kDefendBoosterColor);
    EXPECT_EQ(w.PartColor(1), GrandMaController::kDefendBoosterColor);
    // With the frame above this is just short of 18 seconds, still the slow blink. The next 0.2
    // passes 18 and switches to phases of 0.1, and the 2.0 after that passes 20 and ends the
    // booster.
    w.Seconds(17.9f);
    EXPECT_EQ(w.grandMa->blinkPhaseSeconds(), 0.3f);
    w.Seconds(0.2f);
    EXPECT_EQ(w.grandMa->blinkPhaseSeconds(), 0.1f);
    EXPECT_TRUE(w.grandMa->isDefendBoosterActive());
    w.Seconds(2.0f);
    EXPECT_FALSE(w.grandMa->isDefendBoosterActive());
    EXPECT_FALSE(w.grandMa->isBlinking());
    // The parts must end on the plain colour even if the booster runs out during a lit phase.
    EXPECT_EQ(w.PartColor(0), GrandMaController::kPlainColor);
}

// Both orders of starting are played, five seconds apart, and read 21 seconds after the first
// start, when the first booster is over and the second still has four seconds left.
TEST(GrandMaBoosters, SpeedColourWinsAndDefendTakesOverWhenItEnds) {
    {
        ActorWorld w;
        w.grandMa->StartDefendBooster();
        w.Seconds(5);
        w.grandMa->StartIncreaseSpeedBooster(3);
        w.Seconds(1);
        EXPECT_EQ(w.grandMa->currentBlinkColor(), GrandMaController::kSpeedBoosterColor);
        // The speed booster (20 s) outlives the defend one (15 s left): speed colour all along.
        w.Seconds(15);
        EXPECT_FALSE(w.grandMa->isDefendBoosterActive());
        EXPECT_TRUE(w.grandMa->isBlinking());
        EXPECT_EQ(w.grandMa->currentBlinkColor(), GrandMaController::kSpeedBoosterColor);
    }
    // One world at a time: the managers are single instances.
    ActorWorld v;
    v.grandMa->StartIncreaseSpeedBooster(3);
    v.Seconds(5);
    v.grandMa->StartDefendBooster();
    // The speed booster ended at 20 seconds; the defend one, started at 5, runs until 25 and now
    // gives the colour.
    v.Seconds(16);
    EXPECT_FALSE(v.grandMa->isSpeedBoosterActive());
    EXPECT_TRUE(v.grandMa->isBlinking());
    EXPECT_EQ(v.grandMa->currentBlinkColor(), GrandMaController::kDefendBoosterColor);
}

TEST(GrandMaFoodCarts, EachCartTakesOneHit) {
    ActorWorld w;
    w.Play();
    GameObject& older = w.scene.CreateObject("CartA");
    older.setTag("FoodCart");
    GameObject& newer = w.scene.CreateObject("CartB");
    newer.setTag("FoodCart");
    w.grandMa->AddFoodCart(&older);
    w.grandMa->AddFoodCart(&newer);
    // Adding a cart she already has must not count twice, or it would take two hits for her.
    w.grandMa->AddFoodCart(&newer);
    ASSERT_EQ(w.grandMa->foodCartCount(), 2u);
    GameObject& self = w.grandMa->gameObject();
    // She is touched herself, yet a cart takes the hit: the one added first goes and the newer one
    // stays.
    w.grandMa->ShootDownGrandMaByCar(MoveDirection::FromLeft, Vector3(0, 0, 1), &self);
    ASSERT_EQ(w.grandMa->foodCartCount(), 1u);
    EXPECT_EQ(w.grandMa->foodCarts()[0].get(), &newer);
    EXPECT_TRUE(w.grandMa->haveFoodCart);
    // This time the car touches the cart itself, which costs that cart and spares her.
    w.grandMa->ShootDownGrandMaByCar(MoveDirection::FromLeft, Vector3(0, 0, 1), &newer);
    EXPECT_FALSE(w.grandMa->haveFoodCart);
    EXPECT_FALSE(w.grandMa->isDead);
    // With no cart left the same call is deadly.
    w.grandMa->ShootDownGrandMaByCar(MoveDirection::FromLeft, Vector3(0, 0, 1), &self);
    EXPECT_TRUE(w.grandMa->isDead);
}

// The platform throws a used cart away between runs while she still lists it: a cart that is
// gone takes no hit for her.
TEST(GrandMaFoodCarts, ACartThatIsGoneTakesNoHit) {
    ActorWorld w;
    w.Play();
    GameObject& cart = w.scene.CreateObject("Cart");
    cart.setTag("FoodCart");
    w.grandMa->AddFoodCart(&cart);
    // Destroyed behind her back; she has not been told to drop it from her list.
    w.scene.Destroy(&cart);
    GameObject& self = w.grandMa->gameObject();
    w.grandMa->ShootDownGrandMaByCar(MoveDirection::FromLeft, Vector3(0, 0, 1), &self);
    // The flag must be cleared as well, though the cart was lost without a hit.
    EXPECT_FALSE(w.grandMa->haveFoodCart);
    EXPECT_TRUE(w.grandMa->isDead);
}

// The argument picks the hand: true raises the left, false the right. Each call replaces the
// gesture before it at once, without a frame in between.
TEST(GrandMaGestures, HandsFollowTheCall) {
    ActorWorld w;
    w.grandMa->PlayHandUpAnimation(true);
    EXPECT_EQ(w.walking->currentStateName(), "GrandMa_LeftHandUp");
    w.grandMa->PlayHandUpAnimation(false);
    EXPECT_EQ(w.walking->currentStateName(), "GrandMa_RightHandUp");
    w.grandMa->PlayHandPushAnimation();
    EXPECT_EQ(w.walking->currentStateName(), "GrandMa_RightHand_Push");
}

}  // namespace
}  // namespace vm::test
