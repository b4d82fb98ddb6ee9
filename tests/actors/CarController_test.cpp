/*
 * Runs cars, bikes and their collisions in a small test scene and checks what is left behind:
 * motion, score, combo, sounds, tipping, coins and the state of a recycled car. A test builds a
 * TrafficWorld, spawns a Vehicle from a template, then hands the car a contact through
 * CarHooks::Collide or lets the physics bring two cars together. Frames have to run after a
 * contact before velocities are read, because a push reaches the body in a fixed step. Table tests
 * build a new world for each row, so score, combo and game state do not leak between rows.
 */
#include "actors/CarController.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "vehicle_world.h"
#include "world/DemolitionEnviromentController.h"

namespace vm {
namespace {

using test::SpawnCar;
using test::TrafficWorld;
using test::Vehicle;

// A force that acts for one fixed step changes a velocity by force times this step over mass; the
// expected pushes below are worked out that way.
constexpr float kStep = Scene::kFixedDeltaTime;

// A partner standing 10 away, so that the push points along (-0.6, 0, 0.8).
GameObject& Partner(TrafficWorld& w, const Vehicle& v, const char* name, const char* tag) {
    GameObject& go = w.scene.CreateObject(name);
    go.setTag(tag);
    // The offset (6, 0, -8) has length 10, so car minus partner is (-6, 0, 8) and its unit vector
    // is (-0.6, 0, 0.8). The push expectations in the tag table rely on these numbers.
    go.transform().setPosition(v.go->transform().position() + Vector3(6, 0, -8));
    // Kinematic, so that forces and contacts do not shift the partner while frames run.
    go.AddComponent<Rigidbody>()->isKinematic = true;
    return go;
}

// Three cars 10 apart in x, so they cannot touch: one per direction at speed 12, and one so slow
// that a single frame's way is too small to apply.
TEST(CarControllerTest, DrivesAlongItsLaneGatheringTinyStepsAndStopsOnContact) {
    TrafficWorld w;
    Vehicle right = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromRight, {0, 0, 0}, 12);
    Vehicle left = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromLeft, {10, 0, 0}, 12);
    Vehicle slow = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromRight, {20, 0, 0}, 0.03f);

    w.Frame();  // 0.0005 of the slow car's way is gathered, not applied
    EXPECT_EQ(slow.go->transform().position().z, 0.0f);
    w.Frame();
    // The second frame brings the gathered way to 2 x 0.0005 = 0.001, which is applied whole.
    // Dropping the small remainders instead of keeping them would leave this car at 0 for good.
    EXPECT_NEAR(slow.go->transform().position().z, 0.001f, 1e-6);

    // With the two frames above this makes 60 frames, one second, so a car at speed 12 has gone 12
    // units: up z from the right, down z from the left.
    w.Frame(58);
    EXPECT_NEAR(right.go->transform().position().z, 12.0f, 1e-3);
    EXPECT_NEAR(left.go->transform().position().z, -12.0f, 1e-3);
    EXPECT_NEAR(left.go->transform().forward().z, -1.0f, 1e-5);
    EXPECT_NEAR(left.go->transform().position().x, 10.0f, 1e-4);

    // An untagged obstacle (the road, a kerb) does not stop it; another car does, and then
    // only the physics moves it.
    GameObject& wall = Partner(w, right, "Wall", "Untagged");
    test::CarHooks::Collide(*right.car, test::ContactWith(wall, Vector3(0)));
    EXPECT_TRUE(right.car->isMoving());
    GameObject& other = Partner(w, right, "Other", "Car");
    test::CarHooks::Collide(*right.car, test::ContactWith(other, Vector3(0)));
    EXPECT_FALSE(right.car->isMoving());
    // A moving car is driven by its controller; once stopped, its body must be dynamic or the
    // crash push would have no effect.
    EXPECT_FALSE(right.rb->isKinematic);
    w.Frame(2);
    // Clears what the crash push gave, so that any further movement could come only from the car
    // still driving itself. At speed 12 the 30 frames below would carry it 6 units.
    right.rb->setVelocity(Vector3(0));
    const float z = right.go->transform().position().z;
    w.Frame(30);
    EXPECT_NEAR(right.go->transform().position().z, z, 1e-4);
}

