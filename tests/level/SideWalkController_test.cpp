/*
 * Checks how a single sidewalk row lays out its tiles, fences, coins, lamps and decorations, with
 * no level around it. Tests build a Row, which holds its own scene and a switched-off row object,
 * adjust the row's fields, and call Dress to switch it on and run one frame. The results are then
 * read back from the row and from the children of its tiles. The coin and lamp tests seed the
 * shared random generator before building the Row, so the same seeds give the same layouts.
 */
#include "level/SideWalkController.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/random.h"
#include "platform/scene.h"

namespace vm {
namespace {

// A row on its own: tiles, fence, lamp and coin templates made here, index and neighbours set
// on the row.
struct Row {
    // The object is switched off before the component is added, so a test can still change fields
    // before the row dresses itself. Without `withLamp` the lamp list stays empty.
    explicit Row(int budget, bool withLamp = false) {
        tile = &scene.CreateTemplate("Tile");
        fence = &scene.CreateTemplate("Fence");
        lamp = &scene.CreateTemplate("Lamp");
        coin = &scene.CreateTemplate("Coin");
        prop = &scene.CreateTemplate("Prop");
        GameObject& go = scene.CreateObject("Row");
        go.SetActive(false);
        row = go.AddComponent<SideWalkController>();
        row->prefabSidewalkElementsList = {SidewalkElement{{Ref<GameObject>(tile)}}};
        row->prefabFence = fence;
        if (withLamp) {
            row->prefabFlashLightList = {Ref<GameObject>(lamp)};
        }
        row->prefabEnviromentObjectsList = {Ref<GameObject>(prop)};
        row->rowIndexOverride = 3;
        row->useTypeOverride = true;
        row->coinBudgetOverride = budget;
        row->coinTemplateOverride = coin;
    }

    void Dress() {
        row->gameObject().SetActive(true);
        scene.RunFrame(1.0f / 60.0f);
    }

    // Which tiles carry something made from `what`.
    std::vector<int> TilesWith(const GameObject* what) const {
        // Matching is by name, so the templates in a scene need distinct names. The break counts a
        // tile once however many matches it carries, and the indices come out in ascending order.
        std::vector<int> out;
        const auto& tiles = row->tiles();
        for (size_t i = 0; i < tiles.size(); ++i) {
            for (Transform* c : tiles[i]->transform().children()) {
                if (c->gameObject().name() == what->name()) {
                    out.push_back(static_cast<int>(i));
                    break;
                }
            }
        }
        return out;
    }

