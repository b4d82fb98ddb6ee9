/*
 * Strikes the bells of an arch in different orders and checks which of their hidden coins appear.
 * The first test calls the arch directly with a table of sequences; the second punches the bells,
 * which covers the way from a bell's hit to the arch. Both build the same arch inside a world that
 * is already in play.
 */
#include "world/ArchWithBellsController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hero_objects_world.h"

namespace vm {
namespace {

using test::DressingWorld;

// An arch with its three bells, each holding a hidden coin for the arch to pop.
struct Arch {
    explicit Arch(DressingWorld& w) {
        GameObject& go = w.scene.CreateObject("ArchWithBells");
        // Kept inactive while it is put together, so the bells and their coin flags are in place
        // when the components start. The frame after activation lets them prepare their coins.
        go.SetActive(false);
        arch = go.AddComponent<ArchWithBellsController>();
        for (int i = 0; i < 3; ++i) {
            GameObject& bell =
                w.scene.CreateObject("Bell" + std::to_string(i + 1), &go.transform());
            bell.transform().setPosition(Vector3(-2, 2, static_cast<float>(i)));
            bells[i] = bell.AddComponent<CharacterAdditionalEnviroment>();
            bells[i]->NeedPrepareCoinForExternalEvent = true;
        }
        go.SetActive(true);
        w.Frame();
    }
    // Takes bell numbers from 1, as in the hit tables, while the array counts from 0.
    bool Shown(int bell) const { return bells[bell - 1]->coin()->activeSelf(); }

    ArchWithBellsController* arch = nullptr;
    CharacterAdditionalEnviroment* bells[3] = {};
};

TEST(ArchWithBells, TheTunePaysOnceInOrder) {
    struct Case {
        const char* name;
        std::vector<int> hits;  // bell numbers, 0 for an object of another name
        bool bell1Coin;
        bool bell2Coin;
        int counter;
    };
    // The tune is 2, 3, 1, and one more 2 pays the second coin. After 2, 3, 1 the counter stands
    // at 3; the extra 2 sets it back to 0. In 2, 1 the wrong bell also resets it.
    const std::vector<Case> cases = {
        {"2 3 1 pays bell 1", {2, 3, 1}, true, false, 3},
        {"then 2 pays bell 2", {2, 3, 1, 2}, true, true, 0},
        {"a second 2 changes nothing", {2, 2, 3, 1}, true, false, 3},
        {"2 1 starts over", {2, 1}, false, false, 0},
        {"2 1 2 3 1 still pays", {2, 1, 2, 3, 1}, true, false, 3},
        {"3 first starts over", {3, 2, 1}, false, false, 0},
        {"another object changes nothing", {2, 0, 3, 1}, true, false, 3},
        {"the arch pays once", {2, 3, 1, 2, 2, 3, 1}, true, true, 0},
    };
    for (const Case& c : cases) {
        DressingWorld w;
        w.Play();
        // A fresh arch for each case, since an arch that has paid stays silent.
        Arch a(w);
        GameObject& stray = w.scene.CreateObject("Lamp");
        for (int bell : c.hits) {
            a.arch->OnHitBell(bell ? &a.bells[bell - 1]->gameObject() : &stray);
        }
        EXPECT_EQ(a.Shown(1), c.bell1Coin) << c.name;
        EXPECT_EQ(a.Shown(2), c.bell2Coin) << c.name;
        EXPECT_FALSE(a.Shown(3)) << c.name;
        EXPECT_EQ(a.arch->correctBells(), c.counter) << c.name;
    }
}

TEST(ArchWithBells, TheFistOnTheBellsRingsTheTune) {
    DressingWorld w;
    w.Play();
    Arch a(w);
    for (int bell : {2, 3, 1}) {
        w.Punch(*a.bells[bell - 1]);
    }
    EXPECT_TRUE(a.Shown(1));
    EXPECT_TRUE(a.arch->coinAlreadyGot());
    // The arch has paid: the tune again pops nothing.
    a.bells[0]->coin()->SetActive(false);
    for (int bell : {2, 3, 1}) {
        w.Punch(*a.bells[bell - 1]);
    }
    // The coin was hidden by hand after the first tune, so a second payment would show up here.
    EXPECT_FALSE(a.Shown(1));
}

}  // namespace
}  // namespace vm
