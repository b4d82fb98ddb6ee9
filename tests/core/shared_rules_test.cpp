/*
 * Checks the small rules the game shares between its systems: rounding a score, pushing an object
 * away, swapping a list when the location changes, and switching a location's children on and off.
 * The first three call free functions on plain values, so they need no scene. The last builds a
 * small object tree, because its rule works on child names and active flags.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "core/LocationContent.h"

namespace vm {
namespace {

TEST(SharedRules, ScoreRoundsHalvesToEven) {
    struct Case {
        int score;
        float ratio;
        int expected;
    };
    for (const Case& c : std::vector<Case>{{5, 0.5f, 2},
                                           {7, 0.5f, 4},
                                           {3, 1.5f, 4},
                                           {10, 1.25f, 12},
                                           {1, 0.4f, 0},
                                           {9, 1.0f, 9}}) {
        EXPECT_EQ(ScoreOfBrokenObject(c.score, c.ratio), c.expected) << c.score << " x " << c.ratio;
    }
}

// The direction is divided by its full length, y included, before y is dropped. For (3, 5, 4) that
// length is about 7.07, so x is about 4.24, not the 6 that a flat length of 5 would give.
TEST(SharedRules, PushDropsYAndVanishesForCloseObjects) {
    const Vector3 p = PushForce({0, 0, 0}, {3, 5, 4}, 10);
    const float len = glm::length(Vector3(3, 5, 4));
    EXPECT_NEAR(p.x, 3 / len * 10, 1e-4);
    EXPECT_EQ(p.y, 0);
    EXPECT_NEAR(p.z, 4 / len * 10, 1e-4);
    EXPECT_EQ(PushForce({1, 1, 1}, {1, 1, 1.000005f}, 10), Vector3(0));
}

struct LaneSet {
    std::string LocationName;
    std::vector<int> Content;
};

// The return value tells that the location changed, not that the list did: "Desert" has no record,
// yet the call returns true and leaves {7} in place.
TEST(SharedRules, LocationListReplacesOnlyOnChangeAndKeepsMissingLocations) {
    const std::vector<LaneSet> records = {
        {"Basic", {1}}, {"Christmas", {2, 3}}, {"Christmas", {9}}};
    std::vector<int> current = {0};
    std::string last;
    EXPECT_TRUE(ApplyLocationList(records, &LaneSet::Content, "Christmas", last, current));
    EXPECT_EQ(current, (std::vector<int>{2, 3}));  // the first matching record
    current = {7};
    EXPECT_FALSE(ApplyLocationList(records, &LaneSet::Content, "Christmas", last, current));
    EXPECT_EQ(current, std::vector<int>{7});
    EXPECT_TRUE(ApplyLocationList(records, &LaneSet::Content, "Desert", last, current));
    EXPECT_EQ(current, std::vector<int>{7});
}

TEST(SharedRules, LocationChildrenFollowLocationAndLayers) {
    Scene scene;
    GameObject& row = scene.CreateObject("Row");
    GameObject& locations = scene.CreateObject("Locations", &row.transform());
    GameObject& basic = scene.CreateObject("Basic", &locations.transform());
    GameObject& christmas = scene.CreateObject("Christmas", &locations.transform());
    GameObject& layers = scene.CreateObject("LocationAdditionLayers", &row.transform());
    GameObject& bells = scene.CreateObject("Bells", &layers.transform());
    GameObject& ice = scene.CreateObject("Ice", &layers.transform());

    ShowLocationChildren(row.transform(), "Christmas", {"Ice"});
    EXPECT_FALSE(basic.activeSelf());
    EXPECT_TRUE(christmas.activeSelf());
    EXPECT_FALSE(bells.activeSelf());
    EXPECT_TRUE(ice.activeSelf());
    // The lookup still finds "Basic", although the call above has just switched it off.
    EXPECT_EQ(FindLocationChild(row.transform(), "Basic"), &basic.transform());
    EXPECT_EQ(FindLocationChild(row.transform(), "Desert"), nullptr);
}

}  // namespace
}  // namespace vm
