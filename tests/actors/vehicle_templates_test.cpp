// The shipped vehicles: every template that carries a car controller is built as the traffic code
// expects it, each location has its cars and its bike, and the audio manager hands out the
// sounds they play.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "actors/CarController.h"
#include "actors/CarHornController.h"
#include "engine/content_loader.h"
#include "level/CarListPooler.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "scoring/LocationsParameters.h"
#include "services/AudioManager.h"
#include "world/LifeTimeGameObject.h"

namespace vm {
namespace {

bool Inside(const Component* c, const GameObject& root) {
    return c && (&c->gameObject() == &root || c->transform().IsChildOf(&root.transform()));
}

bool Inside(const GameObject* go, const GameObject& root) {
    return go && (go == &root || go->transform().IsChildOf(&root.transform()));
}

class ShippedVehicles : public testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ContentLoader::LoadDirectory(scene, VM_SOURCE_DIR "/content", error)) << error;
    }
    void TearDown() override { AudioClip::SetContentRoot(""); }

    std::vector<GameObject*> Vehicles() const {
        std::vector<GameObject*> out;
        for (GameObject* root : scene.templates()) {
            if (root->GetComponent<CarController>()) {
                out.push_back(root);
            }
        }
        return out;
    }

    Scene scene;
};

TEST_F(ShippedVehicles, EveryVehicleIsBuiltAsTheTrafficExpects) {
    std::set<std::string> names;
    std::vector<std::string> bikes;
    for (GameObject* root : Vehicles()) {
        auto* car = root->GetComponent<CarController>();
        const std::string& name = root->name();
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second) << "two vehicles named " << name;
        EXPECT_EQ(root->tag(), "Car");
        if (car->isBike) {
            bikes.push_back(name);
        }
        EXPECT_GT(car->scoreToAdd, 0);

        auto* body = root->GetComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->isKinematic);
        EXPECT_GT(body->mass, 0.0f);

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

        // Four skid trails of their own, quiet until the vehicle breaks.
        std::set<const TrailRenderer*> trails;
        for (const Ref<TrailRenderer>* t :
             {&car->driftLeft, &car->driftRight, &car->driftLeftForward, &car->driftRightForward}) {
            EXPECT_TRUE(Inside(t->get(), *root));
            EXPECT_FALSE(t->get() && t->get()->emitting);
            trails.insert(t->get());
        }
        EXPECT_EQ(trails.size(), 4u);

        // Engine, horn and drift: three sources, silent until the road starts the vehicle; the
        // engine and the drift hold their sound as long as it lasts.
        std::set<const AudioSource*> sources = {
            car->audioSourceMove.get(), car->audioSourceHorn.get(), car->audioSourceDrift.get()};
        EXPECT_EQ(sources.size(), 3u);
        for (const AudioSource* s : sources) {
            EXPECT_TRUE(Inside(s, *root));
            EXPECT_FALSE(s && s->playOnAwake);
        }
        EXPECT_TRUE(car->audioSourceMove && car->audioSourceMove->loop);
        EXPECT_TRUE(car->audioSourceDrift && car->audioSourceDrift->loop);
        EXPECT_FALSE(car->audioSourceHorn && car->audioSourceHorn->loop);

        Transform* zone = root->transform().Find("HornTrigger");
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->parent(), &root->transform()) << "the zone tells its own vehicle apart";
        auto* horn = zone->gameObject().GetComponent<CarHornController>();
        ASSERT_NE(horn, nullptr);
        EXPECT_EQ(horn->AudioSourceHorn.get(), car->audioSourceHorn.get());
        auto* zoneBox = zone->gameObject().GetComponent<Collider>();
        ASSERT_NE(zoneBox, nullptr);
        EXPECT_TRUE(zoneBox->isTrigger);
        EXPECT_GT(zone->localPosition().z, 0.0f) << "the horn zone looks ahead";

        // The lifetime waits, disabled, for the break; when it runs, every visible part fades
        // with the body and the root's colliders turn ghostly.
        auto* life = root->GetComponent<LifeTimeGameObject>();
        ASSERT_NE(life, nullptr);
        EXPECT_FALSE(life->enabled());
        EXPECT_GT(life->lifetime, 0.0f);
        EXPECT_GT(life->lifetimeThresholdPercent, 0.0f);
        EXPECT_LE(life->lifetimeThresholdPercent, 1.0f);
        ASSERT_TRUE(Inside(life->ModelMeshRender.get(), *root));
        std::set<const MeshRenderer*> faded = {life->ModelMeshRender.get()};
        for (const Ref<MeshRenderer>& r : life->AdditionaModelMeshRendersList) {
            EXPECT_TRUE(Inside(r.get(), *root));
            faded.insert(r.get());
        }
        std::vector<MeshRenderer*> renderers;
        root->GetComponentsInChildren(renderers, true);
        for (MeshRenderer* r : renderers) {
            EXPECT_EQ(faded.count(r), 1u) << r->gameObject().name() << " would not fade";
            // Toy paint: nothing pure black.
            for (const MaterialPtr& m : r->sharedMaterials) {
                const Color c = m ? m->color() : Color(0, 0, 0, 1);
                EXPECT_GT(c.r + c.g + c.b, 0.15f) << r->gameObject().name() << " is black";
            }
        }
        EXPECT_GE(renderers.size(), 6u) << "body, windows, wheels and lights are separate parts";
        ASSERT_FALSE(life->colliders.empty());
        for (const Ref<Collider>& c : life->colliders) {
            EXPECT_EQ(c ? &c->gameObject() : nullptr, root);
        }

        for (const Ref<GameObject>& e : car->listEffectsActivatedAfterStart) {
            EXPECT_TRUE(Inside(e.get(), *root));
        }

        // Two chains lit in step: same length, at least two bulbs, each bulb its own object.
        EXPECT_EQ(car->listGirlandSinchroLights1.size(), car->listGirlandSinchroLights2.size());
        if (!car->listGirlandSinchroLights1.empty()) {
            EXPECT_GE(car->listGirlandSinchroLights1.size(), 2u);
        }
        std::set<const GameObject*> bulbs;
        for (const auto* chain :
             {&car->listGirlandSinchroLights1, &car->listGirlandSinchroLights2}) {
            for (const Ref<GameObject>& bulb : *chain) {
                EXPECT_TRUE(Inside(bulb.get(), *root));
                EXPECT_TRUE(bulbs.insert(bulb.get()).second) << "a bulb in two places";
            }
        }
        // Christmas traffic is dressed for it: a garland and snow on top.
        if (name.rfind("Christmas", 0) == 0) {
            EXPECT_FALSE(car->listGirlandSinchroLights1.empty()) << "no garland";
            EXPECT_NE(root->transform().Find("Snow"), nullptr) << "no snow";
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

// Every location of the game, "Basic" included, has its own entry in both lists: at least three
// cars for the roads and a bike for the bike roads, each a different vehicle of its kind, none
// borrowed from another location. The configured lists are the Basic ones, so that a location
// without an entry still gets traffic.
TEST_F(ShippedVehicles, EveryLocationHasItsCarsAndItsBike) {
    auto* pooler = scene.FindObjectOfType<CarListPooler>();
    ASSERT_NE(pooler, nullptr);
    std::set<std::string> locations = {"Basic"};
    if (auto* params = scene.FindObjectOfType<LocationsParameters>()) {
        for (const LocationElement& e : params->LocationsList) {
            locations.insert(e.LocationKey);
        }
    }
    EXPECT_GE(locations.size(), 2u);

    auto entryOf = [](const std::vector<LocationCarsElements>& list,
                      const std::string& location) -> const LocationCarsElements* {
        for (const LocationCarsElements& e : list) {
            if (e.LocationName == location) {
                return &e;
            }
        }
        return nullptr;
    };
    auto names = [](const std::vector<CarElement>& list) {
        std::vector<std::string> out;
        for (const CarElement& e : list) {
            out.push_back(e.prefabCar ? e.prefabCar->name() : std::string("(none)"));
        }
        return out;
    };

    std::map<std::string, std::string> ownerOf;  // template -> location
    for (const std::string& location : locations) {
        SCOPED_TRACE(location);
        for (const bool bikes : {false, true}) {
            SCOPED_TRACE(bikes ? "bikes" : "cars");
            const LocationCarsElements* entry = entryOf(
                bikes ? pooler->LocationBikesElementsList : pooler->LocationCarsElementsList,
                location);
            ASSERT_NE(entry, nullptr) << "no entry";
            const std::vector<CarElement>& list = entry->CarsElementsContent;
            EXPECT_GE(list.size(), bikes ? 1u : 3u);
            std::set<const GameObject*> distinct;
            for (const CarElement& e : list) {
                const GameObject* t = e.prefabCar.get();
                ASSERT_NE(t, nullptr);
                SCOPED_TRACE(t->name());
                EXPECT_TRUE(distinct.insert(t).second) << "listed twice";
                const auto* car = t->GetComponent<CarController>();
                ASSERT_NE(car, nullptr);
                EXPECT_EQ(car->isBike, bikes);
                auto [it, fresh] = ownerOf.emplace(t->name(), location);
                EXPECT_TRUE(fresh || it->second == location) << "also drives in " << it->second;
            }
            if (location == "Basic") {
                EXPECT_EQ(names(bikes ? pooler->bikesObjects : pooler->pooledObjects), names(list));
            }
        }
    }
    // Every shipped vehicle drives somewhere.
    for (GameObject* root : Vehicles()) {
        EXPECT_EQ(ownerOf.count(root->name()), 1u) << root->name() << " is in no list";
    }
}

TEST_F(ShippedVehicles, TheAudioManagerHandsOutTheCarSounds) {
    auto* audio = scene.FindObjectOfType<AudioManager>();
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(audio->audioSourceEffects.get(), nullptr);
    EXPECT_FALSE(audio->audioSourceEffects->playOnAwake);
    EXPECT_FALSE(audio->carCollisionSounds.empty());
    for (const AudioClipPtr& crash : audio->carCollisionSounds) {
        ASSERT_NE(crash, nullptr);
        EXPECT_GT(crash->length(), 0.1f);
    }
    ASSERT_TRUE(audio->carDriftSound && audio->carHornSound && audio->carMoveSound);
    // Three different sounds, each found by the name a car asks for.
    EXPECT_EQ(audio->GetCarSound("carDriftSound"), audio->carDriftSound);
    EXPECT_EQ(audio->GetCarSound("carHornSound"), audio->carHornSound);
    EXPECT_EQ(audio->GetCarSound("carMoveSound"), audio->carMoveSound);
    EXPECT_EQ(
        std::set<AudioClipPtr>({audio->carDriftSound, audio->carHornSound, audio->carMoveSound})
            .size(),
        3u);
}

}  // namespace
}  // namespace vm
