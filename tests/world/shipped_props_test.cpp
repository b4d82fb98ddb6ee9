// The shipped street furniture: built as the code expects it, and each one breaks, throws its
// pieces and is gone at the end of its life.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "../shipped_scene.h"
#include "actors/GrandMaController.h"
#include "level/SideWalkController.h"
#include "platform/physics.h"
#include "world/DemolitionEnviromentController.h"
#include "world/LifeTimeGameObject.h"

namespace vm {
namespace {

// Deriving from the controller lets the helper name its trigger handler. The member pointer is
// then applied to a plain DemolitionEnviromentController, so no prop has to be a PropHooks object.
struct PropHooks : DemolitionEnviromentController {
    static void Enter(DemolitionEnviromentController& prop, Collider& other) {
        (prop.*(&PropHooks::OnTriggerEnter))(other);
    }
};

using ShippedProps = test::ShippedSceneFixture;

// Picks templates by component rather than by name, so a new prop is covered by both tests without
// a list to update. The set holds pointers, which makes the lookup below a test of identity: a row
// must refer to the very template, not a lookalike.
std::set<GameObject*> PropTemplates(const Scene& scene) {
    std::set<GameObject*> out;
    for (GameObject* t : scene.templates()) {
        if (t->GetComponent<DemolitionEnviromentController>()) {
            out.insert(t);
        }
    }
    return out;
}

TEST_F(ShippedProps, EveryRowScattersPropsOfBothLocationsBuiltAsTheCodeExpects) {
    const std::set<GameObject*> props = PropTemplates(scene);
    std::set<std::string> locations;
    for (GameObject* t : scene.templates()) {
        const auto* row = t->GetComponent<SideWalkController>();
        if (!row) {
            continue;
        }
        for (const auto& entry : row->LocationEnviromentObjectsList) {
            for (const Ref<GameObject>& r : entry.EnviromentObjectsContent) {
                EXPECT_TRUE(props.count(r.get())) << t->name() << " scatters a non-prop";
                locations.insert(entry.LocationName);
            }
        }
    }
    // Set equality fails both ways, on a location no row serves and on an unexpected extra one.
    EXPECT_EQ(locations, (std::set<std::string>{"Basic", "Christmas"}));
    // Guards the loop below, which would pass without checking anything if no prop were found.
    ASSERT_GE(props.size(), 8u);
    for (GameObject* t : props) {
        SCOPED_TRACE(t->name());
        const auto* c = t->GetComponent<DemolitionEnviromentController>();
        EXPECT_EQ(t->tag(), "DemolitionEnviroment");
        const auto* rb = t->GetComponent<Rigidbody>();
        ASSERT_NE(rb, nullptr);
        EXPECT_TRUE(rb->isKinematic);
        ASSERT_TRUE(c->modelCollider);
        ASSERT_TRUE(c->resistCollider);
        // The two roles need separate colliders, since one is expected to be a trigger and the
        // other solid.
        EXPECT_NE(c->modelCollider.get(), c->resistCollider.get());
        EXPECT_TRUE(c->modelCollider->isTrigger);
        EXPECT_FALSE(c->resistCollider->isTrigger);
        EXPECT_GT(c->scoreToAdd, 0);
        EXPECT_TRUE(c->createCoinOnBroke);
        const auto* life = t->GetComponent<LifeTimeGameObject>();
        ASSERT_NE(life, nullptr);
        EXPECT_FALSE(life->enabled());
        EXPECT_TRUE(life->ModelMeshRender);
        EXPECT_FALSE(c->listDemolitionParts.empty());
        for (const Ref<GameObject>& r : c->listDemolitionParts) {
            ASSERT_TRUE(r);
            EXPECT_FALSE(r->activeSelf()) << r->name();
            const auto* partLife = r->GetComponent<LifeTimeGameObject>();
            ASSERT_NE(partLife, nullptr) << r->name();
            EXPECT_FALSE(partLife->enabled());
            // A piece may come without a body. One that has a body must start without gravity and
            // carry a mesh collider that is still a trigger.
            if (const auto* body = r->GetComponent<Rigidbody>()) {
                EXPECT_FALSE(body->useGravity) << r->name();
                ASSERT_NE(r->GetComponent<MeshCollider>(), nullptr) << r->name();
                EXPECT_TRUE(r->GetComponent<MeshCollider>()->isTrigger);
            }
        }
    }
}

TEST_F(ShippedProps, EachPropBreaksThrowsItsPiecesAndIsGoneAtTheEndOfItsLife) {
    GrandMaController* her = scene.FindObjectOfType<GrandMaController>();
    ASSERT_NE(her, nullptr);
    Collider* attacker = her->GetComponent<Collider>();
    ASSERT_NE(attacker, nullptr);
    // Ground far away from the level, for the pieces to land on.
    GameObject& ground = scene.CreateObject("TestGround");
    // The box is 1 high and centred at y -0.6, so its top lies at -0.1, just under the props. In z
    // it reaches from -50 to 50, which at steps of 8 from -40 holds twelve props, the last at 48.
    ground.transform().setPosition(Vector3(-300, -0.6f, 0));
    ground.AddComponent<BoxCollider>()->size = Vector3(100, 1, 100);
    float z = -40;
    for (GameObject* t : PropTemplates(scene)) {
        SCOPED_TRACE(t->name());
        GameObject& prop = scene.Instantiate(*t, Vector3(-300, 0, z), IdentityRotation());
        // Moved on before the hit, so this prop's own row is z - 8 from here on.
        z += 8;
        auto* c = prop.GetComponent<DemolitionEnviromentController>();
        scene.RunFrame(1.0f / 60.0f);
        // She stands on the -x side: the prop is knocked toward +x.
        her->transform().setPosition(Vector3(-301.5f, 0, z - 8));
        // Calls the handler directly, so the break doesn't depend on the physics noticing the
        // overlap.
        PropHooks::Enter(*c, *attacker);
        ASSERT_TRUE(c->isBroken);
        std::vector<GameObject*> bodies;
        for (const Ref<GameObject>& r : c->listDemolitionParts) {
            if (r->GetComponent<Rigidbody>()) {
                bodies.push_back(r.get());
            }
        }
        ASSERT_FALSE(bodies.empty());
        // Both starts are read after the break but before another frame runs, so the later
        // differences measure only the movement that follows.
        const float startY = bodies[0]->transform().position().y;
        const float startX = prop.transform().position().x;
        // Twelve frames are 0.2 seconds, a moment at which the first piece must still be above its
        // start.
        for (int i = 0; i < 12; ++i) {
            scene.RunFrame(1.0f / 60.0f);
        }
        EXPECT_GT(bodies[0]->transform().position().y, startY + 0.2f) << "the piece flies up";
        EXPECT_GT(prop.transform().position().x, startX + 0.2f) << "knocked away";
        // With the twelve before, 212 frames or about 3.5 seconds have passed; the lives of the
        // prop and its pieces must end within that.
        for (int i = 0; i < 200; ++i) {
            scene.RunFrame(1.0f / 60.0f);
        }
        EXPECT_FALSE(prop.activeSelf());
        for (GameObject* b : bodies) {
            EXPECT_FALSE(b->activeSelf()) << b->name();
            // The ground's top is at -0.1, so a piece below -2 has missed it or gone through.
            EXPECT_GT(b->transform().position().y, -2.0f) << b->name() << " fell through";
        }
    }
    her->transform().setPosition(Vector3(0, 0, 0));
}

}  // namespace
}  // namespace vm
