/*
 * Checks how the start platform dresses itself for the current location and how it replaces that
 * dressing when prepared again. The Platform fixture builds the whole hierarchy switched off, and
 * Start switches it on and runs a frame, which brings the first preparation. Later preparations
 * are explicit PreparePlatform calls, made after a test has changed the location or the objects in
 * the scene. The location name and the additional layers come from the shared CharacterManager, so
 * tests change them there and not on the platform.
 */
#include "level/StartPlatformController.h"

#include <gtest/gtest.h>

#include "platform/random.h"
#include "platform/scene.h"
#include "platform/spinner.h"
#include "scoring/CharacterManager.h"
#include "world/ResetObjectController.h"
#include "world/ResetableObjectsController.h"

namespace vm {
namespace {

// A platform with a Basic and a Christmas location of three tiles each, a coin parent and a
// fence parent, decorations and fence pieces per location.
struct Platform {
    Platform() {
        // Seeded before anything is built, so the random draws repeat from one test to the next.
        Random::InitState(5);
        GameObject& c = scene.CreateObject("Characters");
        characters = c.AddComponent<CharacterManager>();
        basicDeco = &scene.CreateTemplate("BasicDeco");
        snowDeco = &scene.CreateTemplate("SnowDeco");
        basicFence = &scene.CreateTemplate("BasicFence");
        snowFence = &scene.CreateTemplate("SnowFence");

        root = &scene.CreateObject("StartPlatform");
        // The platform stays off until Start, so its references, lists and any objects a test adds
        // are in place before its first frame.
        root->SetActive(false);
        GameObject& locations = scene.CreateObject("Locations", &root->transform());
        for (const char* name : {"Basic", "Christmas"}) {
            GameObject& l = scene.CreateObject(name, &locations.transform());
            GameObject& tiles = scene.CreateObject("Tiles", &l.transform());
            for (int i = 0; i < 3; ++i) {
                scene
                    .CreateObject(std::string(name) + "Tile" + std::to_string(i),
                                  &tiles.transform())
                    .transform()
                    .setLocalPosition(Vector3(0, 0.2f, 14.0f * static_cast<float>(i)));
            }
        }
        GameObject& layers = scene.CreateObject("LocationAdditionLayers", &root->transform());
        garland = &scene.CreateObject("Garlands", &layers.transform());
        coins = &scene.CreateObject("Coins", &root->transform());
        fences = &scene.CreateObject("Fence", &root->transform());
        platform = root->AddComponent<StartPlatformController>();
        platform->transformParentCoins = &coins->transform();
        platform->transformParentFence = &fences->transform();
        // This points at the Basic tiles only to begin with; after a change of location the
        // platform reports the tiles of the new one.
        platform->transformParentTiles =
            &locations.transform().Find("Basic/Tiles")->gameObject().transform();
        platform->prefabFence = basicFence;
        platform->prefabSidewalkModifierObjectsList = {
            SidewalkModifierElement{basicDeco, false, false, 1}};
        // Basic has no entry here, so its decorations have to come from the general list above.
        platform->LocationSidewalkModifierObjectsList = {
            {"Christmas", {SidewalkModifierElement{snowDeco, false, false, 1}}}};
        platform->LocationFenceElementList = {{"Basic", basicFence}, {"Christmas", snowFence}};
        platform->MinCountRandomModifyElementsOnTile = 2;
        // The maximum is exclusive: 2 and 3 give exactly two decorations on each decorated tile,
        // which makes the totals below exact.
        platform->MaxCountRandomModifyElementsOnTile = 3;
    }

    void Start() {
        root->SetActive(true);
        scene.RunFrame(1.0f / 60.0f);
    }

    // Destroyed objects leave empty references in a list; these are skipped, so only objects that
    // still exist under the given name are counted.
    int Live(const std::vector<Ref<GameObject>>& list, const std::string& name) const {
        int n = 0;
        for (const auto& r : list) {
            n += r && r->name() == name ? 1 : 0;
        }
        return n;
    }

