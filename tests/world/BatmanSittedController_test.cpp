/*
 * Checks the link between a barbecue and the figure seated beside it. A hit on the barbecue's
 * trigger goes through its controller to the figure, which changes its animation; resetting the
 * figure replaces the barbecue with a spare kept ready and prepares another. The handler is called
 * directly, so no physics step is needed.
 */
#include "world/BatmanSittedController.h"

#include <gtest/gtest.h>

#include "../actors/actor_world.h"
#include "world/BarbequeController.h"

namespace vm {
namespace {

// Reaches a handler that is not public: a derived class may form the member pointer, which then
// works on a plain BarbequeController.
struct BarbequeHooks : BarbequeController {
    static void Enter(BarbequeController& b, Collider& other) {
        (b.*(&BarbequeHooks::OnTriggerEnter))(other);
    }
};

// A seated figure with a barbecue beside it; its animator sits on a child, inactive at first.
struct Yard {
    explicit Yard(Scene& scene) {
        root = &scene.CreateObject("Yard");
        // Inactive until both references are set, so neither controller starts without its
        // partner.
        root->SetActive(false);
        GameObject& model = scene.CreateObject("Model", &root->transform());
        anim = model.AddComponent<Animator>();
        test::AddStates(*anim, {"Sittnig_Happy", "Sitting_Disbelief"});
        model.SetActive(false);
        barbecue = &scene.CreateObject("Barbeque", &root->transform());
        barbecue->transform().setLocalPosition(Vector3(1, 0, 2));
        auto* trigger = barbecue->AddComponent<BoxCollider>();
        trigger->isTrigger = true;
        grill = barbecue->AddComponent<BarbequeController>();
        figure = root->AddComponent<BatmanSittedController>();
        figure->barbequeWithMeetCurrent = barbecue;
        grill->batmanSittedController = figure;
        root->SetActive(true);
    }
    GameObject* root = nullptr;
    GameObject* barbecue = nullptr;
    Animator* anim = nullptr;
    BarbequeController* grill = nullptr;
    BatmanSittedController* figure = nullptr;
};

TEST(BarbequeAndFigure, AHitDismaysHimAndAResetBringsAFreshBarbecue) {
    test::ActorWorld w;
    Yard y(w.scene);
    w.Frame();
    y.anim->gameObject().SetActive(true);  // found while it was still switched off
    // The first frame has made the spare: a hidden barbecue with the same parent and local
    // position as the one in use.
    GameObject* spare = y.figure->spareBarbeque();
    ASSERT_NE(spare, nullptr);
    EXPECT_FALSE(spare->activeSelf());
    EXPECT_EQ(spare->transform().parent(), &y.root->transform());
    EXPECT_EQ(spare->transform().localPosition(), Vector3(1, 0, 2));

    // Only a fist, a vehicle or the grandma counts.
    GameObject& stone = w.scene.CreateObject("Stone");
    Collider& stoneBox = *stone.AddComponent<BoxCollider>();
    BarbequeHooks::Enter(*y.grill, stoneBox);
    EXPECT_NE(y.anim->currentStateName(), "Sitting_Disbelief");
    for (const char* tag : {"Bullet", "Car", "GrandMa"}) {
        // Back to the happy state before each tag, so every hit has to cause the change itself.
        y.figure->PlaySittingHappyAnimation();
        stone.setTag(tag);
        BarbequeHooks::Enter(*y.grill, stoneBox);
        EXPECT_EQ(y.anim->currentStateName(), "Sitting_Disbelief") << tag;
    }

    // The reset moves the old spare into use and creates a new hidden one, so a further reset
    // would find its replacement ready.
    y.figure->ResetObject();
    EXPECT_EQ(y.anim->currentStateName(), "Sittnig_Happy");
    EXPECT_FALSE(y.barbecue->alive());
    EXPECT_EQ(y.figure->barbequeWithMeetCurrent.get(), spare);
    EXPECT_TRUE(spare->activeSelf());
    ASSERT_NE(y.figure->spareBarbeque(), nullptr);
    EXPECT_NE(y.figure->spareBarbeque(), spare);
    EXPECT_FALSE(y.figure->spareBarbeque()->activeSelf());
    // The fresh barbecue still calls on the same figure.
    stone.setTag("Car");
    BarbequeHooks::Enter(*spare->GetComponent<BarbequeController>(), stoneBox);
    EXPECT_EQ(y.anim->currentStateName(), "Sitting_Disbelief");
}

}  // namespace
}  // namespace vm