// One row per kind of partner. Besides the listed outcome, each row checks that the break effects
// (life component, trails, drift sound, crash sound) come with the break and not without it.
TEST(CarControllerTest, WhatEachTagDoesAndWhenItPays) {
    struct Case {
        const char* name;
        const char* tag;
        const char* otherName;
        bool playing;
        // The car has already crashed into another car before the contact under test.
        bool preBroken;
        int scoreToAdd;
        // The selected hero's score ratio; it multiplies scoreToAdd.
        float ratio;
        bool broken;
        // Halves go to the even neighbour: 50 x 1.25 = 62.5 pays 62, while 25 x 1.5 = 37.5 pays
        // 38. Rounding halves up would fail the first row, and truncating would fail the second.
        int paid;
        float push;  // expected push strength, 0 for none
        // The hero's z speed after the contact; 0 also means that his body must still be
        // kinematic.
        float heroKnockZ;
        // How many objects the combo holds afterwards. Another car's row expects 1, because only
        // the tested car handles a contact here; furniture's row expects 2, because the car enters
        // the thing as well.
        size_t comboed;
    };
    const std::vector<Case> cases = {
        {"the fist pays 50 x 1.25 = 62 and pushes 700", "Bullet", "FistHand", true, false, 50,
         1.25f, true, 62, 700, 0, 0},
        {"a projectile pays 25 x 1.5 = 38", "Bullet", "Snowball", true, false, 25, 1.5f, true, 38,
         700, 0, 0},
        {"a bullet on a broken car pushes again, pays nothing", "Bullet", "FistHand", true, true,
         50, 1, true, 0, 700, 0, 0},
        {"the hero in play is knocked along the lane", "Player", "Hero", true, false, 50, 1, true,
         0, 0, 10, 0},
        {"the hero outside play is left alone", "Player", "Hero", false, false, 50, 1, true, 0, 0,
         0, 0},
        {"the grandma breaks it", "GrandMa", "GrandMa", true, false, 50, 1, true, 0, 0, 0, 0},
        {"another car: push 500 and the combo", "Car", "Other", true, false, 50, 1, true, 0, 500, 0,
         1},
        {"street furniture: push 500, car and thing in the combo", "DemolitionEnviroment", "Bench",
         true, false, 50, 1, true, 0, 500, 0, 2},
        {"an untagged wall only stops it", "Untagged", "Wall", true, false, 50, 1, false, 0, 0, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WorldOptions o;
        // The ratio goes in through the options, so it has to be set before the world is built.
        o.heroes[0].ratio = c.ratio;
        TrafficWorld w(o);
        if (c.playing) {
            w.gm->StartGame();
        } else {
            w.gm->StartIntro();
        }
        Vehicle v = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromRight, {0, 0, 0});
        v.car->scoreToAdd = c.scoreToAdd;
        // Breaks the car first and lets that push play out. The velocity is then cleared so that
        // only the second push is measured, and the score is reset because the row expects an
        // empty combo.
        if (c.preBroken) {
            GameObject& first = Partner(w, v, "First", "Car");
            test::CarHooks::Collide(*v.car, test::ContactWith(first, Vector3(0)));
            w.Frame(3);
            v.rb->setVelocity(Vector3(0));
            w.score->ResetGameScore();
        }
        GameObject* other = nullptr;
        // The hero and the grandma are the world's own objects, since the checks below read the
        // state of the real ones; other partners are plain objects with a tag.
        if (std::string(c.tag) == "Player") {
            other = &w.player->gameObject();
        } else if (std::string(c.tag) == "GrandMa") {
            other = &w.grandMa->gameObject();
        } else {
            other = &Partner(w, v, c.otherName, c.tag);
        }
        // Brings the hero and the grandma to the same offset that Partner uses, so one push
        // direction fits all rows.
        other->transform().setPosition(v.go->transform().position() + Vector3(6, 0, -8));
        if (std::string(c.tag) == "Car") {
            // Speed 0 keeps the other car in place; driving off would change the direction of the
            // push.
            other->AddComponent<CarController>()->Speed = 0;
        }
        if (std::string(c.tag) == "DemolitionEnviroment") {
            other->AddComponent<DemolitionEnviromentController>();
        }
        // Drops lines logged during the setup, so the log check below sees just this contact.
        Log::Clear();
        const int before = w.score->score;
        test::CarHooks::Collide(*v.car, test::ContactWith(*other, Vector3(0, 0.5f, 1)));
        w.Frame(3);  // at least one fixed step

        EXPECT_EQ(v.car->isBroken, c.broken);
        EXPECT_EQ(v.car->isMoving(), !c.broken);
        EXPECT_EQ(w.score->score - before, c.paid);
        // The push acts as a force for a single fixed step: strength x step / mass along the unit
        // vector from partner to car. A strength of 0 gives a zero vector, so the same check
        // covers rows without a push.
        const Vector3 expected = Vector3(-0.6f, 0, 0.8f) * (c.push * kStep / v.rb->mass);
        EXPECT_NEAR(v.rb->velocity().x, expected.x, 0.05f);
        EXPECT_NEAR(v.rb->velocity().z, expected.z, 0.05f);
        // Exact zero: the push must stay level and gravity must not have pulled the car down
        // during these frames.
        EXPECT_EQ(v.rb->velocity().y, 0.0f);
        Rigidbody* heroBody = w.player->GetComponent<Rigidbody>();
        EXPECT_NEAR(heroBody->velocity().z, c.heroKnockZ, 0.05f);
        // The hero's body is released to the physics just when he is knocked; a kinematic body
        // would not take the speed.
        EXPECT_EQ(!heroBody->isKinematic, c.heroKnockZ != 0);
        // The line is logged for the hero in both of his rows, in play or not, and for no other
        // partner.
        EXPECT_EQ(Log::Contains("Car: OnCollisionEnter"), std::string(c.tag) == "Player");
        EXPECT_EQ(w.score->comboedObjectCount(), c.comboed);
        EXPECT_EQ(v.life->enabled(), c.broken);
        EXPECT_EQ(v.trails[2]->emitting, c.broken);
        EXPECT_EQ(v.drift->isPlaying(), c.broken);
        EXPECT_EQ(w.effects->isPlaying(), c.broken);  // the crash one-shot
    }
}