    // The scene owns the objects; the pointers below are valid only while this Row lives.
    Scene scene;
    GameObject* tile = nullptr;
    GameObject* fence = nullptr;
    GameObject* lamp = nullptr;
    GameObject* coin = nullptr;
    GameObject* prop = nullptr;
    SideWalkController* row = nullptr;
};

TEST(SideWalkNumbers, FactNaiveZonesAndTilePositions) {
    // Despite its name this adds rather than multiplies: 7 gives 7+6+5+4+3+2+1 = 28 and 2 gives
    // 2+1 = 3. Inputs below 2, negative ones included, give 1.
    EXPECT_EQ(FactNaive(-3), 1);
    EXPECT_EQ(FactNaive(0), 1);
    EXPECT_EQ(FactNaive(1), 1);
    EXPECT_EQ(FactNaive(2), 3);
    EXPECT_EQ(FactNaive(7), 28);
    Row r(0);
    EXPECT_EQ(r.row->border(), 4);
    EXPECT_EQ(r.row->mid(), 14);
    // The row need not be dressed for these numbers. The ends lie 189 units apart, which over 27
    // equal steps makes 7 units per tile.
    EXPECT_FLOAT_EQ(r.row->TileZ(0), -94.5f);
    EXPECT_FLOAT_EQ(r.row->TileZ(27), 94.5f);
    // The zone follows its formula: tiles 5 to 21 with the defaults.
    for (int i = 0; i < 28; ++i) {
        EXPECT_EQ(r.row->IsInAvailableZone(i), i >= 5 && i <= 21) << i;
    }
}

TEST(SideWalkTiles, TwentyEightTilesAndTwoFences) {
    Row r(0);
    r.Dress();
    ASSERT_EQ(r.row->tiles().size(), 28u);
    ASSERT_EQ(r.row->fences().size(), 2u);
    // The near fence stands 1.5 units in from tile 5: -94.5 + 5 * 7 = -59.5, plus 1.5 is -58. The
    // far one mirrors it from tile 22, at 59.5 - 1.5.
    EXPECT_FLOAT_EQ(r.row->fences()[0]->transform().localPosition().z, -58.0f);
    EXPECT_FLOAT_EQ(r.row->fences()[1]->transform().localPosition().z, 58.0f);
}

TEST(SideWalkTiles, ANarrowMiddleGetsOneFence) {
    Row r(0);
    r.row->CountAvailableSideWalkElements = 3;
    r.Dress();
    ASSERT_EQ(r.row->fences().size(), 1u);
    const int b = r.row->border();
    EXPECT_FLOAT_EQ(r.row->fences()[0]->transform().localPosition().z, r.row->TileZ(b + 1) + 1.5f);
}

TEST(SideWalkTiles, NoStylesNoTilesNoDressing) {
    Row r(10, true);
    // Budget and lamps are both supplied, so the missing coins can only come from the missing
    // tiles.
    r.row->prefabSidewalkElementsList.clear();
    r.Dress();
    EXPECT_TRUE(r.row->tiles().empty());
    EXPECT_EQ(r.row->coinsPlaced(), 0);
}

TEST(SideWalkCoins, ChancesPerTileFollowTheTable) {
    // Budget 100 so it never runs out; no lamps.
    std::array<int, 28> counts{};
    const int runs = 2000;
    for (int run = 0; run < runs; ++run) {
        // Seeds run from 1 to 2000, one for each fresh row, so the counts are the same on every
        // execution.
        Random::InitState(static_cast<uint32_t>(run + 1));
        Row r(100);
        r.Dress();
        for (int i : r.TilesWith(r.coin)) {
            counts[static_cast<size_t>(i)] += 1;
        }
    }
    for (int i = 0; i < 28; ++i) {
        double expected = 0;
        // Chances climb along each stretch: 2/27 on tile 5 up to 7/27 on tile 10, then 2/14 on
        // tile 17 up to 5/14 on tile 20. Each stretch adds up to 1, so a row averages two coins.
        // Tiles 11 to 16 and 21 lie in the available zone and still get none.
        if (i >= 5 && i <= 10) {
            expected = (i - 3) / 27.0;
        } else if (i >= 17 && i <= 20) {
            expected = (i - 15) / 14.0;
        }
        const double seen = counts[static_cast<size_t>(i)] / static_cast<double>(runs);
        if (expected == 0) {
            EXPECT_EQ(counts[static_cast<size_t>(i)], 0) << "tile " << i;
        } else {
            // The tolerance allows 60 coins either way in 2000 runs. At the highest chance, 5/14,
            // one standard error is about 0.011.
            EXPECT_NEAR(seen, expected, 0.03) << "tile " << i;
        }
    }
}

TEST(SideWalkCoins, BudgetLimitsTheCoins) {
    for (int budget : {0, 1, 2}) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            Random::InitState(seed);
            Row r(budget);
            r.Dress();
            // Only an upper bound, since chance may place fewer coins than the budget. The next
            // check also shows that no two coins share a tile, because TilesWith counts tiles.
            EXPECT_LE(static_cast<int>(r.TilesWith(r.coin).size()), budget);
            EXPECT_EQ(r.row->coinsPlaced(), static_cast<int>(r.TilesWith(r.coin).size()));
        }
    }
}

