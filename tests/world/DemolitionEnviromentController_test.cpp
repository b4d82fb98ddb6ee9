/*
 * Breaks, resets and destroys demolition props and checks what each step does to the prop, its
 * pieces, its coin, the score and the combo. PropWorld builds one template and a fist, and Spawn
 * places a copy under the tile and collects the pointers the tests look at. Most tests then call
 * the trigger handler directly through PropHooks, so the hit needs no real contact; one lets a
 * driving car make the contact through the physics. The tests start the game before they spawn or
 * hit a prop, and frames afterwards play out the flight, the fade and the switching off.
 */
#include "world/DemolitionEnviromentController.h"

#include <gtest/gtest.h>

#include "../actors/vehicle_world.h"
#include "world/CoinController.h"

namespace vm {
namespace {

using test::TrafficWorld;

// Naming the handler through this derived struct satisfies protected access. The resulting member
// pointer can then be applied to an ordinary controller that is not a PropHooks at all.
struct PropHooks : DemolitionEnviromentController {
    static void Enter(DemolitionEnviromentController& prop, Collider& other) {
        (prop.*(&PropHooks::OnTriggerEnter))(other);
    }
};

// A prop built the way the content builds one: a kinematic body with the model box on the
// root, a smaller solid box on "Resist", the intact piece on "Intact", its loose copy on "Part0"
// (hidden, with its own body, hull and lifetime), a disabled lifetime fading the body.
struct Prop {
    GameObject* go = nullptr;
    DemolitionEnviromentController* c = nullptr;
    Rigidbody* rb = nullptr;
    BoxCollider* model = nullptr;
    BoxCollider* resist = nullptr;
    LifeTimeGameObject* life = nullptr;
    MeshRenderer* body = nullptr;
    GameObject* intact = nullptr;
    // Must be looked up before the break: a break moves the piece from the prop to the prop's
    // parent, where Find on the prop no longer reaches it.
    GameObject* part = nullptr;
};

// The references set here point at the template's own children and components. The tests check the
// pieces of a spawned copy, so they also depend on Instantiate redirecting these references into
// the copy.
GameObject& MakePropTemplate(Scene& scene) {
    GameObject& t = scene.CreateTemplate("PropTest");
    t.setTag("DemolitionEnviroment");
    auto* rb = t.AddComponent<Rigidbody>();
    rb->isKinematic = true;
    rb->mass = 2;
    auto* model = t.AddComponent<BoxCollider>();
    model->center = Vector3(0, 0.5f, 0);
    // The whole prop starts as a trigger and relies on the Resist box to be solid. A break swaps
    // the two: this box turns solid and Resist is disabled.
    model->isTrigger = true;
    auto* c = t.AddComponent<DemolitionEnviromentController>();
    c->scoreToAdd = 1;
    c->createCoinOnBroke = true;
    c->partsLaunchSpeed = 4;
    auto* life = t.AddComponent<LifeTimeGameObject>();
    // The countdown must not run while the prop is whole; the break enables it, and the prop is
    // switched off one second later.
    life->setEnabled(false);
    life->lifetime = 1;
    life->colliders = {Ref<Collider>(model)};

    GameObject& bodyGo = scene.CreateObject("Body", &t.transform());
    bodyGo.AddComponent<MeshFilter>()->mesh = Mesh::Primitive(PrimitiveType::Box);
    auto* body = bodyGo.AddComponent<MeshRenderer>();
    body->sharedMaterials = {std::make_shared<Material>(Color{0.2f, 0.6f, 0.3f, 1})};
    life->ModelMeshRender = body;

    GameObject& resistGo = scene.CreateObject("Resist", &t.transform());
    auto* resist = resistGo.AddComponent<BoxCollider>();
    resist->center = Vector3(0, 0.5f, 0);
    resist->size = Vector3(0.8f, 1, 0.8f);
    c->modelCollider = model;
    c->resistCollider = resist;

    GameObject& intact = scene.CreateObject("Intact", &t.transform());
    GameObject& part = scene.CreateObject("Part0", &t.transform());
    part.transform().setLocalPosition(Vector3(0, 1.2f, 0));
    part.SetActive(false);
    auto* partBody = part.AddComponent<Rigidbody>();
    partBody->useGravity = false;
    partBody->mass = 0.2f;
    auto* hull = part.AddComponent<MeshCollider>();
    hull->isTrigger = true;
    // The three loops give the 2 x 2 x 2 = 8 corners of a box 0.4 wide, 0.2 high and 0.4 deep,
    // centred on the piece.
    for (float x : {-0.2f, 0.2f}) {
        for (float y : {-0.1f, 0.1f}) {
            for (float z : {-0.2f, 0.2f}) {
                hull->points.emplace_back(x, y, z);
            }
        }
    }
    auto* partLife = part.AddComponent<LifeTimeGameObject>();
    partLife->setEnabled(false);
    partLife->lifetime = 0.8f;
    partLife->colliders = {Ref<Collider>(hull)};
    // The empty second entry, like the one in the parts list, makes every break and reset pass
    // over a null reference.
    c->listEffectsToDeactivateAfterBroke = {Ref<GameObject>(&intact), Ref<GameObject>()};
    c->listDemolitionEffects = {Ref<GameObject>(&part)};
    c->listDemolitionParts = {Ref<GameObject>(&part), Ref<GameObject>()};
    return t;
}

class PropWorld : public TrafficWorld {
  public:
    explicit PropWorld(test::WorldOptions o = {}) : TrafficWorld(std::move(o)) {
        GameObject& coin = scene.CreateTemplate("CoinTest");
        coin.AddComponent<CoinController>();
        // Set before any Spawn, because a prop already has its hidden coin by the time Spawn
        // returns.
        level->prefabCoin = &coin;
        propTemplate = &MakePropTemplate(scene);
        GameObject& fistGo = scene.CreateObject("FistHand");
        fistGo.setTag("Bullet");
        fistGo.AddComponent<Rigidbody>()->isKinematic = true;
        fist = fistGo.AddComponent<BoxCollider>();
        // Far from the tile at x 10, so the fist cannot touch a prop before a test uses it.
        fistGo.transform().setPosition(Vector3(-40, 0, 0));
        tile = &scene.CreateObject("Tile");
        // Away from the origin, so that mixing up local and world positions shows in the checks.
        tile->transform().setPosition(Vector3(10, 0, 4));
    }