// What a vehicle does to the grandma: she dies, unless the defend booster runs or a food cart
// takes the hit; one vehicle knocks off at most one cart however often it touches her.
TEST(CarControllerTest, AVehicleAtTheGrandmaKillsHerOrCostsOneFoodCart) {
    struct Case {
        const char* name;
        bool defend;
        int carts;
        int cars;  // vehicles that reach her in turn
        // Contacts by the same vehicle; those after the first must cost nothing more. With 2
        // carts, one car touching twice leaves 1, while two cars touching once each leave 0.
        int touchesEach;
        bool dead;
        size_t cartsLeft;
    };
    const std::vector<Case> cases = {
        {"no cart: the run ends", false, 0, 1, 1, true, 0},
        {"the defend booster: she survives", true, 0, 1, 1, false, 0},
        {"one car touching twice costs one cart", false, 2, 1, 2, false, 1},
        {"two cars cost both carts", false, 2, 2, 1, false, 0},
        {"the third car finds no cart left", false, 2, 3, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrafficWorld w;
        w.gm->StartGame();
        ASSERT_EQ(w.gm->GameState(), GameState::Playing);
        if (c.defend) {
            // Started before any contact, as it has to be running when the vehicle arrives.
            w.grandMa->StartDefendBooster();
        }
        for (int i = 0; i < c.carts; ++i) {
            GameObject& cart = w.scene.CreateObject("FoodCart" + std::to_string(i));
            cart.setTag("FoodCart");
            w.grandMa->AddFoodCart(&cart);
        }
        for (int i = 0; i < c.cars; ++i) {
            // Lanes 10 apart keep the vehicles from crashing into one another, so each reaches her
            // intact.
            Vehicle v = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromRight,
                                 {10.0f * static_cast<float>(i), 0, 0});
            for (int t = 0; t < c.touchesEach; ++t) {
                test::CarHooks::Collide(
                    *v.car, test::ContactWith(w.grandMa->gameObject(), Vector3(0, 0.5f, 1)));
            }
            // The vehicle breaks and stops in each row, whether she dies, is defended or loses a
            // cart.
            EXPECT_TRUE(v.car->isBroken);
            EXPECT_FALSE(v.car->isMoving());
        }
        w.Frame(2);
        EXPECT_EQ(w.grandMa->isDead, c.dead);
        EXPECT_EQ(w.grandMa->foodCartCount(), c.cartsLeft);
        // Checked in both directions: her death ends play, and a survived hit must not.
        EXPECT_EQ(w.gm->GameState() == GameState::PreGameOver, c.dead);
    }
}

