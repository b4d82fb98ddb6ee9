/*
 * Drives the hero, the camera shake and the arrow that points to the grandma through a small
 * simulated world, and checks what a player would see. Each test builds its own ActorWorld, so no
 * state passes between tests. The usual path is to start play, call the input or damage methods
 * directly, let frames or seconds pass, and then read the state back. Effects that run on timers
 * or per frame show only after that time has passed, while others are checked straight after the
 * call that causes them.
 */
#include "actors/PlayerController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "actor_world.h"
#include "actors/GrandmaIndicatorController.h"

namespace vm::test {
namespace {

// The hero's facing on the ground, as a unit (x, z).
Vector2 Facing(const PlayerController& p) {
    // The height is dropped, so the result's y holds world z. Normalizing makes up for the length
    // lost with it, which needs a forward that is not straight up or down.
    const Vector3 f = p.transform().forward();
    return glm::normalize(Vector2(f.x, f.z));
}

// The expected facings show how the sticks map to the ground: stick (x, y) becomes world (x, z) =
// (y, -x). Stick (0, 0.5) therefore faces (1, 0), and stick (0.04, 0) faces (0, -1). The dead zone
// governs the aim line alone, as even a tilt of 0.03 turns him.
TEST(HeroAim, DeadZoneAndFacing) {
    struct Case {
        const char* what;
        Vector2 shoot;
        bool moveHeld;
        Vector2 move;
        bool aimLine;
        Vector2 facing;  // (x, z) after a few frames
    };
    const Vector2 initial(0, 1);
    for (const Case& c : {
             Case{
                 "exactly 0.04 is inside the dead zone", {0.04f, 0}, false, {0, 0}, false, {0, -1}},
             Case{"0.03 turns without an aim line", {0.03f, 0}, false, {0, 0}, false, {0, -1}},
             Case{"a neutral stick keeps the facing", {0, 0}, false, {0, 0}, false, initial},
             Case{"a tilted stick aims", {0, 0.5f}, false, {0, 0}, true, {1, 0}},
             Case{"the move stick wins", {0, 0.5f}, true, {-1, 0}, false, {0, 1}},
         }) {
        ActorWorld w;
        w.Play();
        w.player->ButtonDownShootByJoystick();
        if (c.moveHeld) {
            // With both sticks held, the shoot stick alone would give (1, 0). The move stick (-1,
            // 0) gives (0, 1) instead, and the aim line stays hidden.
            w.player->ButtonDownMoveByJoystick();
            w.player->SetMoveStickValue(c.move);
        }
        w.player->SetShootStickValue(c.shoot);
        w.Frame(3);
        EXPECT_EQ(w.player->isAimLineShown(), c.aimLine) << c.what;
        const Vector2 f = Facing(*w.player);
        EXPECT_NEAR(f.x, c.facing.x, 1e-4f) << c.what;
        EXPECT_NEAR(f.y, c.facing.y, 1e-4f) << c.what;
    }
}

TEST(HeroAim, ReleaseInsideTheDeadZonePunchesAlongTheFacing) {
    ActorWorld w;
    w.Play();
    // Turned away from his initial facing (0, 1), so the check on x below shows that the tap kept
    // the facing he had.
    w.player->transform().LookAt(w.player->transform().position() + Vector3(1, 0, 0));
    // A tap: pressed and released without a tilt.
    w.player->ButtonDownShootByJoystick();
    w.player->ButtonUpShootByJoystick();
    EXPECT_TRUE(w.player->isAttacking());
    EXPECT_NEAR(Facing(*w.player).x, 1.0f, 1e-5f);
}

TEST(HeroAim, ReleaseAfterAimingTurnsThenPunches) {
    ActorWorld w;
    w.Play();
    w.player->ButtonDownShootByJoystick();
    w.player->SetShootStickValue({-0.8f, 0});
    w.Frame();
    // The stick springs back to neutral before the release. The turn made while aiming has to
    // outlast that neutral frame.
    w.player->SetShootStickValue({0, 0});
    w.Frame();
    w.player->ButtonUpShootByJoystick();
    EXPECT_TRUE(w.player->isAttacking());
    const Vector2 f = Facing(*w.player);
    EXPECT_NEAR(f.y, 1.0f, 1e-4f);  // stick left = world +z
}

TEST(HeroFist, FullReachTakesAQuarterSecondEachWay) {
    ActorWorld w;
    w.Play();
    w.player->ActivatePushFist();
    EXPECT_TRUE(w.player->isFistMoving());
    // The skin's own hand is scaled to nothing while the separate fist object is out, and gets its
    // full size back when the punch ends.
    EXPECT_EQ(w.player->HandOfFistObject->transform().localScale(), Vector3(0, 0, 0));
    EXPECT_TRUE(w.player->FistObject->activeSelf());
    float peak = 0;
    int frames = 0;
    // The frame limit ends the loop if the punch never finishes, so that the test fails on the
    // frame count instead of hanging.
    while (w.player->isAttacking() && frames < 120) {
        w.Frame();
        peak = std::max(peak, w.player->fistScaleZ());
        ++frames;
    }
    // The scale goes from 0.01 to 0.1 in 0.225 s, which is 0.4 per second or about 0.0067 per
    // frame at 60 frames a second. The highest value sampled can miss the true peak by up to one
    // such step, hence the tolerance.
    EXPECT_NEAR(peak, 0.1f, 0.007f);
    // 0.225 s out and 0.225 s back, in whole frames.
    EXPECT_NEAR(frames, 27, 1);
    EXPECT_FALSE(w.player->FistObject->activeSelf());
    EXPECT_NEAR(w.player->fistScaleZ(), 0.01f, 1e-6f);
    EXPECT_EQ(w.player->HandOfFistObject->transform().localScale(), Vector3(1, 1, 1));
}

TEST(HeroFist, BounceHalfWayComesBackAndOnlyThenAllowsANewPunch) {
    ActorWorld w;
    w.Play();
    w.player->ActivatePushFist();
    // Seven frames give about 0.01 + 7 * 0.0067 = 0.057, inside the range asserted below.
    w.Frame(7);  // about half the reach
    const float atHit = w.player->fistScaleZ();
    ASSERT_GT(atHit, 0.04f);
    ASSERT_LT(atHit, 0.08f);
    w.player->BackwardPushFist();
    EXPECT_EQ(w.player->fistDirection(), -1.0f);
    w.Frame();
    EXPECT_LT(w.player->fistScaleZ(), atHit);
    // A punch request while it returns is ignored: it keeps returning.
    w.player->ActivatePushFist();
    EXPECT_EQ(w.player->fistDirection(), -1.0f);
    int frames = 0;
    while (w.player->isAttacking() && frames < 60) {
        w.Frame();
        ++frames;
    }
    // The way back from about 0.057 takes some seven frames, one of which has already run. Had the
    // ignored request restarted the punch, the fist would first go out to 0.1 and need about
    // twenty.
    EXPECT_LE(frames, 8);
    w.player->ActivatePushFist();
    EXPECT_TRUE(w.player->isAttacking());
    EXPECT_EQ(w.player->fistDirection(), 1.0f);
}

TEST(HeroFist, FreezesOutsidePlayUntilStopGameEndsIt) {
    ActorWorld w;
    w.Play();
    w.player->ActivatePushFist();
    w.Frame(4);
    w.gm->PauseGame();
    const float frozen = w.player->fistScaleZ();
    w.Frame(10);
    // Exact equality is meant here: while paused, no frame may change the scale at all.
    EXPECT_EQ(w.player->fistScaleZ(), frozen);
    w.gm->ResumeGame();
    // No frame runs between this call and the checks, so the punch has to be ended and the fist
    // reset within the call itself.
    w.gm->GameOver();
    EXPECT_FALSE(w.player->isAttacking());
    EXPECT_NEAR(w.player->fistScaleZ(), 0.01f, 1e-6f);
}

// The hero with the parts a knock-down switches: a kinematic body, the character mover and
// the knock-down box, which is off while he stands.
struct KnockableParts {
    // Plain pointers to components held by the hero's game object, valid only while the ActorWorld
    // they came from exists.
    Rigidbody* body;
    CharacterController* mover;
    BoxCollider* box;
};

KnockableParts KnockableHero(ActorWorld& w) {
    GameObject& hero = w.player->gameObject();
    auto* body = hero.AddComponent<Rigidbody>();
    body->isKinematic = true;
    auto* mover = hero.AddComponent<CharacterController>();
    auto* box = hero.AddComponent<BoxCollider>();
    box->setEnabled(false);
    return {body, mover, box};
}

TEST(HeroKnockDown, TimersEndTheImpactAndTheStun) {
    ActorWorld w;
    auto [body, mover, box] = KnockableHero(w);
    w.Play();
    w.player->SetDamageToPlayer("Car");
    // No vehicle takes part in this test, so the body is released by hand. Otherwise the later
    // switch back to kinematic could not be seen.
    body->isKinematic = false;  // the vehicle flings him before calling
    EXPECT_TRUE(w.player->isDamaged);
    EXPECT_TRUE(box->enabled());
    EXPECT_FALSE(mover->enabled());
    EXPECT_NEAR(w.camera->amplitudeGain(), 5.0f, 1e-6f);
    EXPECT_EQ(w.player->CurrentSkin->GetComponent<Animator>()->currentStateName(),
              "Superman_Falling");
    // The waits bracket the two timers: 0.95 s and 1.05 s lie on either side of the impact's end
    // at 1 s, and the last wait reaches 3.05 s, just past the stand-up at 3 s.
    w.Seconds(0.95f);
    EXPECT_FALSE(body->isKinematic);
    w.Seconds(0.1f);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_EQ(body->velocity(), Vector3(0, 0, 0));
    w.Seconds(2.0f);
    EXPECT_FALSE(w.player->isDamaged);
    EXPECT_FALSE(box->enabled());
    EXPECT_TRUE(mover->enabled());
}

// Each knock-down keeps its own two delayed calls, so a second hit inside the stun is ended by
// the first hit's: he turns kinematic 1 s and stands up 3 s after the first hit. The stun cue's
// time left follows the call that will stand him up.
TEST(HeroKnockDown, ASecondKnockDownIsEndedByTheFirstOnesCalls) {
    ActorWorld w;
    auto [body, mover, box] = KnockableHero(w);
    w.Play();
    w.player->SetDamageToPlayer("Car");
    body->isKinematic = false;
    EXPECT_NEAR(w.player->stunTimeLeft(), 3.0f, 1e-4f);
    EXPECT_NEAR(w.player->stunFractionLeft(), 1.0f, 1e-4f);
    w.Seconds(0.5f);
    // This hit comes at 0.5 s and queues its own calls for 1.5 s and 3.5 s, while the first hit's
    // stay due at 1 s and 3 s.
    w.player->SetDamageToPlayer("Bike");
    body->isKinematic = false;
    EXPECT_NEAR(w.player->stunTimeLeft(), 2.5f, 0.02f);  // still the first hit's stand-up
    w.Seconds(0.45f);                                    // 0.95 s after the first hit
    EXPECT_FALSE(body->isKinematic);
    w.Seconds(0.1f);  // 1.05 s: the first hit's impact end ran
    EXPECT_TRUE(body->isKinematic);
    w.Seconds(1.85f);  // 2.9 s after the first hit
    EXPECT_TRUE(w.player->isDamaged);
    // The fraction is measured against the full three seconds: at 2.9 s, 0.1 s is left, or about
    // 0.033.
    EXPECT_NEAR(w.player->stunFractionLeft(), 0.1f / 3.0f, 0.02f);
    w.Seconds(0.2f);  // 3.1 s after the first hit, 2.6 s after the second
    EXPECT_FALSE(w.player->isDamaged);
    EXPECT_FALSE(box->enabled());
    EXPECT_TRUE(mover->enabled());
    EXPECT_EQ(w.player->stunTimeLeft(), 0.0f);
    // A third hit now is ended early by the second hit's stand-up, still pending at 3.5 s.
    w.player->SetDamageToPlayer("Bike");
    // The third hit lands at 3.1 s and the second hit's stand-up is due at 3.5 s, which leaves 0.4
    // s. Its own stand-up would come only at 6.1 s.
    EXPECT_NEAR(w.player->stunTimeLeft(), 0.4f, 0.02f);
    w.Seconds(0.5f);
    EXPECT_FALSE(w.player->isDamaged);
    EXPECT_EQ(w.player->stunTimeLeft(), 0.0f);
}

// A run that ends while the hero lies stunned: the next run starts with him on his feet, and the
// old timers do not fire into it.
TEST(HeroKnockDown, PreparePlayerEndsAKnockDownInProgress) {
    ActorWorld w;
    auto [body, mover, box] = KnockableHero(w);
    w.Play();
    w.player->SetDamageToPlayer("Car");
    body->isKinematic = false;
    body->setVelocity(Vector3(3, 0, 0));
    w.Seconds(0.3f);
    w.gm->GameOver();
    // Only about 0.5 s has passed since the hit, so both of its delayed calls would still be due
    // when the next run is prepared.
    w.Seconds(0.2f);
    w.gm->PrepareGame();
    EXPECT_FALSE(w.player->isDamaged);
    EXPECT_FALSE(box->enabled());
    EXPECT_TRUE(mover->enabled());
    EXPECT_TRUE(body->isKinematic);
    EXPECT_EQ(body->velocity(), Vector3(0, 0, 0));
    // A stand-up call left over from the old run would cut the new knock-down short, which the 2.9
    // s check below would catch.
    EXPECT_FALSE(w.player->IsInvoking());
    // The new run: a fresh knock-down still lasts its full three seconds.
    w.Play();
    const Vector3 start = w.player->transform().position();
    w.player->ButtonDownMoveByJoystick();
    w.player->SetMoveStickValue({0, 1});
    w.Seconds(0.2f);
    // He covers about ten units a second, so 0.2 s gives roughly two units. A limit of one leaves
    // room for frame rounding.
    EXPECT_GT(w.player->transform().position().x, start.x + 1.0f);  // he walks at once
    w.player->SetDamageToPlayer("Bike");
    w.Seconds(2.9f);
    EXPECT_TRUE(w.player->isDamaged);
    w.Seconds(0.2f);
    EXPECT_FALSE(w.player->isDamaged);
}

TEST(HeroKnockDown, InputIsIgnoredAndAReleaseDoesNotPunch) {
    ActorWorld w;
    w.Play();
    w.player->SetDamageToPlayer("Bike");
    const Vector3 at = w.player->transform().position();
    w.player->ButtonDownMoveByJoystick();
    EXPECT_FALSE(w.marker->activeSelf());
    w.player->SetMoveStickValue({1, 1});
    w.Frame(10);
    EXPECT_EQ(w.player->transform().position(), at);
    w.player->ButtonDownShootByJoystick();
    // On his feet the same tap would punch, dead zone or not. Here the press is ignored, so the
    // release has nothing to complete.
    w.player->ButtonUpShootByJoystick();
    EXPECT_FALSE(w.player->isAttacking());
    EXPECT_EQ(w.camera->amplitudeGain(), 0.0f);  // only cars shake the camera
}

TEST(HeroRun, StopGameAndPreparePlayer) {
    ActorWorld w;
    const Vector3 start = w.player->transform().position();
    w.Play();
    EXPECT_TRUE(w.moveStick->activeSelf());
    EXPECT_TRUE(w.shootStick->activeSelf());
    w.player->ButtonDownMoveByJoystick();
    w.player->SetMoveStickValue({0, 1});
    w.Seconds(0.5f);
    EXPECT_NEAR(w.player->transform().position().x - start.x, 5.0f, 0.2f);
    EXPECT_TRUE(w.marker->activeSelf());
    // Both sticks, the aim and a punch are left active on purpose, so that the end of the game has
    // to clear each of them.
    w.player->ButtonDownShootByJoystick();
    w.player->SetShootStickValue({0.5f, 0});
    w.player->ActivatePushFist();
    w.gm->GameOver();
    EXPECT_FALSE(w.moveStick->activeSelf());
    EXPECT_FALSE(w.shootStick->activeSelf());
    EXPECT_FALSE(w.player->isMoveStickHeld());
    EXPECT_FALSE(w.player->isShootStickHeld());
    EXPECT_FALSE(w.marker->activeSelf());
    EXPECT_FALSE(w.player->isAttacking());
    EXPECT_FALSE(w.player->isAimLineShown());
    Animator* a = w.player->CurrentSkin->GetComponent<Animator>();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // any state whose name begins this way passes.
    EXPECT_EQ(a->currentStateName().rfind("Superman_Defeat", 0), 0u) << a->currentStateName();
    EXPECT_EQ(a->GetFloat("Speed"), 0.0f);

    w.Seconds(1.6f);
    w.gm->PrepareGame();
    EXPECT_EQ(w.player->transform().position(), start);
    EXPECT_EQ(a->currentStateName(), "Superman_Idle");
    EXPECT_FALSE(w.player->isLyingIdle());
    // No games left: he lies.
    w.gm->GetCharacterFeaturesToPlayByCharacterID("ID_Superman")->GamesLeft = 0;
    // Called directly, without preparing the whole game again, to show that the pose is chosen
    // anew from the current number of games left.
    w.player->PreparePlayer();
    EXPECT_TRUE(w.player->isLyingIdle());
    EXPECT_EQ(a->currentStateName(), "Superman_LyingIdle");
}

TEST(HeroSkin, ChangeDropsTheOldBonesAndTheNewSkinStillPunches) {
    ActorWorld w;
    ASSERT_TRUE(w.player->HandOfFistObject);
    // Kept only to compare addresses. The old skin is freed in the next frame, so the pointer must
    // not be followed after that.
    GameObject* oldSkin = w.player->CurrentSkin.get();
    w.characters->CurrentCharacterIndex = 1;  // a skin without the arm bone
    w.player->SelectSkin();
    EXPECT_NE(w.player->CurrentSkin.get(), oldSkin);
    EXPECT_FALSE(w.player->HandOfFistObject);
    ASSERT_TRUE(w.player->FistObject);
    EXPECT_TRUE(w.player->FistObject->transform().IsChildOf(&w.player->CurrentSkin->transform()));
    EXPECT_EQ(w.player->fistScaleRatio(), 0.01f);
    w.Frame();  // the old skin is freed
    w.Play();
    // This skin has no hand to hide, so the punch has to cope with an empty HandOfFistObject. The
    // 0.6 s wait covers the full 0.45 s out and back.
    w.player->ActivatePushFist();
    w.Seconds(0.6f);
    EXPECT_FALSE(w.player->isAttacking());
}

TEST(CameraShake, FadesLinearlyAndEndsAtOnceWithoutALength) {
    ActorWorld w;
    w.camera->ShakeCamera(5, 0.5f, 5);
    EXPECT_EQ(w.camera->frequencyGain(), 5.0f);
    w.Seconds(0.25f);
    // Half of the 0.5 s has gone, so the amplitude is 5 * (1 - 0.25 / 0.5) = 2.5. The frequency
    // does not fade: it holds at 5 and drops to zero at the end.
    EXPECT_NEAR(w.camera->amplitudeGain(), 2.5f, 0.01f);
    EXPECT_EQ(w.camera->frequencyGain(), 5.0f);
    w.Seconds(0.25f);
    EXPECT_EQ(w.camera->amplitudeGain(), 0.0f);
    EXPECT_EQ(w.camera->frequencyGain(), 0.0f);
    // NaN is listed because each ordered comparison with it is false, so a plain test for a length
    // of zero or less would let it through.
    for (float length : {0.0f, -1.0f, std::nanf("")}) {
        // A normal shake is started first, so the call without a length has to stop a running one,
        // not merely decline to start.
        w.camera->ShakeCamera(3, 1, 2);
        w.camera->ShakeCamera(5, length, 5);
        EXPECT_EQ(w.camera->amplitudeGain(), 0.0f) << length;
        EXPECT_EQ(w.camera->frequencyGain(), 0.0f) << length;
        w.Frame();
        EXPECT_EQ(w.camera->shakeTimer(), 0.0f) << length;
        EXPECT_EQ(w.camera->amplitudeGain(), 0.0f) << length;
    }
}

TEST(GrandmaArrow, ShownBeyondTenUnitsWhileSheLives) {
    ActorWorld w;
    GameObject& indicator = w.scene.CreateObject("Indicator");
    GameObject& arrowObject = w.scene.CreateObject("Arrow", &indicator.transform());
    auto* arrow = indicator.AddComponent<GrandmaIndicatorController>();
    arrow->arrow = &arrowObject.transform();
    const Vector3 g = w.grandMa->transform().position();
    struct Case {
        float distance;
        bool shown;
    };
    // The limit is strict: at exactly 10 the arrow is hidden, at 10.01 it shows. The last case
    // comes after a visible one, so it also checks that the arrow is switched off again.
    for (const Case& c : {Case{10.0f, false}, Case{10.01f, true}, Case{3, false}}) {
        w.player->transform().setPosition(g + Vector3(0, 0, c.distance));
        w.Frame();
        EXPECT_EQ(arrowObject.activeSelf(), c.shown) << c.distance;
        EXPECT_EQ(indicator.transform().position(), w.player->transform().position());
    }
    w.player->transform().setPosition(g + Vector3(0, 0, 20));
    w.Frame();
    const Vector3 f = indicator.transform().forward();
    // The hero stands 20 units from her along +z, so the way to her is -z.
    EXPECT_NEAR(f.z, -1.0f, 1e-4f);
    w.Play();
    w.grandMa->ShootDownGrandMaByCar(MoveDirection::FromLeft, Vector3(0, 0, 1),
                                     &w.grandMa->gameObject());
    w.Frame();
    // He was last placed well beyond ten units, so it is her being knocked down, not the distance,
    // that hides the arrow.
    EXPECT_FALSE(arrowObject.activeSelf());
    w.Seconds(1.6f);
    w.gm->PrepareGame();
    // Preparing the game puts the hero back at his start, so he has to be moved out of range again
    // before the arrow can return.
    w.player->transform().setPosition(g + Vector3(0, 0, 20));
    w.Frame();
    EXPECT_TRUE(arrowObject.activeSelf());
}

}  // namespace
}  // namespace vm::test
