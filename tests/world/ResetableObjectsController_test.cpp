#include "world/ResetableObjectsController.h"

#include <gtest/gtest.h>

#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/spinner.h"
#include "world/LifeTimeGameObject.h"

namespace vm {
namespace {

// A group restoring a bench (its own child, with a leg and a lifetime that refers to the leg's
// collider) and a sign that stands elsewhere and is listed by the scene.
struct Group {
    Group() {
        GameObject& g = scene.CreateObject("Resetables");
        g.transform().setPosition(Vector3(10, 0, 0));
        group = g.AddComponent<ResetableObjectsController>();
        GameObject& bench = scene.CreateObject("Bench", &g.transform());
        bench.transform().setLocalPosition(Vector3(1, 0, 2));
        bench.AddComponent<Spinner>()->degreesPerSecond = 0;
        GameObject& leg = scene.CreateObject("Leg", &bench.transform());
        auto* life = bench.AddComponent<LifeTimeGameObject>();
        life->setEnabled(false);
        life->colliders = {Ref<Collider>(leg.AddComponent<BoxCollider>())};
        street = &scene.CreateObject("Street");
        street->transform().setPosition(Vector3(-5, 0, 0));
        GameObject& sign = scene.CreateObject("Sign", &street->transform());
        sign.transform().setLocalPosition(Vector3(0, 0, 3));
        group->sourceObjectsList = {&sign};
    }

    void Frame() { scene.RunFrame(1.0f / 60.0f); }

    // The live, active objects of that name anywhere in the scene.
    int Active(const std::string& name) const {
        int n = 0;
        for (Transform* t : scene.FindObjectsOfType<Transform>()) {
            n += t->gameObject().name() == name ? 1 : 0;
        }
        return n;
    }
    GameObject* Live(const std::string& name) const {
        for (Transform* t : scene.FindObjectsOfType<Transform>()) {
            if (t->gameObject().name() == name) {
                return &t->gameObject();
            }
        }
        return nullptr;
    }

    // What a run does to them: the bench knocked away, broken and faded, the sign switched off.
    void Use() {
        GameObject* bench = Live("Bench");
        bench->transform().setPosition(Vector3(30, 4, -7));
        bench->GetComponent<Spinner>()->degreesPerSecond = 500;
        bench->GetComponent<LifeTimeGameObject>()->colliders[0]->isTrigger = true;
        Live("Sign")->SetActive(false);
    }

    void ExpectPristine() {
        EXPECT_EQ(Active("Bench"), 1);
        EXPECT_EQ(Active("Leg"), 1);
        EXPECT_EQ(Active("Sign"), 1);
        GameObject* bench = Live("Bench");
        ASSERT_NE(bench, nullptr);
        EXPECT_EQ(bench->transform().parent(), &group->transform());
        EXPECT_NEAR(glm::distance(bench->transform().position(), Vector3(11, 0, 2)), 0, 1e-4f);
        EXPECT_EQ(bench->GetComponent<Spinner>()->degreesPerSecond, 0);
        // The copy's lifetime refers to the copy's own leg.
        Collider* leg = bench->GetComponent<LifeTimeGameObject>()->colliders[0].get();
        ASSERT_NE(leg, nullptr);
        EXPECT_EQ(&leg->gameObject(), &bench->transform().Find("Leg")->gameObject());
        EXPECT_FALSE(leg->isTrigger);
        GameObject* sign = Live("Sign");
        ASSERT_NE(sign, nullptr);
        EXPECT_EQ(sign->transform().parent(), &street->transform());
        EXPECT_NEAR(glm::distance(sign->transform().position(), Vector3(-5, 0, 3)), 0, 1e-4f);
        // Each leaves a fresh, sleeping copy behind.
        ASSERT_EQ(group->cloneObjectsList.size(), group->sourceObjectsList.size());
        for (size_t i = 0; i < group->cloneObjectsList.size(); ++i) {
            ASSERT_TRUE(group->cloneObjectsList[i]) << i;
            EXPECT_FALSE(group->cloneObjectsList[i]->activeInHierarchy()) << i;
            EXPECT_NE(group->cloneObjectsList[i].get(), group->sourceObjectsList[i].get()) << i;
        }
    }