    // Places a copy at a position local to the tile. The root lookups give the model box and the
    // prop's own lifetime, while Resist, Body and Part0 are searched by child name, so renaming a
    // child in the template means changing it here too. The closing frame runs before the test
    // gets the prop.
    Prop Spawn(const Vector3& local = Vector3(0)) {
        Prop p;
        p.go = &scene.Instantiate(*propTemplate, &tile->transform());
        p.go->transform().setLocalPosition(local);
        p.c = p.go->GetComponent<DemolitionEnviromentController>();
        p.rb = p.go->GetComponent<Rigidbody>();
        p.model = p.go->GetComponent<BoxCollider>();
        p.resist = p.go->transform().Find("Resist")->gameObject().GetComponent<BoxCollider>();
        p.life = p.go->GetComponent<LifeTimeGameObject>();
        p.body = p.go->transform().Find("Body")->gameObject().GetComponent<MeshRenderer>();
        p.intact = &p.go->transform().Find("Intact")->gameObject();
        p.part = &p.go->transform().Find("Part0")->gameObject();
        Frame();
        return p;
    }

    GameObject* propTemplate = nullptr;
    BoxCollider* fist = nullptr;
    GameObject* tile = nullptr;
};

// Reads the transparency through the shared material, where 1 is opaque and the reset test takes
// anything under 0.05 as faded out.
float Alpha(MeshRenderer* r) {
    return r->sharedMaterial()->color().a;
}

TEST(DemolitionEnviromentControllerTest, AHeroOrGrandmaBreakPaysTheRoundedScoreAndThrowsThePieces) {
    struct Case {
        const char* name;
        float ratio;
        int scoreToAdd;
        bool byFist;
        int paid;
    };
    // The payment is ratio times score, rounded half to even: 1.5 x 1 gives 2, 2.5 x 1 also gives
    // 2, and 1 x 20 stays 20. Truncating would fail the first case with 1, and rounding halves up
    // would fail the second with 3.
    const Case cases[] = {
        {"ratio 1.5 rounds to the even 2", 1.5f, 1, false, 2},
        {"ratio 2.5 rounds to the even 2", 2.5f, 1, true, 2},
        {"ratio 1 pays the score as it is", 1.0f, 20, true, 20},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        test::WorldOptions o;
        // The ratio has to be in the options before the world is built from them.
        o.heroes[0].ratio = k.ratio;
        PropWorld w(o);
        w.gm->StartGame();
        Prop p = w.Spawn();
        p.c->scoreToAdd = k.scoreToAdd;
        ASSERT_TRUE(p.model->isTrigger);
        ASSERT_TRUE(p.rb->isKinematic);
        GameObject* coin = p.c->coin();
        ASSERT_NE(coin, nullptr);
        EXPECT_FALSE(coin->activeSelf());
        // The coin waits beside the prop, not under it, so switching the prop off does not hide a
        // coin that has popped out.
        EXPECT_EQ(coin->transform().parent(), &w.tile->transform());

        // The two colliders have different types, so one branch is cast to the common base to give
        // the conditional a single type to bind to.
        Collider& attacker = k.byFist ? static_cast<Collider&>(*w.fist)
                                      : *w.grandMa->GetComponent<CapsuleCollider>();
        // One unit toward -x, which makes +x the direction away from the attacker in the flight
        // check below.
        attacker.transform().setPosition(p.go->transform().position() + Vector3(-1, 0, 0));
        PropHooks::Enter(*p.c, attacker);

        EXPECT_TRUE(p.c->isBroken);
        EXPECT_EQ(w.score->scorePerGame, k.paid);
        // A fist that breaks a prop bounces back, turning its direction to -1; a break by the
        // grandma leaves it at 1.
        EXPECT_EQ(w.player->fistDirection(), k.byFist ? -1.0f : 1.0f);
        EXPECT_FALSE(p.model->isTrigger);
        EXPECT_FALSE(p.rb->isKinematic);
        EXPECT_TRUE(p.rb->useGravity);
        EXPECT_FALSE(p.resist->enabled());
        EXPECT_TRUE(p.life->enabled());
        EXPECT_FALSE(p.intact->activeSelf());
        EXPECT_TRUE(coin->activeSelf());
        // The piece flies on its own, beside the object, solid and counting its life.
        EXPECT_TRUE(p.part->activeSelf());
        EXPECT_EQ(p.part->transform().parent(), &w.tile->transform());
        EXPECT_TRUE(p.part->GetComponent<Rigidbody>()->useGravity);
        EXPECT_FALSE(p.part->GetComponent<MeshCollider>()->isTrigger);
        EXPECT_TRUE(p.part->GetComponent<LifeTimeGameObject>()->enabled());
        // Taken after the hit but before any frame, so the distances below hold only movement
        // caused by the break.
        const Vector3 partStart = p.part->transform().position();
        const Vector3 propStart = p.go->transform().position();
        w.Frame(10);
        // Knocked away from the attacker (toward +x) and the piece thrown up and out.
        EXPECT_GT(p.go->transform().position().x, propStart.x + 0.3f);
        EXPECT_GT(p.part->transform().position().y, partStart.y + 0.2f);
        // Together with the ten frames this outlasts both lifetimes, 1 second for the prop and 0.8
        // for the piece.
        w.Seconds(1.2f);
        EXPECT_FALSE(p.go->activeSelf());
        EXPECT_FALSE(p.part->activeSelf());
    }
}

// The grandma makes the first break because she leaves the fist direction at 1. Had the fist
// broken the prop, the direction would already be -1 and a wrong second bounce could go unnoticed.
TEST(DemolitionEnviromentControllerTest, AFistOnABrokenPropPaysNothingAndDoesNotBounce) {
    PropWorld w;
    w.gm->StartGame();
    Prop p = w.Spawn();
    w.grandMa->transform().setPosition(p.go->transform().position() + Vector3(-1, 0, 0));
    PropHooks::Enter(*p.c, *w.grandMa->GetComponent<CapsuleCollider>());
    ASSERT_EQ(w.score->scorePerGame, 1);
    ASSERT_EQ(w.player->fistDirection(), 1.0f);

    w.fist->transform().setPosition(p.go->transform().position() + Vector3(-1, 0, 0));
    PropHooks::Enter(*p.c, *w.fist);
    EXPECT_EQ(w.score->scorePerGame, 1);
    EXPECT_EQ(w.player->fistDirection(), 1.0f);
}

TEST(DemolitionEnviromentControllerTest, AVehicleBreakPaysNothingButFeedsTheCombo) {
    PropWorld w;
    w.gm->StartGame();
    Prop p = w.Spawn();
    // The car is set 3 units away with a last argument of 0, where the driving test passes 10, so
    // the direct call below stands for the hit.
    test::Vehicle v = test::SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromRight,
                                     p.go->transform().position() + Vector3(0, 0, -3), 0);
    w.Frame();
    PropHooks::Enter(*p.c, *v.box);
    EXPECT_TRUE(p.c->isBroken);
    EXPECT_EQ(w.score->scorePerGame, 0);
    // Without a payment there is no coin either: it stays hidden although the prop is broken.
    EXPECT_FALSE(p.c->coin()->activeSelf());
    EXPECT_TRUE(w.score->isComboRunning());
    EXPECT_EQ(w.score->comboedObjectCount(), 1u);
    // Still reported when already broken; the score manager counts the car once.
    PropHooks::Enter(*p.c, *v.box);
    EXPECT_EQ(w.score->comboedObjectCount(), 1u);