TEST(SideWalkLamps, SpacingSideAndOffset) {
    struct Case {
        const char* what;
        int index;
        TypeLineOfRoad type, previous, next;
        // False means the lamps must never be on the bottom side, not that the side may vary.
        bool alwaysBottom;
        float offset;
    };
    for (const Case& c : {
             Case{"next row a sidewalk", 3, TypeLineOfRoad::Sidewalk, TypeLineOfRoad::Road,
                  TypeLineOfRoad::Sidewalk, true, 1.5f},
             Case{"thin grass on the centre line", 3, TypeLineOfRoad::GrasswalkThin,
                  TypeLineOfRoad::Road, TypeLineOfRoad::Sidewalk, true, 0.0f},
             Case{"after a sidewalk, before a road", 3, TypeLineOfRoad::Sidewalk,
                  TypeLineOfRoad::Sidewalk, TypeLineOfRoad::Road, false, 1.5f},
         }) {
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            Random::InitState(seed);
            Row r(100, true);
            r.row->rowIndexOverride = c.index;
            r.row->typeOverride = c.type;
            r.row->previousTypeOverride = c.previous;
            r.row->nextTypeOverride = c.next;
            r.Dress();
            // The period is drawn per row. The ASSERTs stop the test before a zero could reach the
            // modulo below.
            const int h = r.row->lampPeriod();
            ASSERT_GE(h, 2);
            ASSERT_LE(h, 4);
            if (c.alwaysBottom) {
                EXPECT_TRUE(r.row->lampsOnBottom()) << c.what;
            } else {
                EXPECT_FALSE(r.row->lampsOnBottom()) << c.what;
            }
            const std::vector<int> lampTiles = r.TilesWith(r.lamp);
            std::vector<int> expected;
            for (int i = 0; i < 28; ++i) {
                // A period of 3 puts lamps on tiles 2, 5, 8 and so on up to 26; lamps are not
                // confined to the coin zone.
                if ((i + 1) % h == 0) {
                    expected.push_back(i);
                }
            }
            EXPECT_EQ(lampTiles, expected) << c.what;
            for (int i : lampTiles) {
                const auto& tileObject = *r.row->tiles()[static_cast<size_t>(i)];
                // The lamp is the tile's only child: no coin or prop shares its tile.
                ASSERT_EQ(tileObject.transform().childCount(), 1u) << c.what;
                const Transform& l = *tileObject.transform().GetChild(0);
                // Bottom lamps sit at negative x and are turned by 180 degrees; thin grass has
                // offset 0, so there only the turn tells the sides apart.
                const float side = r.row->lampsOnBottom() ? -c.offset : c.offset;
                EXPECT_NEAR(l.localPosition().x, side, 1e-4f) << c.what;
                const float yaw = l.localEulerAngles().y;
                EXPECT_NEAR(yaw, r.row->lampsOnBottom() ? 180.0f : 0.0f, 1e-3f) << c.what;
            }
        }
    }
}

TEST(SideWalkLamps, TheFirstRowDrawsItsSideAlone) {
    int bottom = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        Random::InitState(seed);
        Row r(0, true);
        r.row->rowIndexOverride = 0;
        r.row->nextTypeOverride = TypeLineOfRoad::Sidewalk;  // would force bottom on a later row
        r.Dress();
        bottom += r.row->lampsOnBottom() ? 1 : 0;
    }
    // An even draw would give about 30 of 60, while a forced side would give 0 or 60. The wide
    // bounds only tell these apart.
    EXPECT_GT(bottom, 10);
    EXPECT_LT(bottom, 50);
}

TEST(SideWalkDecorations, ExcludedRectanglesHideButKeep) {
    Row r(0);
    GameObject& deco = r.scene.CreateTemplate("Deco");
    r.row->prefabSidewalkModifierObjectsList = {SidewalkModifierElement{&deco, false, false, 1}};
    // Covers the whole row: z from -200 to 200, x from -10 to 10.
    r.row->ExcludedModifyRects = {ExcludedRect{200, 10, 400, 20}};
    r.Dress();
    // Without this check an empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(r.row->modifiers().empty());
    for (const auto& m : r.row->modifiers()) {
        ASSERT_TRUE(m);
        EXPECT_FALSE(m->activeSelf());
        EXPECT_LE(std::fabs(m->transform().localPosition().x), r.row->PaddingTileX + 1e-5f);
    }
    // The last tile is never decorated.
    EXPECT_EQ(r.row->tiles().back()->transform().childCount(), 0u);
    // The first two numbers are the upper corner and the last two the size reaching down from it,
    // so this covers 3 to 5 on both axes, edges included.
    EXPECT_TRUE(ExcludedRect({5, 5, 2, 2}).Contains(3, 3));
    EXPECT_TRUE(ExcludedRect({5, 5, 2, 2}).Contains(5, 5));
    EXPECT_FALSE(ExcludedRect({5, 5, 2, 2}).Contains(6, 4));
}

}  // namespace
}  // namespace vm
