// The shipped vehicles: every template that carries a car controller is built as the traffic code
// expects it, and each location has its cars and its bike.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "actors/CarController.h"
#include "actors/CarHornController.h"
#include "engine/content_loader.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "world/LifeTimeGameObject.h"

namespace vm {
namespace {

bool Inside(const Component* c, const GameObject& root) {
    return c && (&c->gameObject() == &root || c->transform().IsChildOf(&root.transform()));
}

TEST(VehicleTemplatesTest, EveryShippedVehicleIsBuiltAsTheTrafficExpects) {
    Scene scene;
    std::string error;
    ASSERT_TRUE(ContentLoader::LoadDirectory(scene, VM_SOURCE_DIR "/content", error)) << error;

    std::set<std::string> names;
    std::vector<std::string> bikes;
    for (GameObject* root : scene.templates()) {
        auto* car = root->GetComponent<CarController>();
        if (!car) {
            continue;
        }
        const std::string& name = root->name();
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second) << "two vehicles named " << name;
        EXPECT_EQ(root->tag(), "Car");
        if (car->isBike) {
            bikes.push_back(name);
        }

        auto* body = root->GetComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->isKinematic);

        // Solid colliders only on the root, so that a contact reaches the controller.
        std::vector<Collider*> colliders;
        root->GetComponentsInChildren(colliders, true);
        int solidOnRoot = 0;
        for (Collider* c : colliders) {
            if (&c->gameObject() == root) {
                solidOnRoot += c->isTrigger ? 0 : 1;
            } else {
                EXPECT_TRUE(c->isTrigger) << "a solid collider on " << c->gameObject().name();
            }
        }
        EXPECT_GE(solidOnRoot, 1);

        std::set<const TrailRenderer*> trails;
        for (const Ref<TrailRenderer>* t :
             {&car->driftLeft, &car->driftRight, &car->driftLeftForward, &car->driftRightForward}) {
            EXPECT_TRUE(Inside(t->get(), *root));
            trails.insert(t->get());
        }
        EXPECT_EQ(trails.size(), 4u);

        std::set<const AudioSource*> sources = {
            car->audioSourceMove.get(), car->audioSourceHorn.get(), car->audioSourceDrift.get()};
        EXPECT_EQ(sources.size(), 3u);
        for (const AudioSource* s : sources) {
            EXPECT_TRUE(Inside(s, *root));
            EXPECT_FALSE(s && s->playOnAwake);
        }

        Transform* zone = root->transform().Find("HornTrigger");
        ASSERT_NE(zone, nullptr);
        auto* horn = zone->gameObject().GetComponent<CarHornController>();
        ASSERT_NE(horn, nullptr);
        EXPECT_EQ(horn->AudioSourceHorn.get(), car->audioSourceHorn.get());
        auto* zoneBox = zone->gameObject().GetComponent<Collider>();
        ASSERT_NE(zoneBox, nullptr);
        EXPECT_TRUE(zoneBox->isTrigger);
        EXPECT_GT(zone->localPosition().z, 0.0f) << "the horn zone looks ahead";

        auto* life = root->GetComponent<LifeTimeGameObject>();
        ASSERT_NE(life, nullptr);
        EXPECT_FALSE(life->enabled());
        EXPECT_TRUE(Inside(life->ModelMeshRender.get(), *root));
        ASSERT_FALSE(life->colliders.empty());
        for (const Ref<Collider>& c : life->colliders) {
            EXPECT_EQ(c ? &c->gameObject() : nullptr, root);
        }

        EXPECT_EQ(car->listGirlandSinchroLights1.size(), car->listGirlandSinchroLights2.size());
        if (!car->listGirlandSinchroLights1.empty()) {
            EXPECT_GE(car->listGirlandSinchroLights1.size(), 2u);
        }
        // Christmas traffic is dressed for it.
        if (name.rfind("Christmas", 0) == 0) {
            EXPECT_FALSE(car->listGirlandSinchroLights1.empty()) << "no garland";
        }
    }

    for (const char* expected :
         {"CarTaxi", "CarFireTruck", "CarVan", "BikeGreen", "ChristmasCarSleigh", "ChristmasCarVan",
          "ChristmasCarPost", "ChristmasBike"}) {
        EXPECT_EQ(names.count(expected), 1u) << expected;
    }
    std::sort(bikes.begin(), bikes.end());
    EXPECT_EQ(bikes, (std::vector<std::string>{"BikeGreen", "ChristmasBike"}));
}

}  // namespace
}  // namespace vm