    // Something merely tagged as a vehicle knocks the prop over but has no combo to feed.
    Prop q = w.Spawn(Vector3(0, 0, 10));
    // It carries the tag but no vehicle component, so the count must stay at the 1 left by the
    // real car.
    GameObject& fake = w.scene.CreateObject("Cart");
    fake.setTag("Car");
    auto* fakeBox = fake.AddComponent<BoxCollider>();
    fake.transform().setPosition(q.go->transform().position() + Vector3(0, 0, -2));
    PropHooks::Enter(*q.c, *fakeBox);
    EXPECT_TRUE(q.c->isBroken);
    EXPECT_EQ(w.score->comboedObjectCount(), 1u);
    EXPECT_EQ(w.score->scorePerGame, 0);
}

TEST(DemolitionEnviromentControllerTest, ADrivingCarRunsIntoAPropThroughThePhysics) {
    PropWorld w;
    w.gm->StartGame();
    Prop p = w.Spawn();
    test::Vehicle v = test::SpawnCar(w.scene, *w.carTemplate, MoveDirection::FromRight,
                                     p.go->transform().position() + Vector3(0, 0, -5), 10);
    // No handler is called by hand here. The car starts 5 units away and has to reach the prop and
    // break within this time.
    w.Seconds(0.6f);
    EXPECT_TRUE(p.c->isBroken);
    EXPECT_TRUE(v.car->isBroken);
    // The car from the trigger, then the prop from the car's own crash.
    EXPECT_EQ(w.score->comboedObjectCount(), 2u);
    EXPECT_EQ(w.score->scorePerGame, 0);
}

TEST(DemolitionEnviromentControllerTest, AResetPropIsWholeAgainAndBreaksAndPaysOnceMore) {
    PropWorld w;
    w.gm->StartGame();
    // Off the tile's own origin: home is (10, 0, 4) + (0.5, 0, -1) = (10.5, 0, 3), so a reset to
    // local zero would be caught.
    Prop p = w.Spawn(Vector3(0.5f, 0, -1));
    const Vector3 home = p.go->transform().position();
    GameObject* coin = p.c->coin();
    w.grandMa->transform().setPosition(home + Vector3(-1, 0, 0));
    PropHooks::Enter(*p.c, *w.grandMa->GetComponent<CapsuleCollider>());
    ASSERT_EQ(w.score->scorePerGame, 1);
    w.Seconds(1.5f);  // faded out and switched off
    ASSERT_FALSE(p.go->activeSelf());
    ASSERT_LT(Alpha(p.body), 0.05f);

    // The first round resets a prop that has faded and been switched off, the second one that is
    // still active in the middle of its countdown.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        p.c->ResetObject();
        EXPECT_TRUE(p.go->activeSelf());
        EXPECT_FALSE(p.c->isBroken);
        EXPECT_TRUE(p.model->isTrigger);
        EXPECT_TRUE(p.rb->isKinematic);
        EXPECT_TRUE(p.resist->enabled());
        EXPECT_FALSE(p.life->enabled());
        EXPECT_FLOAT_EQ(Alpha(p.body), 1.0f);
        EXPECT_NEAR(glm::distance(p.go->transform().position(), home), 0.0f, 1e-4f);
        EXPECT_TRUE(p.intact->activeSelf());
        EXPECT_FALSE(p.part->activeSelf());
        EXPECT_EQ(p.part->transform().parent(), &p.go->transform());
        EXPECT_TRUE(p.part->GetComponent<MeshCollider>()->isTrigger);
        EXPECT_FALSE(p.part->GetComponent<Rigidbody>()->useGravity);
        // The reset hides and reuses the same coin instead of making another.
        EXPECT_EQ(p.c->coin(), coin);
        EXPECT_FALSE(coin->activeSelf());
        // Speed left over from the knock would carry the prop away from home during these frames.
        w.Frame(5);
        EXPECT_NEAR(glm::distance(p.go->transform().position(), home), 0.0f, 1e-4f);

        PropHooks::Enter(*p.c, *w.grandMa->GetComponent<CapsuleCollider>());
        EXPECT_TRUE(p.c->isBroken);
        // One point from the break before the loop plus one for each round: 2, then 3.
        EXPECT_EQ(w.score->scorePerGame, 2 + round);
        EXPECT_TRUE(coin->activeSelf());
        w.Frame(5);  // broken again halfway through its life for the next round
    }
}

TEST(DemolitionEnviromentControllerTest, ADestroyedPropTakesItsPiecesAndUnpoppedCoinAlong) {
    PropWorld w;
    w.gm->StartGame();
    Prop p = w.Spawn();
    // Held as Ref, which turns false once its object is destroyed; a raw pointer would dangle in
    // the checks at the end.
    Ref<GameObject> coin = p.c->coin();
    Prop q = w.Spawn(Vector3(0, 0, 5));
    Ref<GameObject> poppedCoin = q.c->coin();
    Ref<GameObject> thrown = q.part;
    PropHooks::Enter(*q.c, *w.fist);
    // The thrown piece is no longer a child of its prop, so destroying the prop's hierarchy does
    // not reach it and the controller has to remove it.
    ASSERT_EQ(thrown->transform().parent(), &w.tile->transform());
    w.scene.Destroy(p.go);
    w.scene.Destroy(q.go);
    EXPECT_FALSE(coin);
    EXPECT_FALSE(thrown);
    // The popped coin outlives its prop, while the one still hidden goes with the prop that never
    // broke.
    EXPECT_TRUE(poppedCoin);
}

}  // namespace
}  // namespace vm
