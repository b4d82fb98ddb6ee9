// The shipped level given up far behind and built again: each row comes back as it was (its
// tiles, decorations, tunnels, signs, lamps, fences, coin and prop spots, lane directions and
// speed), and what was taken from it (a coin collected, a prop broken) stays taken.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "../shipped_scene.h"
#include "actors/CarController.h"
#include "level/BirdController.h"
#include "level/LevelGenerator.h"
#include "level/LevelLineController.h"
#include "level/RoadController.h"
#include "world/CoinController.h"
#include "world/DemolitionEnviromentController.h"

namespace vm {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::string Rounded(const Vector3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.3f,%.3f,%.3f", v.x, v.y, v.z);
    return buf;
}

// What a player sees of a row: every object under it with its place, less the traffic and the
// birds that come and go, and less what a prop holds inside (its pieces and the coin it may
// drop are drawn when the prop wakes, not by the row). The row itself is on or off as the
// window has it.
void Describe(const Transform& t, const std::string& path, std::vector<std::string>& out,
              bool root = false) {
    const GameObject& go = t.gameObject();
    if (go.GetComponent<CarController>() || go.GetComponent<BirdController>()) {
        return;
    }
    out.push_back(path + " " +
                  (root              ? ""
                   : go.activeSelf() ? "on"
                                     : "off") +
                  " " + Rounded(t.position()));
    if (go.GetComponent<DemolitionEnviromentController>()) {
        return;
    }
    for (const Transform* child : t.children()) {
        Describe(*child, path + "/" + child->gameObject().name(), out);
    }
}

std::vector<std::string> Look(const Transform& row) {
    std::vector<std::string> out;
    if (const auto* road = row.gameObject().GetComponent<RoadController>()) {
        out.push_back("lanes " + std::to_string(static_cast<int>(road->FirstLane.laneDirection)) +
                      std::to_string(static_cast<int>(road->SecondLane.laneDirection)) + " class " +
                      std::to_string(road->typeOfRoad()) + " speed " +
                      std::to_string(road->RoadSpeed));
    }
    Describe(row, row.gameObject().name(), out, true);
    return out;
}

template <class T>
std::vector<T*> Under(const Transform& row) {
    std::vector<T*> out;
    row.gameObject().GetComponentsInChildren(out, true);
    return out;
}

class RowRebuild : public test::ShippedSceneFixture {
  protected:
    void SetUp() override {
        ShippedSceneFixture::SetUp();
        level = LevelGenerator::instance();
        ASSERT_NE(level, nullptr);
        // The generator watches two stand-ins that the test walks, so nothing else moves them.
        hero = &scene.CreateObject("HeroStandIn").transform();
        grandMa = &scene.CreateObject("GrandMaStandIn").transform();
        hero->setPosition(level->startPosition);
        grandMa->setPosition(level->startPosition);
        level->player = hero;
        level->grandMa = grandMa;
    }
    void Frame() { scene.RunFrame(kFrame); }
    // Both walk to x, a unit a frame, as the level grows ahead of them.
    void WalkBoth(float x) {
        while (std::fabs(hero->position().x - x) > 0.5f) {
            const float step = hero->position().x < x ? 1.0f : -1.0f;
            hero->setPosition(hero->position() + Vector3(step, 0, 0));
            grandMa->setPosition(hero->position());
            Frame();
        }
    }
    void WalkHero(float x) {
        while (std::fabs(hero->position().x - x) > 0.5f) {
            const float step = hero->position().x < x ? 1.0f : -1.0f;
            hero->setPosition(hero->position() + Vector3(step, 0, 0));
            Frame();
        }
        Frame();
    }

    LevelGenerator* level = nullptr;
    Transform* hero = nullptr;
    Transform* grandMa = nullptr;
};

TEST_F(RowRebuild, RowsGivenUpComeBackAsTheyWereWithoutWhatWasTaken) {
    // Out to where sidewalks carry coins, so the first rows hold coins and props.
    WalkBoth(level->startPosition.x + 200);
    const auto& rows = level->RoadsList;
    // The rows alive now (those far behind are given up already).
    const size_t watched = rows.size();
    size_t first = 0;
    while (first < watched && !rows[first]) {
        ++first;
    }
    ASSERT_LT(first + 10, watched);
    const float firstX = rows[first]->position().x;
    // One coin collected and one prop broken on each row that has them.
    std::map<size_t, int> coinsBefore, coinsTaken, propsBefore, propsTaken;
    for (size_t i = first; i < watched; ++i) {
        for (CoinController* coin : Under<CoinController>(*rows[i])) {
            coinsBefore[i] += coin->gameObject().activeSelf() ? 1 : 0;
            if (coin->gameObject().activeSelf() && !coinsTaken[i]) {
                coin->gameObject().SetActive(false);  // as the hero's touch does
                coinsTaken[i] = 1;
            }
        }
        for (DemolitionEnviromentController* prop :
             Under<DemolitionEnviromentController>(*rows[i])) {
            propsBefore[i] += 1;
            if (!propsTaken[i]) {
                prop->isBroken = true;  // as a punch or a car does
                propsTaken[i] = 1;
            }
        }
    }
    int totalCoins = 0, totalProps = 0;
    for (const auto& [i, n] : coinsTaken) {
        totalCoins += n;
    }
    for (const auto& [i, n] : propsTaken) {
        totalProps += n;
    }
    ASSERT_GT(totalCoins, 1) << "the stretch walked holds coins";
    ASSERT_GT(totalProps, 1) << "and props";
    Frame();
    // How they look now, what was taken included.
    std::map<size_t, std::vector<std::string>> before;
    for (size_t i = first; i < watched; ++i) {
        ASSERT_TRUE(rows[i]) << i;
        before[i] = Look(*rows[i]);
    }

    // Far ahead: every watched row is given up.
    WalkBoth(rows[watched - 1]->position().x + 2 * LevelGenerator::kReleaseDistance);
    for (size_t i = first; i < watched; ++i) {
        ASSERT_FALSE(rows[i]) << i << " is given up";
    }
    // Some shared draws happen meanwhile, as in play (traffic, new rows).
    for (int f = 0; f < 120; ++f) {
        Frame();
    }
    // The hero walks back over the whole stretch; the grandma stays ahead.
    WalkHero(firstX);
    for (size_t i = first; i < watched; ++i) {
        ASSERT_TRUE(rows[i]) << i << " is built again";
    }
    Frame();
    for (size_t i = first; i < watched; ++i) {
        SCOPED_TRACE("row " + std::to_string(i) + " " + rows[i]->gameObject().name());
        std::vector<std::string> after = Look(*rows[i]);
        int coinsNow = 0;
        for (CoinController* coin : Under<CoinController>(*rows[i])) {
            coinsNow += coin->gameObject().activeSelf() ? 1 : 0;
        }
        EXPECT_EQ(coinsNow, coinsBefore[i] - coinsTaken[i]) << "no coin restocked";
        EXPECT_EQ(static_cast<int>(Under<DemolitionEnviromentController>(*rows[i]).size()),
                  propsBefore[i] - propsTaken[i])
            << "no prop restocked";
        if (coinsTaken[i] == 0 && propsTaken[i] == 0) {
            EXPECT_EQ(after, before[i]);
        } else {
            // The same look less what was taken (a collected coin may stay, switched off): every
            // line of the new look was there before, in the same order.
            size_t k = 0;
            for (const std::string& line : after) {
                while (k < before[i].size() && before[i][k] != line) {
                    ++k;
                }
                EXPECT_LT(k, before[i].size()) << "not there before: " << line;
                ++k;
            }
        }
    }
}

}  // namespace
}  // namespace vm
