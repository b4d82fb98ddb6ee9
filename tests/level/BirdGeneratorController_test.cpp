#include "level/BirdGeneratorController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "level/BirdController.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene.h"

namespace vm {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Two bird templates, each with a wing and a body, and a generator that draws from them.
struct Nest {
    Nest() {
        Random::InitState(3);
        Log::Clear();
        for (const char* name : {"Pigeon", "Sparrow"}) {
            GameObject& t = scene.CreateTemplate(name);
            GameObject& model = scene.CreateObject("Model", &t.transform());
            GameObject& wing = scene.CreateObject("LeftWing", &model.transform());
            auto* bird = t.AddComponent<BirdController>();
            bird->birdModel = &model;
            bird->leftWingObject = &wing;
            templates.push_back(&t);
        }
    }

    BirdGeneratorController& Generator(const Vector3& at, float radius, float height) {
        GameObject& go = scene.CreateObject("Generator");
        go.SetActive(false);
        go.transform().setPosition(at);
        // Turned, so that the bird's own turn shows it is placed upright in the world.
        go.transform().setEulerAngles(Vector3(0, 90, 0));
        auto* g = go.AddComponent<BirdGeneratorController>();
        g->prefabBirdList = {templates[0], templates[1]};
        g->radiusForGenerate = radius;
        g->locationHeight = height;
        go.SetActive(true);
        return *g;
    }

    int Birds(const GameObject& generator) const {
        int n = 0;
        for (Transform* c : generator.transform().children()) {
            n += c->gameObject().GetComponent<BirdController>() ? 1 : 0;
        }
        return n;
    }

    Scene scene;
    std::vector<GameObject*> templates;
};

// Before its first frame each generator places one bird of the list, upright, within its radius
// on x and z and at its height above it.
TEST(BirdGenerator, PlacesOneBirdOfTheListWithinItsRadius) {
    Nest n;
    std::vector<BirdGeneratorController*> all;
    for (int i = 0; i < 40; ++i) {
        all.push_back(&n.Generator(Vector3(10.0f * static_cast<float>(i), 0.2f, 5), 1.5f, 0.1f));
    }
    n.scene.RunFrame(kFrame);
    std::set<std::string> kinds;
    float widest = 0;
    for (BirdGeneratorController* g : all) {
        ASSERT_EQ(n.Birds(g->gameObject()), 1);
        GameObject* bird = g->bird();
        ASSERT_NE(bird, nullptr);
        EXPECT_EQ(bird->transform().parent(), &g->transform());
        EXPECT_TRUE(bird->activeInHierarchy());
        kinds.insert(bird->name());
        const Vector3 d = bird->transform().position() - g->transform().position();
        EXPECT_LE(std::fabs(d.x), 1.5f);
        EXPECT_LE(std::fabs(d.z), 1.5f);
        EXPECT_NEAR(d.y, 0.1f, 1e-5f);
        widest = std::max({widest, std::fabs(d.x), std::fabs(d.z)});
        const Vector3 forward = bird->transform().rotation() * Vector3(0, 0, 1);
        EXPECT_NEAR(forward.z, 1.0f, 1e-5f);
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"Pigeon", "Sparrow"}));
    EXPECT_GT(widest, 1.0f);
}

// Asked again, the generator moves its bird back into place; once the bird is gone it makes a
// new one.
TEST(BirdGenerator, PlacesItsBirdAgainOrANewOne) {
    Nest n;
    BirdGeneratorController& g = n.Generator(Vector3(0, 0, 0), 1, 0.1f);
    n.scene.RunFrame(kFrame);
    GameObject* first = g.bird();
    ASSERT_NE(first, nullptr);
    first->transform().setPosition(Vector3(20, 5, 20));
    first->transform().setEulerAngles(Vector3(0, 45, 0));
    g.PrepareBird();
    EXPECT_EQ(g.bird(), first);
    EXPECT_LE(glm::length(first->transform().position()), 1.5f);
    EXPECT_NEAR(glm::dot(first->transform().rotation() * Vector3(0, 0, 1), Vector3(0, 0, 1)), 1.0f,
                1e-5f);

    n.scene.Destroy(first);
    g.PrepareBird();
    ASSERT_NE(g.bird(), nullptr);
    EXPECT_EQ(n.Birds(g.gameObject()), 1);
}

// A copy of a generator taken while its bird lives (as a reset keeps a pristine copy) comes with
// a copy of that bird; switched on, it still stands with one bird, a fresh one of its own.
TEST(BirdGenerator, ACopyTakenWithItsBirdMakesOneBirdOfItsOwn) {
    Nest n;
    BirdGeneratorController& g = n.Generator(Vector3(0, 0, 0), 1, 0.1f);
    n.scene.RunFrame(kFrame);
    ASSERT_EQ(n.Birds(g.gameObject()), 1);

    GameObject& copy = n.scene.Instantiate(g.gameObject());
    copy.SetActive(false);
    ASSERT_EQ(n.Birds(copy), 1);
    GameObject* copiedBird = copy.transform().GetChild(0)->GetComponent<BirdController>()
                                 ? &copy.transform().GetChild(0)->gameObject()
                                 : nullptr;
    ASSERT_NE(copiedBird, nullptr);
    Ref<GameObject> stale(copiedBird);

    n.scene.Destroy(&g.gameObject());
    copy.SetActive(true);
    n.scene.RunFrame(kFrame);
    auto* restored = copy.GetComponent<BirdGeneratorController>();
    EXPECT_EQ(n.Birds(copy), 1);
    EXPECT_FALSE(stale);
    ASSERT_NE(restored->bird(), nullptr);
    EXPECT_EQ(restored->bird()->transform().parent(), &copy.transform());
}

// A generator without templates is a content mistake: it says so and places nothing.
TEST(BirdGenerator, WithoutTemplatesSaysSoAndPlacesNothing) {
    Nest n;
    BirdGeneratorController& g = n.Generator(Vector3(0, 0, 0), 1, 0.1f);
    g.prefabBirdList.clear();
    n.scene.RunFrame(kFrame);
    EXPECT_EQ(g.bird(), nullptr);
    EXPECT_EQ(g.transform().childCount(), 0u);
    EXPECT_TRUE(Log::Contains("Generator has no bird templates in prefabBirdList"));
}

}  // namespace
}  // namespace vm