// The fist is told from other bullets by its object name, FistHand; the tag Bullet is shared with
// projectiles such as the snowball.
TEST(CarControllerTest, TheHeroIsHurtInPlayAndTheFistFliesBack) {
    TrafficWorld w;
    w.gm->StartGame();
    Vehicle a = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromLeft, {0, 0, 0});
    test::CarHooks::Collide(*a.car, test::ContactWith(w.player->gameObject(), Vector3(0)));
    EXPECT_TRUE(w.player->isDamaged);

    Vehicle b = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromRight, {10, 0, 0});
    GameObject& fist = Partner(w, b, "FistHand", "Bullet");
    // The sign of the direction tells the way the fist flies: positive going out, negative coming
    // back. It has to be outward here, or the check after the contact would prove nothing.
    ASSERT_GT(w.player->fistDirection(), 0.0f);
    test::CarHooks::Collide(*b.car, test::ContactWith(fist, Vector3(0)));
    EXPECT_LT(w.player->fistDirection(), 0.0f);
    // Any other bullet breaks the car without calling the fist back.
    Vehicle c = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromRight, {20, 0, 0});
    w.player->BackwardPushFist();
    GameObject& snowball = Partner(w, c, "Snowball", "Bullet");
    test::CarHooks::Collide(*c.car, test::ContactWith(snowball, Vector3(0)));
    EXPECT_TRUE(c.car->isBroken);
}

// No hook here: the cars start 16 apart in one lane and the physics reports the contact, so both
// controllers handle the same crash.
TEST(CarControllerTest, TwoCarsMeetingHeadOnBothBreakAndCountOnceInTheCombo) {
    TrafficWorld w;
    w.gm->StartGame();
    Vehicle a = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromRight, {0, 0, -8});
    Vehicle b = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromLeft, {0, 0, 8});
    // Ends as soon as both are broken; 120 frames bound the wait if they should miss each other.
    for (int i = 0; i < 120 && !(a.car->isBroken && b.car->isBroken); ++i) {
        w.Frame();
    }
    ASSERT_TRUE(a.car->isBroken);
    ASSERT_TRUE(b.car->isBroken);
    w.Frame(2);
    EXPECT_LT(a.rb->velocity().z, 0.0f);  // pushed back the way it came
    EXPECT_GT(b.rb->velocity().z, 0.0f);
    // Both cars report the crash, yet each is in the combo once: 2, not 4.
    EXPECT_EQ(w.score->comboedObjectCount(), 2u);
    EXPECT_TRUE(w.score->isComboRunning());
    EXPECT_EQ(w.score->score, 0);  // crashes pay through the combo, not directly
}

// The three sound sources get their clips at spawn; the drift source is then followed frame by
// frame after a crash.
TEST(CarControllerTest, InitCarFillsTheSourcesAndTheDriftSoundSwellsThenFades) {
    TrafficWorld w;
    Vehicle v = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromRight, {0, 0, 0});
    EXPECT_EQ(v.engine->clip, w.audio->carMoveSound);
    EXPECT_TRUE(v.engine->isPlaying());
    EXPECT_EQ(v.horn->clip, w.audio->carHornSound);
    EXPECT_EQ(v.drift->clip, w.audio->carDriftSound);
    EXPECT_GE(v.drift->pitch, 0.9f);
    EXPECT_LE(v.drift->pitch, 1.1f);
    // Silent until the crash, so that the swell starts from nothing.
    EXPECT_EQ(v.drift->volume, 0.0f);
    EXPECT_TRUE(v.decoration->activeSelf());

    GameObject& wall = w.scene.CreateObject("Other");
    wall.setTag("Car");
    wall.transform().setPosition(Vector3(0, 0, 30));
    test::CarHooks::Collide(*v.car, test::ContactWith(wall, Vector3(0)));
    // One sample per frame at 60 frames a second: index 29 is half a second after the crash, 119
    // is two seconds and 239 is four.
    std::vector<float> volumes;
    for (int i = 0; i < 240; ++i) {
        w.Frame();
        volumes.push_back(v.drift->volume);
    }
    // Swells for half a second, then fades out.
    EXPECT_LT(volumes[14], volumes[29]);
    EXPECT_GT(volumes[29], 0.4f);
    EXPECT_LT(volumes[119], volumes[40]);
    EXPECT_LT(volumes[239], 0.05f);
    // A fade that overshoots would leave the range 0 to 1, at either end of the curve.
    for (float vol : volumes) {
        EXPECT_LE(vol, 1.0f);
        EXPECT_GE(vol, 0.0f);
    }
}

