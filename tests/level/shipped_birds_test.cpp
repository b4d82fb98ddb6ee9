// The shipped birds: every generator draws from birds built the way the bird's code expects
// them, every dressed row scatters generators of both locations, and the start platform keeps
// its generators where a restorer can swap them for pristine copies.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content_loader.h"
#include "level/BirdController.h"
#include "level/BirdGeneratorController.h"
#include "level/SideWalkController.h"
#include "platform/physics.h"

namespace vm {
namespace {

class ShippedBirds : public testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ContentLoader::LoadDirectory(scene, VM_SOURCE_DIR "/content", error)) << error;
    }
    Scene scene;
};

bool IsBirdGenerator(const GameObject* t) {
    return t && t->GetComponent<BirdGeneratorController>();
}

TEST_F(ShippedBirds, GeneratorsDrawFromWholeBirds) {
    int generators = 0;
    for (GameObject* t : scene.templates()) {
        auto* g = t->GetComponent<BirdGeneratorController>();
        if (!g) {
            continue;
        }
        SCOPED_TRACE(t->name());
        ++generators;
        ASSERT_FALSE(g->prefabBirdList.empty());
        for (const Ref<GameObject>& entry : g->prefabBirdList) {
            ASSERT_TRUE(entry);
            SCOPED_TRACE(entry->name());
            auto* bird = entry->GetComponent<BirdController>();
            ASSERT_NE(bird, nullptr);
            for (const Ref<GameObject>* part :
                 {&bird->leftWingObject, &bird->rightWingObject, &bird->birdModel}) {
                ASSERT_TRUE(*part);
                EXPECT_TRUE((*part)->transform().IsChildOf(&entry->transform()));
            }
            // The hero is noticed by the bird's own trigger: it must sit on the root.
            auto* trigger = entry->GetComponent<Collider>();
            ASSERT_NE(trigger, nullptr);
            EXPECT_TRUE(trigger->isTrigger);
        }
    }
    EXPECT_EQ(generators, 6);
}

TEST_F(ShippedBirds, DressedRowsAndThePlatformCarryGenerators) {
    for (GameObject* t : scene.templates()) {
        auto* row = t->GetComponent<SideWalkController>();
        if (!row) {
            continue;
        }
        SCOPED_TRACE(t->name());
        for (const LocationSidewalkModifierElement& location :
             row->LocationSidewalkModifierObjectsList) {
            int found = 0;
            for (const SidewalkModifierElement& m : location.SidewalkModifierContent) {
                found += IsBirdGenerator(m.prefab.get()) ? 1 : 0;
            }
            EXPECT_GE(found, 1) << location.LocationName;
        }
    }
    GameObject* platform = scene.Find("/StartPlatform");
    ASSERT_NE(platform, nullptr);
    for (const char* location : {"Basic", "Christmas"}) {
        Transform* birds =
            platform->transform().Find(std::string("Locations/") + location + "/Birds");
        ASSERT_NE(birds, nullptr) << location;
        ASSERT_GT(birds->childCount(), 0u);
        for (Transform* child : birds->children()) {
            EXPECT_TRUE(IsBirdGenerator(&child->gameObject())) << child->gameObject().name();
        }
    }
}

}  // namespace
}  // namespace vm
