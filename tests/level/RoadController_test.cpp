/*
 * Checks a road row from its building to its traffic: tiles, tunnels and signs, the speed and
 * lanes of its vehicles, the spawn timing, and how vehicles return to the pool. A test sets up the
 * template first, since a row is a copy of it, then spawns the row and runs frames before reading
 * the result. Difficulty and location are shared state of the world that the row reads. Much of a
 * row is drawn at random, so the tests check ranges, sweep over seeds or watch many spawns instead
 * of expecting one outcome.
 */
#include "level/RoadController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "actors/CarController.h"
#include "level_world.h"
#include "platform/time.h"

namespace vm {
namespace {

using test::LevelWorld;
using test::MakeRoadTemplate;

// A level world with one road template of the given vehicle kind. Changes meant for a row go into
// roadTemplate before Row() is called, because a row that already exists does not follow its
// template.
struct RoadWorld : LevelWorld {
    explicit RoadWorld(TypePoolingObjects kind = TypePoolingObjects::Car) {
        roadTemplate = &MakeRoadTemplate(scene, "TestRoad", kind);
    }
    // A row as the generator places it: from the pool, then positioned.
    RoadController& Row(float x = 0) {
        GameObject* row = pool->Spawn(roadTemplate, Vector3(x, 0, 0), IdentityRotation());
        return *row->GetComponent<RoadController>();
    }
    // Lists the vehicles now on the road, read from the children of CarsParent. The list is a
    // snapshot: running a frame can add or take back cars, so callers ask again after each one.
    std::vector<CarController*> Cars(RoadController& road) {
        std::vector<CarController*> out;
        for (Transform* c : road.CarsParent->children()) {
            if (auto* car = c->gameObject().GetComponent<CarController>()) {
                out.push_back(car);
            }
        }
        return out;
    }
    GameObject* roadTemplate = nullptr;
};

// Collects the z positions of the direct children with this name. Rounding allows an exact
// comparison in spite of rotation and float noise, and sorting makes the order of creation
// irrelevant.
std::vector<float> LocalZOf(const RoadController& road, const std::string& name) {
    std::vector<float> out;
    for (Transform* c : road.transform().children()) {
        if (c->gameObject().name() == name) {
            out.push_back(std::round(c->localPosition().z));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(RoadControllerTest, TilesTunnelsAndSigns) {
    struct Case {
        int sections;
        std::vector<float> tunnels;
    };
    // The first tunnel piece stands 67 from the middle on both sides and each further section 19
    // beyond it, so three sections give 67, 86 and 105. The tiles do not depend on the section
    // count.
    const std::vector<Case> cases = {
        {1, {-67, 67}},
        {3, {-105, -86, -67, 67, 86, 105}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sections);
        RoadWorld w;
        w.roadTemplate->GetComponent<RoadController>()->countTunnelSection = c.sections;
        w.Start();
        RoadController& road = w.Row();
        w.Frame();
        std::vector<float> tiles;
        for (const auto& t : road.roadTiles()) {
            // Left unsorted on purpose: the comparison also fixes the order of roadTiles(), from
            // the lowest z to the highest.
            tiles.push_back(t->transform().localPosition().z);
        }
        EXPECT_EQ(tiles, (std::vector<float>{-60, -40, -20, 0, 20, 40, 60}));
        EXPECT_EQ(LocalZOf(road, "TestRoadTunnel"), c.tunnels);
        for (Transform* t : road.transform().children()) {
            if (t->gameObject().name() == "TestRoadTunnel") {
                // Each piece runs away from the road along its own forward.
                EXPECT_GT(t->forward().z * t->localPosition().z, 0.0f);
            }
        }
        const std::vector<float> signs = LocalZOf(road, "TestRoadArrow");
        EXPECT_EQ(signs, (std::vector<float>{57, 57}));
        for (Transform* t : road.transform().children()) {
            if (t->gameObject().name() == "TestRoadArrow") {
                const Lane& lane = t->localPosition().x < 0 ? road.FirstLane : road.SecondLane;
                EXPECT_FLOAT_EQ(std::fabs(t->localPosition().x), 2.5f);
                EXPECT_FLOAT_EQ(t->localPosition().y, 7.8f);
                // The arrow (its up) points the way the lane's traffic goes.
                const float way = lane.laneDirection == MoveDirection::FromRight ? 1.0f : -1.0f;
                EXPECT_NEAR(t->up().z, way, 1e-4f);
            }
        }
    }
}

// On car roads the type of tile set, 0 to 2, gives the speed: type 2 runs at 10 + 2 * 2 = 14. Bike
// roads have type 3 but run at 18, not at the 16 this formula would give. The 30 seeds together
// must produce all three car speeds.
TEST(RoadControllerTest, SpeedFollowsTheTileSetAndBikeRoadsAreFast) {
    std::set<float> carSpeeds;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        RoadWorld w;
        // Seeded after the world is built and before Start, so that the draws of the row depend on
        // the seed and not on what the set-up consumed.
        Random::InitState(seed);
        w.Start();
        RoadController& road = w.Row();
        w.Frame();
        EXPECT_FLOAT_EQ(road.RoadSpeed, 10.0f + 2.0f * static_cast<float>(road.typeOfRoad()));
        EXPECT_EQ(road.roadTiles().front()->name(),
                  "TestRoadTile" + std::to_string(road.typeOfRoad()));
        carSpeeds.insert(road.RoadSpeed);
    }
    EXPECT_EQ(carSpeeds, (std::set<float>{10, 12, 14}));
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        RoadWorld w(TypePoolingObjects::Bike);
        Random::InitState(seed);
        w.Start();
        RoadController& road = w.Row();
        w.Frame();
        EXPECT_EQ(road.typeOfRoad(), 3);
        EXPECT_FLOAT_EQ(road.RoadSpeed, 18.0f);
        for (CarController* car : w.Cars(road)) {
            EXPECT_EQ(car->gameObject().name(), "TestBike");
        }
    }
}

// Every vehicle starts at the spawn point of its lane's side, heads the lane's way at the
// road's speed; over many spawns both lanes and both directions occur.
TEST(RoadControllerTest, VehiclesEnterTheirLaneFromItsSide) {
    RoadWorld w;
    w.Start();
    RoadController& road = w.Row(20);
    w.Frame();
    w.difficulty->difficultyByTime = 3.5f;
    std::set<std::pair<float, MoveDirection>> seen;
    // Remembers objects, not spawns: a vehicle that comes back from the pool is not checked again,
    // as its first sighting is the one near the spawn point.
    std::set<const GameObject*> checked;
    for (int frame = 0; frame < 60 * 30; ++frame) {
        for (CarController* car : w.Cars(road)) {
            if (!checked.insert(&car->gameObject()).second) {
                continue;
            }
            // The position is compared with a tolerance of RoadSpeed / 30, two frames of travel at
            // 60 frames a second: 0.4 at speed 12.
            const Vector3 p = car->transform().position();
            const Lane& lane = p.x < 20 ? road.FirstLane : road.SecondLane;
            const bool fromRight = car->carDirection == MoveDirection::FromRight;
            EXPECT_EQ(car->carDirection, lane.laneDirection);
            EXPECT_FLOAT_EQ(car->Speed, road.RoadSpeed);
            // Spawned this frame and moved one frame on from its spawn point.
            EXPECT_NEAR(p.z, fromRight ? -75.0f : 75.0f, road.RoadSpeed / 30.0f);
            EXPECT_NEAR(car->transform().forward().z, fromRight ? 1.0f : -1.0f, 1e-4f);
            seen.insert({p.x, car->carDirection});
        }
        w.Frame();
        if (checked.size() > 12 && seen.size() == 2) {
            break;
        }
    }
    EXPECT_GE(checked.size(), 10u);
    std::set<float> lanesUsed;
    for (const auto& s : seen) {
        // Rounded to a tenth so that float noise cannot split one lane into two entries; with the
        // row at 20 the lanes lie 2.5 to either side.
        lanesUsed.insert(std::round(s.first * 10) / 10);
    }
    EXPECT_EQ(lanesUsed, (std::set<float>{17.5f, 22.5f}));
}

TEST(RoadControllerTest, SpawnIntervalShrinksWithTheDifficulty) {
    struct Case {
        float difficulty;
        float low, high;
    };
    // The limits are 3.5 and 6.5 seconds divided by the difficulty, so 3.5 gives 1.0 to about
    // 1.86.
    for (const Case c : {Case{1, 3.5f, 6.5f}, Case{3.5f, 1.0f, 6.5f / 3.5f}}) {
        SCOPED_TRACE(c.difficulty);
        RoadWorld w;
        w.Start();
        RoadController& road = w.Row();
        w.difficulty->difficultyByTime = c.difficulty;
        float lastDue = road.nextCarSpawnTime();
        float low = 1e9f, high = 0;
        for (int frame = 0; frame < 60 * 120; ++frame) {
            w.Frame();
            // A changed due time means a spawn happened in this very frame, so the due time minus
            // the current time is the whole interval drawn. The first due time, set before the
            // difficulty was changed, is never measured.
            if (road.nextCarSpawnTime() != lastDue) {
                const float interval = road.nextCarSpawnTime() - Time::time();
                low = std::min(low, interval);
                high = std::max(high, interval);
                lastDue = road.nextCarSpawnTime();
            }
        }
        EXPECT_GE(low, c.low - 1e-4f);
        EXPECT_LE(high, c.high + 1e-4f);
        // At difficulty 1 the range is 3 seconds wide, so the shortest interval must fall below
        // 4.4 and the longest rise above 5.6. A constant interval inside the limits would fail.
        EXPECT_LT(low, c.low + (c.high - c.low) * 0.3f) << "the range is used";
        EXPECT_GT(high, c.high - (c.high - c.low) * 0.3f);
    }
}

// A row switched off for a long while spawns once when it comes back, not once per missed
// interval, and keeps its lanes and tiles.
TEST(RoadControllerTest, ReactivationSpawnsOnceAndKeepsTheRow) {
    RoadWorld w;
    w.Start();
    RoadController& road = w.Row();
    w.Seconds(2);
    const size_t tiles = road.roadTiles().size();
    const MoveDirection first = road.FirstLane.laneDirection;
    road.DeactivateRoad();
    // Even at the longest interval of 6.5 seconds, four spawns would have come due in this time.
    w.Seconds(30);
    const int idleBefore = w.pool->CountInactive("TestCar");
    road.ActivateRoad();
    w.Frame();
    EXPECT_EQ(w.Cars(road).size(), 1u);
    EXPECT_EQ(w.pool->CountInactive("TestCar"), idleBefore - 1);
    EXPECT_GE(road.nextCarSpawnTime() - Time::time(), 3.5f - 1e-3f);
    // Shorter than the smallest interval of 3.5 seconds, so a second car here could only be a
    // spawn made up for the time switched off.
    w.Seconds(3);
    EXPECT_EQ(w.Cars(road).size(), 1u);
    EXPECT_EQ(road.roadTiles().size(), tiles);
    EXPECT_EQ(road.FirstLane.laneDirection, first);
}

TEST(RoadControllerTest, DeactivationGivesEveryVehicleBack) {
    RoadWorld w;
    w.Start();
    RoadController& road = w.Row();
    w.difficulty->difficultyByTime = 3.5f;
    // Three cars can share the road because spawns come at most about 1.86 seconds apart at this
    // difficulty, while crossing the lane takes more than 10 seconds even at speed 14.
    for (int i = 0; i < 60 * 20 && w.Cars(road).size() < 3; ++i) {
        w.Frame();
    }
    ASSERT_EQ(w.Cars(road).size(), 3u);
    const int idle = w.pool->CountInactive("TestCar");
    road.DeactivateRoad();
    EXPECT_EQ(road.CarsParent->childCount(), 0u);
    EXPECT_EQ(w.pool->CountInactive("TestCar"), idle + 3);
    EXPECT_FALSE(road.gameObject().activeSelf());
    // Despawn alone leaves the parent as it is, so the road itself has to see to it that its cars
    // end up under the pool and not under the row.
    for (const auto& go : w.pool->pools["TestCar"].inactive) {
        EXPECT_EQ(go->transform().parent(), &w.pool->transform());
    }
}

// The exit lies beyond the spawn points: a car drives its whole lane and is taken back at the
// far end, once, even with two colliders; anything else in the exit stays. A zone riding ahead
// of the car (its horn zone) does not count: the car goes when its own body is in the exit.
TEST(RoadControllerTest, TheExitTakesBackCarsAtTheFarEndOnly) {
    struct Case {
        int colliders;
        bool hornZone;
    };
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{1, true}}) {
        SCOPED_TRACE(testing::Message() << c.colliders << " colliders, horn " << c.hornZone);
        RoadWorld w;
        GameObject& twin = test::MakeCarTemplate(w.scene, "TwinCar", c.colliders);
        if (c.hornZone) {
            GameObject& horn = w.scene.CreateObject("HornTrigger", &twin.transform());
            horn.transform().setLocalPosition(Vector3(0, 1, 10));
            auto* zone = horn.AddComponent<BoxCollider>();
            zone->isTrigger = true;
            zone->size = Vector3(3, 2, 4);
        }
        // Replaces the pooled vehicles before Start, so that the only car the road can spawn is
        // the one with the colliders of this case.
        w.pooler->pooledObjects = {{Ref<GameObject>(&twin)}};
        w.Start();
        RoadController& road = w.Row();
        GameObject& crate = test::MakeCrate(w.scene, Vector3(0, 1, 95));
        w.Frame();
        ASSERT_EQ(w.Cars(road).size(), 1u);
        Ref<GameObject> car = &w.Cars(road).front()->gameObject();
        // The car is still near its own end here, 75 from the middle, where it must not be caught
        // by the exit behind it.
        w.Seconds(1);
        ASSERT_TRUE(car->activeInHierarchy()) << "not taken at its own start";
        float lastZ = 0;
        // The position is stored before each frame, so lastZ is the last one on the road, before
        // the car is given back. The way from 75 to about -91 takes under 17 seconds at speed 10,
        // well within the 25 allowed. A body reaching 2 ahead touches the exit at 91, which passes
        // the limit of 90, while a horn zone reaching 12 ahead would already touch it at 81 and
        // fail.
        for (int i = 0; i < 60 * 25 && car->activeInHierarchy(); ++i) {
            lastZ = road.transform().InverseTransformPoint(car->transform().position()).z;
            w.Frame();
        }
        EXPECT_FALSE(car->activeInHierarchy());
        // The exits' inner faces are 93 from the middle; the body's front is at most 2 ahead
        // of the car's origin, the horn zone 8 to 12.
        EXPECT_GT(std::fabs(lastZ), 90.0f);
        EXPECT_EQ(car->transform().parent(), &w.pool->transform());
        const auto& idle = w.pool->pools["TwinCar"].inactive;
        // Counts this very object in the idle list, so a car pooled once per collider would show
        // up as 2.
        EXPECT_EQ(std::count(idle.begin(), idle.end(), car.get()), 1);
        EXPECT_TRUE(crate.activeInHierarchy());
    }
}

TEST(RoadControllerTest, DecorationsOnEveryTileButTheLast) {
    RoadWorld w;
    auto* config = w.roadTemplate->GetComponent<RoadController>();
    GameObject& patch = w.scene.CreateTemplate("Patch");
    GameObject& snow = w.scene.CreateTemplate("Snow");
    config->prefabRoadModifierObjectsList = {{&patch, false, false, 1}};
    config->LocationRoadModifierObjectsList = {{"Christmas", {{&snow, true, true, 2}}}};
    // Basic has no entry in the location list and falls back to the general one; Christmas has its
    // own, which replaces the general list instead of adding to it, so no Patch may appear there.
    // The location is set before the row is spawned, as the row picks its decorations while it is
    // built.
    for (const std::string location : {"Basic", "Christmas"}) {
        SCOPED_TRACE(location);
        w.characters->CurrentLocationName = location;
        RoadController& road = w.Row();
        w.Frame();
        const auto& tiles = road.roadTiles();
        for (size_t k = 0; k < tiles.size(); ++k) {
            const size_t n = tiles[k]->transform().childCount();
            if (k + 1 == tiles.size()) {
                EXPECT_EQ(n, 0u);
                continue;
            }
            EXPECT_GE(n, 1u);
            EXPECT_LE(n, 3u);
            for (Transform* d : tiles[k]->transform().children()) {
                EXPECT_EQ(d->gameObject().name(), location == "Basic" ? "Patch" : "Snow");
                // Positions are local to the tile, which keeps a strip of 1 on either side of its
                // middle line free in z.
                const Vector3 p = d->localPosition();
                EXPECT_LE(std::fabs(p.x), 6.0f);
                EXPECT_GE(std::fabs(p.z), 1.0f);
                EXPECT_LE(std::fabs(p.z), 4.0f);
            }
        }
    }
}

}  // namespace
}  // namespace vm