    Scene scene;
    CharacterManager* characters = nullptr;
    GameObject* basicDeco = nullptr;
    GameObject* snowDeco = nullptr;
    GameObject* basicFence = nullptr;
    GameObject* snowFence = nullptr;
    GameObject* root = nullptr;
    GameObject* garland = nullptr;
    GameObject* coins = nullptr;
    GameObject* fences = nullptr;
    StartPlatformController* platform = nullptr;
};

TEST(StartPlatform, PreparingTwiceLeavesOneSetAndClearsCoins) {
    Platform p;
    p.Start();
    // Two decorations on each decorated tile; the last of three tiles is never decorated.
    EXPECT_EQ(p.platform->modifierCount(), 4);
    // 76 pieces are two short sides of 14 and one long side of 48.
    EXPECT_EQ(p.platform->fenceCount(), 76);
    // These two stand for coins left over from an earlier run; the next preparation must remove
    // them.
    p.scene.CreateObject("Coin", &p.coins->transform());
    p.scene.CreateObject("Coin", &p.coins->transform());
    p.platform->PreparePlatform();
    // The children are counted after a frame, so removals that wait for the frame's end are done
    // as well.
    p.scene.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(p.coins->transform().childCount(), 0u);
    EXPECT_EQ(p.platform->modifierCount(), 4);
    EXPECT_EQ(p.platform->fenceCount(), 76);
    // The platform's own list could be right while old pieces still hang in the scene, so the
    // actual children are counted too.
    EXPECT_EQ(p.fences->transform().childCount(), 76u);
    size_t decorations = 0;
    for (const auto& t : p.platform->tiles()) {
        decorations += t->transform().childCount();
    }
    EXPECT_EQ(decorations, 4u);
}

TEST(StartPlatform, FencePiecesStandOnThreeSides) {
    Platform p;
    p.Start();
    const auto& f = p.platform->fences();
    ASSERT_EQ(f.size(), 76u);
    struct Case {
        size_t index;
        Vector3 position;
        float yaw;
    };
    // Pieces 0 to 13 and 14 to 27 run along x, and 28 to 75 along z. The spacing is 2.4 units:
    // from 9.27 to -21.93 is 31.2 over 13 steps, and from 56.41 to -56.39 is 112.8 over 47.
    for (const Case& c :
         {Case{0, {9.27f, 0.1f, 57.61f}, 0}, Case{13, {-21.93f, 0.1f, 57.61f}, 0},
          Case{14, {9.27f, 0.1f, -57.85f}, 180}, Case{28, {-23.6f, 0.1f, 56.41f}, 270},
          Case{75, {-23.6f, 0.1f, -56.39f}, 270}}) {
        const Transform& t = f[c.index]->transform();
        EXPECT_NEAR(glm::distance(t.position(), c.position), 0.0f, 1e-3f) << c.index;
        EXPECT_NEAR(t.eulerAngles().y, c.yaw, 1e-2f) << c.index;
    }
}

TEST(StartPlatform, SwitchingToChristmasRedressesEverything) {
    Platform p;
    p.Start();
    // The platform is already dressed for Basic here, so the preparation has to clear the old set
    // as well as build the new one.
    p.characters->CurrentLocationName = "Christmas";
    p.characters->CurrentAdditionalLocationLayersList = {"Garlands"};
    p.platform->PreparePlatform();
    p.scene.RunFrame(1.0f / 60.0f);
    Transform* locations = p.root->transform().Find("Locations");
    EXPECT_FALSE(locations->Find("Basic")->gameObject().activeSelf());
    EXPECT_TRUE(locations->Find("Christmas")->gameObject().activeSelf());
    EXPECT_TRUE(p.garland->activeSelf());
    ASSERT_EQ(p.platform->tiles().size(), 3u);
    EXPECT_EQ(p.platform->tiles()[0]->name(), "ChristmasTile0");
    // Counting by name shows that the new pieces come from the Christmas templates; a bare total
    // would be the same for either location.
    EXPECT_EQ(p.Live(p.platform->modifiers(), "SnowDeco"), 4);
    EXPECT_EQ(p.Live(p.platform->fences(), "SnowFence"), 76);
    EXPECT_EQ(p.fences->transform().childCount(), 76u);
    // Decorations sit just above the ground whatever the tile's height.
    for (const auto& m : p.platform->modifiers()) {
        // Tiles are placed at height 0.2, so a decoration that simply took its tile's height would
        // fail this.
        EXPECT_NEAR(m->transform().position().y, 0.05f, 1e-4f);
    }
}

// Every preparation fires the hooks and restores the groups that stand on the active parts of
// the platform; the very first one comes before the groups' own first frame.
TEST(StartPlatform, PreparingFiresTheResetHooksAndRestoresTheGroups) {
    Platform p;
    GameObject& hooks = p.scene.CreateObject("ResetHooks", &p.root->transform());
    auto* spinner = hooks.AddComponent<Spinner>();
    // Reverse flips the sign of the speed, so the sign shows whether the hook has fired an odd or
    // even number of times: -90 after the first preparation, 90 after the second.
    hooks.AddComponent<ResetObjectController>()->ResetObjectEvent.calls = {
        {spinner, "Reverse", {}}};
    Transform* locations = p.root->transform().Find("Locations");
    std::vector<ResetableObjectsController*> groups;
    for (const char* name : {"Basic", "Christmas"}) {
        // Each location gets its own group with one bench, added while the platform is still off.
        GameObject& g = p.scene.CreateObject("Resetables", locations->Find(name));
        groups.push_back(g.AddComponent<ResetableObjectsController>());
        p.scene.CreateObject(std::string(name) + "Bench", &g.transform());
    }
    auto benches = [&](const char* name) {
        int n = 0;
        // The group also keeps a copy of its bench, yet one bench is expected, so the stored copy
        // must not turn up in this search.
        for (Transform* t : p.scene.FindObjectsOfType<Transform>()) {
            n += t->gameObject().name() == name ? 1 : 0;
        }
        return n;
    };
    p.Start();
    EXPECT_EQ(spinner->degreesPerSecond, -90);
    EXPECT_EQ(benches("BasicBench"), 1);
    ASSERT_EQ(groups[0]->cloneObjectsList.size(), 1u);
    // Christmas is not the current location, so its group has not taken a copy yet.
    EXPECT_TRUE(groups[1]->cloneObjectsList.empty());

    // This reference follows the object itself, so it turns empty once that bench is destroyed.
    Ref<GameObject> used = groups[0]->sourceObjectsList[0];
    used->transform().setLocalPosition(Vector3(3, 0, 0));
    p.platform->PreparePlatform();
    EXPECT_EQ(spinner->degreesPerSecond, 90);
    // No frame has run since the preparation: the moved bench is gone at once, and its replacement
    // stands at x 0 again instead of 3.
    EXPECT_FALSE(used);
    EXPECT_EQ(benches("BasicBench"), 1);
    EXPECT_NEAR(groups[0]->sourceObjectsList[0]->transform().localPosition().x, 0, 1e-5f);

    p.characters->CurrentLocationName = "Christmas";
    p.platform->PreparePlatform();
    p.scene.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(benches("ChristmasBench"), 1);
    // The Christmas group takes its copy only now that its location has become active.
    EXPECT_EQ(groups[1]->cloneObjectsList.size(), 1u);
}

}  // namespace
}  // namespace vm
