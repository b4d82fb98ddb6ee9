/*
 * Checks which vehicles the pooler hands out for the current location and when it fills the pool
 * for them. Each test adjusts the pooler's lists before Start, then draws through GetNewCar and
 * GetNewBike. The names drawn show which list is in use, and the number of idle objects shows
 * whether a preload took place.
 */
#include "level/CarListPooler.h"

#include <gtest/gtest.h>

#include <set>

#include "level_world.h"

namespace vm {
namespace {

using test::LevelWorld;
using test::MakeCarTemplate;

// Wraps the templates in the element type that the location lists take, keeping their order.
std::vector<CarElement> Elements(std::initializer_list<GameObject*> templates) {
    std::vector<CarElement> out;
    for (GameObject* t : templates) {
        out.push_back({Ref<GameObject>(t)});
    }
    return out;
}

// Draws forty times so that each entry of a short list has ample chance to appear. Every vehicle
// goes straight back, so one at most is out at a time and the idle counts are the same afterwards.
// The list must not be empty, since a null draw would be dereferenced here.
std::set<std::string> NamesDrawn(CarListPooler& pooler, bool bikes) {
    std::set<std::string> names;
    for (int i = 0; i < 40; ++i) {
        GameObject* v = bikes ? pooler.GetNewBike() : pooler.GetNewCar();
        names.insert(v->name());
        PoolManager::instance()->Despawn(v);
    }
    return names;
}

// Each location is pooled once, the first time it is used; a location without entries keeps
// the lists it had; coming back prepares the lists again without pooling again.
TEST(CarListPoolerTest, LocationsArePreparedAndPreloadedOnce) {
    LevelWorld w;
    GameObject& taxi = MakeCarTemplate(w.scene, "Taxi");
    GameObject& van = MakeCarTemplate(w.scene, "Van");
    GameObject& sleigh = MakeCarTemplate(w.scene, "Sleigh");
    GameObject& bike = MakeCarTemplate(w.scene, "Bike");
    GameObject& snowBike = MakeCarTemplate(w.scene, "SnowBike");
    w.pooler->LocationCarsElementsList = {{"Basic", Elements({&taxi, &van})},
                                          {"Christmas", Elements({&sleigh})}};
    w.pooler->LocationBikesElementsList = {{"Basic", Elements({&bike})},
                                           {"Christmas", Elements({&snowBike})}};
    w.Start();

    struct Step {
        std::string location;
        std::set<std::string> cars;
        std::set<std::string> bikes;
        std::vector<std::string> preloaded;
    };
    // Desert has no entry, so its row repeats the Christmas vehicles, yet its name still joins the
    // preloaded list. The last row returns to Basic and adds no name.
    const std::vector<Step> steps = {
        {"Basic", {"Taxi", "Van"}, {"Bike"}, {"Basic"}},
        {"Christmas", {"Sleigh"}, {"SnowBike"}, {"Basic", "Christmas"}},
        {"Desert", {"Sleigh"}, {"SnowBike"}, {"Basic", "Christmas", "Desert"}},
        {"Basic", {"Taxi", "Van"}, {"Bike"}, {"Basic", "Christmas", "Desert"}},
    };
    // Two taxis out while switching: a preload would top the idle ones up again.
    GameObject* out1 = nullptr;
    GameObject* out2 = nullptr;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(s.location + " step " + std::to_string(i));
        // Step 0 checks what Start prepared by itself; later steps change the location and ask for
        // the preparation.
        if (i > 0) {
            w.characters->CurrentLocationName = s.location;
            w.pooler->PrepareCarPollerByLocation();
        }
        EXPECT_EQ(w.pooler->lastPrepareLocationName(), s.location);
        EXPECT_EQ(w.pooler->locationsAlreadyPreloadToPool(), s.preloaded);
        if (i == 0) {
            for (const char* name : {"Taxi", "Van", "Bike"}) {
                EXPECT_EQ(w.pool->CountInactive(name), 15) << name;
            }
            EXPECT_EQ(w.pool->CountInactive("Sleigh"), 0);
            EXPECT_EQ(w.pool->CountInactive("TestCar"), 0) << "replaced by the Basic entry";
        }
        if (i == 1) {
            EXPECT_EQ(w.pool->CountInactive("Sleigh"), 15);
            EXPECT_EQ(w.pool->CountInactive("SnowBike"), 15);
            // These two are never returned: 15 idle taxis less two leaves the 13 that step 3
            // expects.
            out1 = w.pool->Spawn(&taxi, Vector3(0, 0, 0), IdentityRotation());
            out2 = w.pool->Spawn(&taxi, Vector3(0, 0, 0), IdentityRotation());
        }
        if (i == 3) {
            EXPECT_EQ(w.pool->CountInactive("Taxi"), 13) << "Basic is not preloaded again";
        }
        // Comparing whole sets catches a missing vehicle as well as one left over from another
        // location.
        EXPECT_EQ(NamesDrawn(*w.pooler, false), s.cars);
        EXPECT_EQ(NamesDrawn(*w.pooler, true), s.bikes);
    }
    EXPECT_NE(out1, out2);
}

// Without a "Basic" entry the configured lists are what Basic shows.
TEST(CarListPoolerTest, TheConfiguredListsServeALocationWithoutEntry) {
    LevelWorld w;
    GameObject& sleigh = MakeCarTemplate(w.scene, "Sleigh");
    // Only Christmas is listed, so the sleigh must not turn up in the draws below.
    w.pooler->LocationCarsElementsList = {{"Christmas", Elements({&sleigh})}};
    w.Start();
    EXPECT_EQ(NamesDrawn(*w.pooler, false), std::set<std::string>{"TestCar"});
    EXPECT_EQ(w.pool->CountInactive("TestCar"), 15);
    EXPECT_EQ(w.pool->CountInactive("TestBike"), 15);
    GameObject* car = w.pooler->GetNewCar();
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(car->activeInHierarchy());
    EXPECT_EQ(car->transform().position(), Vector3(0, 0, 0));
}

TEST(CarListPoolerTest, AnEmptyListGivesNoVehicle) {
    LevelWorld w;
    // Emptied before Start, so the preparation has to cope with the empty list too, and cars must
    // still be handed out.
    w.pooler->bikesObjects.clear();
    w.Start();
    EXPECT_EQ(w.pooler->GetNewBike(), nullptr);
    EXPECT_NE(w.pooler->GetNewCar(), nullptr);
}

}  // namespace
}  // namespace vm