    Scene scene;
    ResetableObjectsController* group = nullptr;
    GameObject* street = nullptr;
};

TEST(ResetableObjects, EveryResetRestoresThePristineObjectsInTheirPlaces) {
    Group g;
    g.Frame();
    ASSERT_EQ(g.group->sourceObjectsList.size(), 2u);
    EXPECT_EQ(g.group->sourceObjectsList[0]->name(), "Sign");
    EXPECT_EQ(g.group->sourceObjectsList[1]->name(), "Bench");
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        Ref<GameObject> used = g.Live("Bench");
        g.Use();
        g.Frame();
        g.group->ResetObjects();
        EXPECT_FALSE(used);
        g.ExpectPristine();
        g.Frame();
        g.ExpectPristine();
    }
    // An object the run destroyed comes back too.
    g.scene.Destroy(g.Live("Sign"));
    g.group->ResetObjects();
    EXPECT_EQ(g.Active("Sign"), 1);
}

// The scene may list a child that is also found at start, and the platform may reset a group
// before the group's own first frame: either way each object has exactly one pristine copy, and
// a reset leaves exactly one of it.
TEST(ResetableObjects, ListedChildrenAndEarlyResetsMakeOneCopyEach) {
    for (const bool early : {false, true}) {
        SCOPED_TRACE(early ? "reset before the first frame" : "reset after it");
        Group g;
        g.group->sourceObjectsList.emplace_back(g.Live("Bench"));
        if (early) {
            g.group->ResetObjects();
        }
        g.Frame();
        EXPECT_EQ(g.group->sourceObjectsList.size(), 2u);
        EXPECT_EQ(g.group->cloneObjectsList.size(), 2u);
        g.Use();
        g.group->ResetObjects();
        g.ExpectPristine();
        g.Frame();
        g.ExpectPristine();
    }
}

// A pristine copy must not run a hook of its own before it is put in place: a lifetime switched
// off by its object's first deactivation would be missing from every restored object.
TEST(ResetableObjects, CopiesSleepUntilTheyArePutInPlace) {
    Group g;
    g.Live("Bench")->GetComponent<LifeTimeGameObject>()->lifetime = 100;
    g.Live("Bench")->GetComponent<LifeTimeGameObject>()->setEnabled(true);
    g.Frame();
    GameObject* copy = g.group->cloneObjectsList[1].get();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->GetComponent<LifeTimeGameObject>()->enabled());
    g.group->ResetObjects();
    EXPECT_TRUE(g.Live("Bench")->GetComponent<LifeTimeGameObject>()->enabled());
    EXPECT_FLOAT_EQ(g.Live("Bench")->GetComponent<LifeTimeGameObject>()->currentTime, 100);
}

// A copy of a whole group (a group inside something else restored by copy) restores what the
// original restored, not the original's copies besides.
TEST(ResetableObjects, ACopiedGroupRestoresOnlyItsObjects) {
    Group g;
    g.group->sourceObjectsList.clear();
    g.Frame();
    GameObject& twin = g.scene.Instantiate(g.group->gameObject());
    twin.setName("Twin");
    g.Frame();
    auto* copied = twin.GetComponent<ResetableObjectsController>();
    copied->ResetObjects();
    std::vector<Transform*> live;
    twin.GetComponentsInChildren(live);
    int benches = 0;
    for (Transform* t : live) {
        benches += t->gameObject().name() == "Bench" ? 1 : 0;
    }
    EXPECT_EQ(benches, 1);
    EXPECT_EQ(copied->cloneObjectsList.size(), 1u);
}

}  // namespace
}  // namespace vm