// Eighteen steps of 5 degrees make the 90 that lay the bike flat. The side depends on the driving
// direction, so both are run.
TEST(CarControllerTest, ABrokenBikeTipsFiveDegreesAFrameAndLiesAfterEighteen) {
    for (MoveDirection d : {MoveDirection::FromRight, MoveDirection::FromLeft}) {
        SCOPED_TRACE(d == MoveDirection::FromRight ? "from the right" : "from the left");
        TrafficWorld w;
        GameObject& bikeTemplate = test::MakeCarTemplate(w.scene, "BikeTest", true);
        Vehicle bike = SpawnCar(w.scene, bikeTemplate, d, {0, 0, 0});
        w.Frame(5);  // an intact bike stays upright
        EXPECT_NEAR(bike.go->transform().localEulerAngles().z, 0.0f, 1e-3);

        GameObject& fist = Partner(w, bike, "FistHand", "Bullet");
        test::CarHooks::Collide(*bike.car, test::ContactWith(fist, Vector3(0)));
        // Euler angles are read back between 0 and 360, so lying at -90 shows as 270.
        const float lying = d == MoveDirection::FromRight ? 270.0f : 90.0f;
        const float step = d == MoveDirection::FromRight ? -5.0f : 5.0f;
        for (int frame = 1; frame <= 18; ++frame) {
            w.Frame();
            const float z = bike.go->transform().localEulerAngles().z;
            // Adding 360 before the remainder keeps the value positive. From the right, frame 1
            // gives 355 and frame 18 gives 270; from the left they give 5 and 90.
            const float expected = std::fmod(360.0f + step * static_cast<float>(frame), 360.0f);
            ASSERT_NEAR(z, expected, 0.01f) << "frame " << frame;
        }
        // Twenty more frames must not turn it further; at 5 degrees each it would roll over by
        // another 100.
        w.Frame(20);
        EXPECT_NEAR(bike.go->transform().localEulerAngles().z, lying, 0.01f);
    }
}

// Two chains of five bulbs must show the same single lit bulb, which walks to one end, turns and
// walks back.
TEST(CarControllerTest, TheGarlandLightRunsBackAndForth) {
    TrafficWorld w;
    Vehicle v = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromRight, {0, 0, 0});
    std::vector<GameObject*> chain1, chain2;
    for (int i = 0; i < 5; ++i) {
        for (auto* chain : {&chain1, &chain2}) {
            GameObject& bulb = w.scene.CreateObject("Bulb", &v.go->transform());
            // Bulbs start switched off, so one found lit was lit by the car.
            bulb.SetActive(false);
            chain->push_back(&bulb);
            (chain == &chain1 ? v.car->listGirlandSinchroLights1 : v.car->listGirlandSinchroLights2)
                .push_back(&bulb);
        }
    }
    std::vector<int> order;
    // Stops after nine different positions, enough to see both turns, or after 60 frames if the
    // light gets stuck.
    for (int frame = 0; frame < 60 && order.size() < 9; ++frame) {
        w.Frame();
        std::vector<int> lit;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(chain1[static_cast<size_t>(i)]->activeSelf(),
                      chain2[static_cast<size_t>(i)]->activeSelf());
            if (chain1[static_cast<size_t>(i)]->activeSelf()) {
                lit.push_back(i);
            }
        }
        ASSERT_EQ(lit.size(), 1u) << "frame " << frame;
        // A bulb may stay lit for several frames, so a position is noted only when it differs from
        // the last one.
        if (order.empty() || order.back() != lit[0]) {
            order.push_back(lit[0]);
        }
    }
    // The first lit bulb seen is 1. The light turns at 4 and at 0 without showing an end bulb
    // twice in a row.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 3, 2, 1, 0, 1}));
}

