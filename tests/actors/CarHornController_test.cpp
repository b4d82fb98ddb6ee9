/*
 * Checks when a car's horn zone sounds the horn, at what pitch, and how the grandma answers it.
 * Cars are spawned with speed 0 so that they stay put, and one frame is run before a zone is used.
 * HornHooks::Enter then hands the zone a collider directly, except in the last test, where the
 * hero is first moved into the zone and the physics reports him. One decision depends on the
 * random generator, so that test seeds it just before the call.
 */
#include "actors/CarHornController.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/random.h"
#include "vehicle_world.h"

namespace vm {
namespace {

using test::SpawnCar;
using test::TrafficWorld;
using test::Vehicle;

// A seed whose first unit draw is below (or not below) the chance a broken car is ignored.
std::uint32_t SeedWithFirstDraw(bool below) {
    // Tries seeds from 1 upward and returns the first that fits. It ends because the chance lies
    // strictly between 0 and 1, so both outcomes turn up. The trial draw has used up the first
    // value, so the caller must seed again with the result.
    for (std::uint32_t seed = 1;; ++seed) {
        Random::InitState(seed);
        if ((Random::value() < CarHornController::kIgnoreBrokenChance) == below) {
            return seed;
        }
    }
}

TEST(CarHornControllerTest, EachZoneDrawsItsHornPitchOnce) {
    TrafficWorld w;
    std::set<float> pitches;
    for (int i = 0; i < 20; ++i) {
        Vehicle v = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromRight,
                             {static_cast<float>(i) * 10.0f, 0, 0}, 0);
        // The pitch is drawn by the time this first frame is over.
        w.Frame();
        EXPECT_GE(v.horn->pitch, CarHornController::kMinPitch);
        EXPECT_LE(v.horn->pitch, CarHornController::kMaxPitch);
        pitches.insert(v.horn->pitch);
    }
    // A set keeps distinct values, so more than 10 out of 20 shows that the zones draw separately
    // instead of sharing one pitch.
    EXPECT_GT(pitches.size(), 10u);
}

// The tag alone does not decide: another car's horn zone is tagged Player like the hero and is
// told apart by its name.
TEST(CarHornControllerTest, WhoMakesTheHornSound) {
    struct Case {
        const char* name;
        const char* tag;
        const char* objectName;
        bool ownCar;
        bool ownBroken;
        bool enteringBroken;  // the entering object is a vehicle, broken or not
        bool enteringIsCar;
        // Whether the first random draw falls below the chance of ignoring a broken car. Below it
        // the horn stays silent; the hero is honked at either way.
        bool drawBelow;
        bool honks;
    };
    const std::vector<Case> cases = {
        {"the hero", "Player", "Hero", false, false, false, false, false, true},
        {"the hero, whatever the draw", "Player", "Hero", false, false, false, false, true, true},
        {"the grandma", "GrandMa", "GrandMa", false, false, false, false, false, true},
        {"its own car", "Car", "Self", true, false, false, false, false, false},
        {"another car's horn zone", "Player", "HornTrigger", false, false, false, false, false,
         false},
        {"the hero at a broken car", "Player", "Hero", false, true, false, false, false, false},
        {"a broken car, lucky draw", "Car", "Wreck", false, false, true, true, false, true},
        {"a broken car, unlucky draw", "Car", "Wreck", false, false, true, true, true, false},
        {"an intact car", "Car", "Other", false, false, false, true, false, false},
        {"anything else", "Untagged", "Lamp", false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrafficWorld w;
        Vehicle v = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromRight, {0, 0, 0}, 0);
        w.Frame();
        if (c.ownBroken) {
            // Just the flag is set, without a crash, so a silent horn can be put down to the flag
            // alone.
            v.car->isBroken = true;
        }
        GameObject* entering = v.go;
        if (!c.ownCar) {
            GameObject& go = w.scene.CreateObject(c.objectName);
            go.setTag(c.tag);
            // Far from the car, so the physics does not report the object to the zone by itself
            // and the call below is the single entry.
            go.transform().setPosition(Vector3(30, 0, 0));
            go.AddComponent<BoxCollider>();
            if (c.enteringIsCar) {
                go.AddComponent<CarController>()->isBroken = c.enteringBroken;
            }
            entering = &go;
        }
        // Seeded after the spawn and the frame, because drawing the pitch uses the generator too
        // and would take the chosen first value.
        Random::InitState(SeedWithFirstDraw(c.drawBelow));
        test::HornHooks::Enter(*v.hornZone, *entering->GetComponent<Collider>());
        EXPECT_EQ(v.horn->isPlaying(), c.honks);
    }
}

TEST(CarHornControllerTest, TheGrandmaRaisesTheHandOnTheSideTheTrafficComesFrom) {
    for (const MoveDirection d : {MoveDirection::FromLeft, MoveDirection::FromRight}) {
        const bool fromLeft = d == MoveDirection::FromLeft;
        SCOPED_TRACE(fromLeft ? "from the left" : "from the right");
        TrafficWorld w;
        GameObject& model = w.scene.CreateObject("Model", &w.grandMa->transform());
        auto* walking = model.AddComponent<Animator>();
        // The gestures are started by state name, so the animator needs states with these names. A
        // length of one second keeps a gesture current until it is checked.
        for (const char* state : {"GrandMa_Walk", "GrandMa_LeftHandUp", "GrandMa_RightHandUp"}) {
            AnimatorState st;
            st.name = state;
            st.clip.name = state;
            st.clip.length = 1;
            walking->controller.states.push_back(st);
        }
        w.grandMa->mainGrandMaModel = &model;
        Vehicle v = SpawnCar(w.scene, *w.carTemplate, d, {0, 0, 0}, 0);
        w.Frame();
        test::HornHooks::Enter(*v.hornZone, *w.grandMa->GetComponent<Collider>());
        EXPECT_TRUE(v.horn->isPlaying());
        EXPECT_EQ(walking->currentStateName(),
                  fromLeft ? "GrandMa_LeftHandUp" : "GrandMa_RightHandUp");
    }
}

TEST(CarHornControllerTest, APlayingHornIsNotRestartedAndTheHeroWalkingInHonks) {
    TrafficWorld w;
    Vehicle v = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromRight, {0, 0, 0}, 0);
    w.Frame();
    // The hero steps into the zone 4 ahead of the car.
    w.player->transform().setPosition(Vector3(0, 0.75f, 4));
    // Gives the physics a few frames to notice him; the sound is the sign that the zone was
    // entered.
    for (int i = 0; i < 10 && !v.horn->isPlaying(); ++i) {
        w.Frame();
    }
    ASSERT_TRUE(v.horn->isPlaying());
    // Lets the sound play for a tenth of a second, so that a restart would be visible as a step
    // back in time.
    w.Frame(6);
    const float into = v.horn->time();
    EXPECT_GT(into, 0.0f);
    test::HornHooks::Enter(*v.hornZone, *w.player->GetComponent<Collider>());
    // A restarted horn would be back at 0, below the noted position.
    EXPECT_GE(v.horn->time(), into);
}

}  // namespace
}  // namespace vm