// Both runs break the car with GenerateCoinAfterBroke set; the coin must come from the fist's hit
// and not from a crash with another car.
TEST(CarControllerTest, TheHeroBreakingACarDropsACoinBesideIt) {
    for (bool byHero : {true, false}) {
        SCOPED_TRACE(byHero ? "by the hero" : "by a crash");
        TrafficWorld w;
        w.gm->StartGame();
        GameObject& coinTemplate = w.scene.CreateTemplate("CoinTest");
        GameObject& cars = w.scene.CreateObject("Cars");
        Vehicle v = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromRight, {4, 0, 2});
        // The coin is looked for under the car's parent, beside the car, so the car needs a parent
        // of its own here.
        v.go->transform().SetParent(&cars.transform());
        v.car->GenerateCoinAfterBroke = true;
        v.car->PointToCoin = Vector2(1.5f, -2);
        v.car->CoinLocationHeight = 1;
        v.car->prefabCoin = &coinTemplate;
        GameObject& other = Partner(w, v, byHero ? "FistHand" : "Other", byHero ? "Bullet" : "Car");
        test::CarHooks::Collide(*v.car, test::ContactWith(other, Vector3(0)));
        Transform* coin = cars.transform().Find("CoinTest");
        ASSERT_EQ(coin != nullptr, byHero);
        if (coin) {
            EXPECT_TRUE(coin->gameObject().activeInHierarchy());
            // Car position plus offset: x is 4 + 1.5 = 5.5, z is 2 - 2 = 0, as the second
            // component of PointToCoin runs along z, and y is the height 1.
            const Vector3 p = coin->position();
            EXPECT_NEAR(p.x, 5.5f, 1e-4);
            EXPECT_NEAR(p.y, 1.0f, 1e-4);
            EXPECT_NEAR(p.z, 0.0f, 1e-4);
        }
    }
}

// Checks that giving a car back undoes the fade completely, since the same object is used again as
// a new car.
TEST(CarControllerTest, ACarGivenBackMidFadeComesBackSolidOpaqueAndStill) {
    TrafficWorld w;
    Vehicle v = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromRight, {0, 0, 0});
    GameObject& fist = Partner(w, v, "FistHand", "Bullet");
    test::CarHooks::Collide(*v.car, test::ContactWith(fist, Vector3(0)));
    w.Seconds(2.0f);
    // Makes sure that the fade is really under way: the box is a trigger, the body kinematic and
    // the colour partly transparent. Without this the checks after RemoveCar could pass on an
    // untouched car.
    ASSERT_TRUE(v.life->isFading());
    ASSERT_TRUE(v.box->isTrigger);
    ASSERT_TRUE(v.rb->isKinematic);
    ASSERT_LT(v.body->sharedMaterial()->color().a, 0.9f);

    // The row is recycled while the fade runs.
    v.car->RemoveCar();
    EXPECT_FALSE(v.go->activeSelf());
    EXPECT_FALSE(v.life->enabled());
    EXPECT_FALSE(v.box->isTrigger);
    EXPECT_FALSE(v.rb->isKinematic);
    EXPECT_FLOAT_EQ(v.body->sharedMaterial()->color().a, 1.0f);
    for (TrailRenderer* t : v.trails) {
        EXPECT_FALSE(t->emitting);
        // Old points have to go too, or the trail would draw a line from the last wreck to the new
        // lane.
        EXPECT_TRUE(t->points().empty());
    }
    EXPECT_FALSE(v.drift->isPlaying());
    EXPECT_FALSE(v.decoration->activeSelf());

    // Its next life: taken from the pool, set on a lane, it must hit what it meets.
    v.go->SetActive(true);
    // Placed and turned before InitCar, the order in which a pooled car starts its next life here.
    v.go->transform().setPosition(Vector3(0, 0, -10));
    v.go->transform().setRotation(IdentityRotation());
    v.car->InitCar();
    EXPECT_FALSE(v.car->isBroken);
    EXPECT_EQ(v.rb->velocity(), Vector3(0));
    EXPECT_EQ(v.rb->angularVelocity(), Vector3(0));
    // Speed 0 keeps it at z 0 as a fixed target, 10 ahead of the reused car.
    Vehicle parked = SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromLeft, {0, 0, 0}, 0);
    // A box left as a trigger, or a body left kinematic, would show here: the car would drive
    // through the parked one without breaking.
    for (int i = 0; i < 90 && !v.car->isBroken; ++i) {
        w.Frame();
    }
    EXPECT_TRUE(v.car->isBroken);
    EXPECT_TRUE(parked.car->isBroken);
    EXPECT_LT(v.go->transform().position().z, -3.0f);  // it stopped at the other car
}

}  // namespace
}  // namespace vm
