/*
 * Runs small physics scenes step by step and checks which contacts are reported, how bodies move
 * and rest, and what rays, bounds and closest points return. Objects are mostly built by the
 * fixture's Make, which gives them a ContactProbe; Steps advances the scene, and the probe's
 * records are then compared with the expected names. Gravity and the time scale are global, so the
 * fixture resets them around each test. The step is 0.02 seconds, as 50 steps of free fall give a
 * speed of 9.81, and distances and step counts are chosen to fit it.
 */
#include "platform/physics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/time.h"

namespace vm {

namespace {

// Records every contact hook its object hears.
class ContactProbe : public Behaviour {
    VM_COMPONENT(ContactProbe, Behaviour)
  public:
    std::vector<std::string> collisions;  // names of the other objects
    std::vector<std::string> triggers;    // names of the other colliders' objects
    // Grows together with collisions, so the same index in both means the same contact. Trigger
    // contacts are not added here.
    std::vector<Collision> received;
    // Called after the contact has been recorded, for collisions and triggers alike, so a handler
    // can already read the newest entry.
    std::function<void(ContactProbe&)> onContact;

  protected:
    void OnCollisionEnter(const Collision& c) override {
        // This is the object of the other body, which for a compound is the one with the Rigidbody
        // and not the child that carries the collider.
        collisions.push_back(c.gameObject->name());
        received.push_back(c);
        if (onContact) {
            onContact(*this);
        }
    }
    void OnTriggerEnter(Collider& other) override {
        // A trigger names the object of the collider itself, so a child's zone is heard under the
        // child's name.
        triggers.push_back(other.gameObject().name());
        if (onContact) {
            onContact(*this);
        }
    }
};

}  // namespace

VM_REFLECT(ContactProbe) {}

namespace {

// Static means a collider without a Rigidbody, Kinematic and Dynamic have one, and Character uses
// a CharacterController in place of both.
enum class Kind { Static, Kinematic, Dynamic, Character };

constexpr float kStep = Scene::kFixedDeltaTime;

class PhysicsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Physics::setGravity({0, -9.81f, 0});
        Time::setTimeScale(1);
    }
    void TearDown() override {
        Physics::setGravity({0, -9.81f, 0});
        Time::setTimeScale(1);
    }

    // One fixed step per call: the frame lasts exactly one step.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            scene.RunFrame(kStep);
        }
    }

    // Builds an object of the given kind with a probe on it. Gravity is off by default, so a
    // dynamic body keeps its place unless something touches or drives it; the argument has no
    // effect on static and character kinds.
    GameObject& Make(const std::string& name, Kind kind, bool trigger, const Vector3& pos,
                     const Vector3& size = Vector3(1), bool gravity = false) {
        GameObject& go = scene.CreateObject(name);
        go.transform().setPosition(pos);
        if (kind == Kind::Kinematic || kind == Kind::Dynamic) {
            auto* rb = go.AddComponent<Rigidbody>();
            rb->isKinematic = kind == Kind::Kinematic;
            rb->useGravity = gravity;
        }
        if (kind == Kind::Character) {
            auto* cc = go.AddComponent<CharacterController>();
            // The size is read as that of an enclosing box: x is the diameter and y the full
            // height, so Vector3(1) gives radius 0.5 and height 1.
            cc->radius = size.x * 0.5f;
            cc->height = size.y;
            cc->isTrigger = trigger;
        } else {
            auto* box = go.AddComponent<BoxCollider>();
            box->size = size;
            box->isTrigger = trigger;
        }
        go.AddComponent<ContactProbe>();
        return go;
    }

    // The object must carry a ContactProbe, as the result is dereferenced without a check.
    static ContactProbe& Probe(GameObject& go) { return *go.GetComponent<ContactProbe>(); }

    Scene scene;
};

TEST_F(PhysicsTest, WhichPairsReportCollisionsAndWhichTriggers) {
    struct Case {
        const char* name;
        Kind a;
        bool aTrigger;
        Kind b;
        bool bTrigger;
        bool collision;
        bool trigger;
    };
    // The rows follow two rules. With no trigger in the pair, a collision is reported when at
    // least one side is dynamic. With a trigger in it, a trigger contact is reported when at least
    // one side is not static. No pair reports both.
    const std::vector<Case> cases = {
        {"dynamic vs static", Kind::Dynamic, false, Kind::Static, false, true, false},
        {"dynamic vs kinematic", Kind::Dynamic, false, Kind::Kinematic, false, true, false},
        {"dynamic vs dynamic", Kind::Dynamic, false, Kind::Dynamic, false, true, false},
        {"dynamic vs character", Kind::Dynamic, false, Kind::Character, false, true, false},
        {"kinematic vs static", Kind::Kinematic, false, Kind::Static, false, false, false},
        {"kinematic vs kinematic", Kind::Kinematic, false, Kind::Kinematic, false, false, false},
        {"character vs static", Kind::Character, false, Kind::Static, false, false, false},
        {"static trigger vs kinematic", Kind::Static, true, Kind::Kinematic, false, false, true},
        {"static trigger vs dynamic", Kind::Static, true, Kind::Dynamic, false, false, true},
        {"static trigger vs character", Kind::Static, true, Kind::Character, false, false, true},
        {"kinematic trigger vs static", Kind::Kinematic, true, Kind::Static, false, false, true},
        {"kinematic trigger vs kinematic trigger", Kind::Kinematic, true, Kind::Kinematic, true,
         false, true},
        {"dynamic trigger vs static", Kind::Dynamic, true, Kind::Static, false, false, true},
        {"dynamic trigger vs dynamic", Kind::Dynamic, true, Kind::Dynamic, false, false, true},
        {"kinematic vs character", Kind::Kinematic, false, Kind::Character, false, false, false},
        {"kinematic trigger vs character", Kind::Kinematic, true, Kind::Character, false, false,
         true},
        {"character trigger vs static", Kind::Character, true, Kind::Static, false, false, true},
        {"static trigger vs static", Kind::Static, true, Kind::Static, false, false, false},
        {"static trigger vs static trigger", Kind::Static, true, Kind::Static, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& a = Make("a", c.a, c.aTrigger, {0, 0, 0});
        // Unit shapes 0.8 apart overlap by 0.2, so they are in contact from the first step.
        GameObject& b = Make("b", c.b, c.bTrigger, {0.8f, 0, 0});
        Steps(10);
        // Ten steps have passed, yet a contact may be counted once only: entering is reported,
        // staying is not.
        const size_t collisions = c.collision ? 1 : 0;
        const size_t triggers = c.trigger ? 1 : 0;
        EXPECT_EQ(Probe(a).collisions.size(), collisions);
        EXPECT_EQ(Probe(b).collisions.size(), collisions);
        EXPECT_EQ(Probe(a).triggers.size(), triggers);
        EXPECT_EQ(Probe(b).triggers.size(), triggers);
        if (c.collision) {
            EXPECT_EQ(Probe(a).collisions[0], "b");
            EXPECT_EQ(Probe(b).collisions[0], "a");
        }
        if (c.trigger) {
            EXPECT_EQ(Probe(a).triggers[0], "b");
            EXPECT_EQ(Probe(b).triggers[0], "a");
        }
        scene.Destroy(&a);
        scene.Destroy(&b);
        // One step without the pair lets the world settle before the next two objects take the
        // same place.
        Steps(1);
    }
}

TEST_F(PhysicsTest, AKinematicPushAndARestingBodyEnterOnlyOnce) {
    GameObject& floor = Make("floor", Kind::Static, false, {0, -0.5f, 0}, {40, 1, 40});
    GameObject& crate = Make("crate", Kind::Dynamic, false, {2, 0.5f, 0}, Vector3(1), true);
    GameObject& pusher = Make("pusher", Kind::Kinematic, false, {0, 0.5f, 0});
    // The pusher travels 500 x 0.02 = 10 units. Its face starts 1 unit short of the crate, so they
    // meet after about 50 steps, and the crate is pushed for the remaining 9 units.
    for (int i = 0; i < 500; ++i) {
        pusher.transform().Translate({0.02f, 0, 0}, Space::World);
        Steps(1);
    }
    // The crate was pushed along the whole way, and heard of the pusher and the floor once each.
    EXPECT_GT(crate.transform().position().x, 9.0f);
    // The names are counted one by one because the crate hears of two objects and their order is
    // not part of the test.
    const auto& heard = Probe(crate).collisions;
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "pusher"), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "floor"), 1);
    EXPECT_EQ(Probe(pusher).collisions, std::vector<std::string>{"crate"});
    EXPECT_EQ(Probe(floor).collisions, std::vector<std::string>{"crate"});
}

TEST_F(PhysicsTest, BothObjectsOfACompoundHearWithTheOtherBodysObjectAndTheContactPoint) {
    // The wall is 1 thick, so its near face is at x = 2.5. The car's box reaches from its origin
    // to 1 ahead, so the car should stop with its origin near 1.5.
    GameObject& wall = Make("wall", Kind::Static, false, {3, 0, 0}, {1, 4, 4});
    GameObject& car = scene.CreateObject("car");
    auto* rb = car.AddComponent<Rigidbody>();
    rb->useGravity = false;
    car.AddComponent<ContactProbe>();
    GameObject& body = scene.CreateObject("body", &car.transform());
    body.transform().setLocalPosition({0.5f, 0, 0});
    auto* box = body.AddComponent<BoxCollider>();
    body.AddComponent<ContactProbe>();
    // The box sits on a child without a Rigidbody of its own and belongs to the one on its parent.
    EXPECT_EQ(box->attachedRigidbody(), rb);
    rb->setVelocity({5, 0, 0});
    Steps(30);
    ASSERT_EQ(Probe(wall).collisions, std::vector<std::string>{"car"});
    // The contact names the car but still gives the child's box as the collider, so a handler can
    // tell which part was hit.
    EXPECT_EQ(Probe(wall).received[0].collider, box);
    EXPECT_EQ(Probe(wall).received[0].rigidbody, rb);
    ASSERT_EQ(Probe(car).collisions, std::vector<std::string>{"wall"});
    EXPECT_EQ(Probe(body).collisions, std::vector<std::string>{"wall"});
    const ContactPoint& p = Probe(car).received[0].GetContact(0);
    EXPECT_NEAR(p.point.x, 2.5f, 0.05f);
    EXPECT_LT(p.normal.x, -0.9f);  // the car is pushed back toward -x
    // The car stopped at the wall instead of passing it.
    EXPECT_LT(car.transform().position().x, 1.6f);

    // Back from the pool: placed, driven again, it hits the wall anew with the same parts.
    car.SetActive(false);
    Steps(2);
    car.SetActive(true);
    car.transform().setPosition({-2, 0, 0});
    // Starting from -2 the front of the box is at -1, 3.5 short of the wall. At 0.1 per step that
    // takes 35 of the 40 steps.
    rb->setVelocity({5, 0, 0});
    Steps(40);
    EXPECT_EQ(Probe(wall).collisions, (std::vector<std::string>{"car", "car"}));
    EXPECT_EQ(Probe(wall).received[1].collider, box);
    EXPECT_LT(car.transform().position().x, 1.6f);
}

TEST_F(PhysicsTest, ATriggerAndASolidBoxOnOneKinematicBodyBothWork) {
    GameObject& hero = scene.CreateObject("hero");
    hero.AddComponent<Rigidbody>()->isKinematic = true;
    hero.AddComponent<ContactProbe>();
    hero.AddComponent<BoxCollider>();
    GameObject& zone = scene.CreateObject("zone", &hero.transform());
    auto* sphere = zone.AddComponent<SphereCollider>();
    sphere->radius = 2;
    sphere->isTrigger = true;
    GameObject& ball = Make("ball", Kind::Dynamic, false, {4, 0, 0}, Vector3(0.5f));
    // At 0.08 per step the ball covers the 1.75 to the zone's edge in about 22 steps. The 60 steps
    // leave time to go on to the solid box and bounce back.
    ball.GetComponent<Rigidbody>()->setVelocity({-4, 0, 0});
    Steps(60);
    EXPECT_EQ(Probe(hero).triggers, std::vector<std::string>{"ball"});
    EXPECT_EQ(Probe(hero).collisions, std::vector<std::string>{"ball"});
    // The ball hears two names from the same body: the trigger under the child that owns the
    // sphere, the collision under the object with the Rigidbody.
    EXPECT_EQ(Probe(ball).triggers, std::vector<std::string>{"zone"});
    EXPECT_EQ(Probe(ball).collisions, std::vector<std::string>{"hero"});
    // The ball bounced off the solid box, never through it.
    EXPECT_GT(ball.transform().position().x, 0.6f);
}

TEST_F(PhysicsTest, ATriggerFlagChangedInsideACallbackTakesEffectNextStep) {
    GameObject& grandma = Make("grandma", Kind::Static, false, {0, 0, 0});
    // The faces start 1 apart, and at 0.1 per step the hit comes after about 10 steps.
    GameObject& car = Make("car", Kind::Dynamic, false, {2, 0, 0});
    car.GetComponent<Rigidbody>()->setVelocity({-5, 0, 0});
    // The flag is changed while contacts are being delivered. The hit being reported still counts
    // as a collision; the later pass is heard as a trigger and runs this handler again, which
    // changes nothing more.
    Probe(grandma).onContact = [](ContactProbe& p) {
        p.GetComponent<BoxCollider>()->isTrigger = true;
    };
    Steps(30);
    // The hit stopped the car; driven on, it now passes through.
    car.GetComponent<Rigidbody>()->setVelocity({-5, 0, 0});
    // Thirty steps at 0.1 would carry the car 3 units, from about x = 1 to -2, well past the -1
    // checked below.
    Steps(30);
    EXPECT_EQ(Probe(grandma).collisions, std::vector<std::string>{"car"});
    EXPECT_EQ(Probe(grandma).triggers, std::vector<std::string>{"car"});
    // The car hit once, then passed through the trigger.
    EXPECT_LT(car.transform().position().x, -1.0f);
}

TEST_F(PhysicsTest, ACallbackToAnObjectDeactivatedEarlierInTheSameDispatchIsSkipped) {
    GameObject& floor = Make("floor", Kind::Static, false, {0, -0.5f, 0}, {10, 1, 10});
    // With gravity off, both crates are placed 0.05 deep in the floor, whose top is at 0, so that
    // they touch it in the very same step.
    GameObject& first = Make("first", Kind::Dynamic, false, {0, 0.45f, 0});
    GameObject& second = Make("second", Kind::Dynamic, false, {3, 0.45f, 0});
    // Both crates touch the floor in the same step; on hearing of the first touch, whichever
    // crate it was, the floor deactivates the other one.
    GameObject* switchedOff = nullptr;
    Probe(floor).onContact = [&](ContactProbe& p) {
        if (!switchedOff) {
            // The probe records a contact before calling the handler, so the last entry is the
            // crate being reported now.
            switchedOff = p.received.back().gameObject == &first ? &second : &first;
            switchedOff->SetActive(false);
        }
    };
    Steps(2);
    ASSERT_NE(switchedOff, nullptr);
    GameObject& kept = switchedOff == &first ? second : first;
    EXPECT_EQ(Probe(kept).collisions, std::vector<std::string>{"floor"});
    // The touch happened in the same step, but the crate was inactive by the time its turn came,
    // so it must not be told.
    EXPECT_TRUE(Probe(*switchedOff).collisions.empty());
    EXPECT_FALSE(switchedOff->activeInHierarchy());
}

TEST_F(PhysicsTest, BodiesLeaveOnDeactivationAndComeBackOnActivation) {
    GameObject& floor = Make("floor", Kind::Static, false, {0, -0.5f, 0}, {10, 1, 10});
    GameObject& crate = Make("crate", Kind::Dynamic, false, {0, 0.5f, 0}, Vector3(1), true);
    Steps(20);
    EXPECT_EQ(Probe(crate).collisions, std::vector<std::string>{"floor"});
    RaycastHit hit;
    // At z = 3 the ray passes beside the crate, which reaches only to 0.5, and can meet nothing
    // but the floor.
    EXPECT_TRUE(Physics::Raycast({0, 5, 3}, {0, -1, 0}, hit));

    // Without the floor the crate falls; a deactivated crate stays where it was.
    floor.SetActive(false);
    // No step has run since the floor was switched off: it leaves the world at once, not with the
    // next step.
    EXPECT_FALSE(Physics::Raycast({0, 5, 3}, {0, -1, 0}, hit));
    Steps(10);
    // Ten steps of free fall cover 9.81 x 0.02 x 0.02 x 55, or about 0.216, which takes the crate
    // from 0.5 to about 0.284, just below the limit.
    const float fallen = crate.transform().position().y;
    EXPECT_LT(fallen, 0.3f);
    crate.SetActive(false);
    Steps(10);
    // Exact equality is meant: an inactive body is not simulated, so its position must not change
    // even slightly.
    EXPECT_EQ(crate.transform().position().y, fallen);

    // Both back: the crate is placed on the floor again and touches it anew.
    floor.SetActive(true);
    crate.SetActive(true);
    crate.transform().setPosition({0, 0.5f, 0});
    Steps(10);
    // Both objects left the world and came back, so the renewed touch counts as a second enter.
    EXPECT_EQ(Probe(crate).collisions, (std::vector<std::string>{"floor", "floor"}));
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);
    // A destroyed body leaves the world at once: a ray down through it reaches the floor.
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "crate");
    scene.Destroy(&crate);
    // Again without a step in between: the destroyed crate must no longer stop the ray.
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "floor");
}

TEST_F(PhysicsTest, TheCharacterMoverSlidesAlongAWallAndEntersATrigger) {
    // The near face is at x = 1.5, which keeps the centre of a mover of radius 0.5 at x = 1 or
    // less.
    Make("wall", Kind::Static, false, {2, 1, 0}, {1, 4, 20});
    // Placed on the sliding path: it spans x from 0.75 to 1.25 and z from 3.75 to 4.25.
    GameObject& pickup = Make("pickup", Kind::Static, true, {1.0f, 1, 4}, {0.5f, 2, 0.5f});
    GameObject& hero = scene.CreateObject("hero");
    hero.transform().setPosition({0, 1, 0});
    auto* cc = hero.AddComponent<CharacterController>();
    cc->radius = 0.5f;
    cc->height = 2;
    Steps(1);

    // Straight into the wall: stops at its face.
    cc->Move({10, 0, 0});
    EXPECT_LE(hero.transform().position().x, 1.0f + 1e-3f);
    EXPECT_GT(hero.transform().position().x, 0.9f);
    EXPECT_TRUE(cc->collidedSides());

    // Diagonally: slides along the face toward +z and meets the pick-up.
    for (int i = 0; i < 30; ++i) {
        // Each move asks for 0.2 into the wall and 0.2 along it. Only the second part may succeed,
        // and 30 of them give a z of about 6, so the limit of 5.5 allows little loss to friction
        // with the wall.
        cc->Move({0.2f, 0, 0.2f});
        Steps(1);
    }
    EXPECT_LE(hero.transform().position().x, 1.0f + 1e-3f);
    EXPECT_GT(hero.transform().position().z, 5.5f);
    EXPECT_EQ(Probe(pickup).triggers, std::vector<std::string>{"hero"});
}

TEST_F(PhysicsTest, EveryShapeRestsOnTheFloorAtItsOwnHeightAndHearsItOnce) {
    struct Case {
        const char* name;
        std::function<void(GameObject&)> add;
        float restingY;  // of the object, on a floor whose top is at 0
    };
    // The resting height is the distance from the object's origin to the lowest point of its
    // shape. A box 2 high rests at 1, and a capsule's height includes its caps, so 1.5 gives 0.75.
    // Shapes whose base lies at the origin rest at 0.
    const std::vector<Case> cases = {
        {"box",
         [](GameObject& go) {
             go.AddComponent<BoxCollider>()->size = {1, 2, 1};
         },
         1},
        {"sphere", [](GameObject& go) { go.AddComponent<SphereCollider>()->radius = 0.5f; }, 0.5f},
        {"capsule",
         [](GameObject& go) {
             auto* c = go.AddComponent<CapsuleCollider>();
             c->radius = 0.25f;
             c->height = 1.5f;
         },
         0.75f},
        {"convex mesh",
         [](GameObject& go) {
             // A pyramid on a 1 x 1 base, apex 1.5 up: it stands on its base.
             auto* m = go.AddComponent<MeshCollider>();
             m->points = {{-0.5f, 0, -0.5f},
                          {0.5f, 0, -0.5f},
                          {0.5f, 0, 0.5f},
                          {-0.5f, 0, 0.5f},
                          {0, 1.5f, 0}};
         },
         0},
        {"box off its object's origin, on a scaled object",
         [](GameObject& go) {
             go.transform().setLocalScale(Vector3(2));
             auto* b = go.AddComponent<BoxCollider>();
             b->center = {0, 0.5f, 0};  // the box's base at the object's origin
         },
         0},
    };
    GameObject& floor = Make("floor", Kind::Static, false, {0, -0.5f, 0}, {40, 1, 40});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& go = scene.CreateObject("shape");
        go.transform().setPosition({0, 3, 0});
        // The collider is added before the Rigidbody, the reverse of the order in Make, so the
        // body has to pick up a shape that is already there.
        c.add(go);
        // Without turning, the shape lands the way it was placed; a tipped capsule or pyramid
        // would rest at another height.
        go.AddComponent<Rigidbody>()->setFreezeRotation(true);
        go.AddComponent<ContactProbe>();
        // The floor is shared by all cases, so its record is emptied to hold only the present
        // shape.
        Probe(floor).collisions.clear();
        // Three seconds, while falling from a height of 3 takes less than one, so the shape has
        // come to rest.
        Steps(150);
        EXPECT_NEAR(go.transform().position().y, c.restingY, 0.03f);
        EXPECT_NEAR(go.transform().position().x, 0, 1e-3f);
        EXPECT_EQ(Probe(go).collisions, std::vector<std::string>{"floor"});
        EXPECT_EQ(Probe(floor).collisions, std::vector<std::string>{"shape"});
        scene.Destroy(&go);
        Steps(1);
    }
}

TEST_F(PhysicsTest, AConvexMeshTriggerIsEnteredOnlyWhereItsHullIs) {
    // A wedge: full height at x = -1, nothing at x = +1.
    GameObject& ramp = scene.CreateObject("ramp");
    auto* mesh = ramp.AddComponent<MeshCollider>();
    // The slope's height is 1 - x, which is 0.4 at x = 0.6. The probe's lower edge is first at
    // 1.45, well above it, and later at 0.05, below it.
    mesh->points = {{-1, 0, -1}, {1, 0, -1}, {-1, 2, -1}, {-1, 0, 1}, {1, 0, 1}, {-1, 2, 1}};
    mesh->isTrigger = true;
    ramp.AddComponent<ContactProbe>();
    // Inside the wedge's box but above its slope: nothing; lowered into it: entered.
    GameObject& probe = Make("probe", Kind::Kinematic, false, {0.6f, 1.6f, 0}, Vector3(0.3f));
    Steps(5);
    EXPECT_TRUE(Probe(ramp).triggers.empty());
    probe.transform().setPosition({0.6f, 0.2f, 0});
    Steps(5);
    EXPECT_EQ(Probe(ramp).triggers, std::vector<std::string>{"probe"});
    EXPECT_EQ(Probe(probe).triggers, std::vector<std::string>{"ramp"});
}

TEST_F(PhysicsTest, TurnedBoxTriggersNeedARealOverlapNotJustOverlappingBounds) {
    // A box turned 45 degrees about y: its bounds reach the corner at (1.3, 0, 1.3), the box
    // itself does not.
    GameObject& zone = Make("zone", Kind::Static, true, {0, 0, 0}, {2, 2, 2});
    // The turned box's bounds reach about 1.41 along x and z, beyond the car's near edges at 1.1.
    // Its side facing the car is only 1 from the centre, while the car's nearest corner is about
    // 1.56 away.
    zone.transform().setEulerAngles({0, 45, 0});
    GameObject& car = Make("car", Kind::Kinematic, false, {1.3f, 0, 1.3f}, Vector3(0.4f));
    Steps(5);
    EXPECT_TRUE(Probe(zone).triggers.empty());
    // Face to face with the zone's lower side, touching but not overlapping: still nothing.
    zone.transform().setEulerAngles({0, 0, 0});
    // The car's top is at -1.2 + 0.2 = -1, exactly the level of the zone's lower side.
    car.transform().setPosition({0, -1.2f, 0});
    Steps(5);
    EXPECT_TRUE(Probe(zone).triggers.empty());
    // Raised by 0.1, the car now reaches up to -0.9 and truly overlaps.
    car.transform().setPosition({0.5f, -1.1f, 0.5f});
    Steps(5);
    EXPECT_EQ(Probe(zone).triggers, std::vector<std::string>{"car"});
    // Staying inside while turning does not enter again.
    for (int i = 0; i < 20; ++i) {
        // Half a turn in all. The car's farthest corner is about 0.99 from the axis and the zone's
        // sides are 1 away, so the car stays inside at every angle.
        zone.transform().Rotate(Vector3(0, 1, 0), 9);
        Steps(1);
    }
    EXPECT_EQ(Probe(zone).triggers, std::vector<std::string>{"car"});
}

TEST_F(PhysicsTest, ABodyThatFallsAsleepInsideATriggerIsNotEnteredAgainWhenItWakes) {
    Make("floor", Kind::Static, false, {0, -0.5f, 0}, {10, 1, 10});
    GameObject& zone = Make("zone", Kind::Static, true, {0, 0.5f, 0}, {3, 1, 3});
    GameObject& crate = Make("crate", Kind::Dynamic, false, {0, 0.5f, 0}, Vector3(1), true);
    auto* rb = crate.GetComponent<Rigidbody>();
    // Five seconds at rest is enough for the crate to fall asleep, which the next line requires,
    // since the test means nothing without it.
    Steps(250);
    ASSERT_TRUE(rb->IsSleeping());
    rb->WakeUp();
    // The push is small on purpose: at most 0.5 x 0.4 s = 0.2 units of sliding, so the crate
    // cannot leave the zone and enter it for a good reason.
    rb->AddForce({0, 0, 0.5f}, ForceMode::VelocityChange);
    Steps(20);
    EXPECT_FALSE(rb->IsSleeping());
    EXPECT_EQ(Probe(zone).triggers, std::vector<std::string>{"crate"});
    EXPECT_EQ(Probe(crate).triggers, std::vector<std::string>{"zone"});
}

TEST_F(PhysicsTest, ALoneColliderOffItsObjectCentresTheMassAndStaysPutRelativeToIt) {
    GameObject& car = scene.CreateObject("car");
    car.transform().setPosition({0, 5, 0});
    car.transform().setEulerAngles({0, 90, 0});
    auto* rb = car.AddComponent<Rigidbody>();
    rb->useGravity = false;
    auto* box = car.AddComponent<BoxCollider>();
    // The centre (0, 0.8, 1) turns into (1, 0.8, 0), and adding the car's position (0, 5, 0) gives
    // the (1, 5.8, 0) expected of both the mass centre and the bounds.
    box->center = {0, 0.8f, 1};
    box->size = {2, 1.6f, 4};
    Steps(1);
    // Turned 90 degrees about y, the box's local +z points along world +x.
    EXPECT_NEAR(glm::length(rb->worldCenterOfMass() - Vector3(1, 5.8f, 0)), 0, 1e-4f);
    EXPECT_NEAR(glm::length(box->bounds().center - Vector3(1, 5.8f, 0)), 0, 1e-4f);
    // A push through the centre of mass moves it without turning it.
    rb->AddForceAtPosition({0, 0, 3}, rb->worldCenterOfMass(), ForceMode::Impulse);
    Steps(10);
    EXPECT_NEAR(glm::length(rb->angularVelocity()), 0, 1e-4f);
    EXPECT_NEAR(rb->velocity().z, 3, 1e-4f);
    EXPECT_NEAR(car.transform().position().z, 3 * kStep * 10, 1e-3f);
    EXPECT_NEAR(car.transform().position().y, 5, 1e-4f);
    // Placed by code, turned back: the body follows and the box keeps its place on it.
    rb->setVelocity(Vector3(0));
    car.transform().setPosition({10, 0, 0});
    car.transform().setRotation(IdentityRotation());
    Steps(2);
    RaycastHit hit;
    // The ray comes from the front, at the height of the box's centre, so it meets the face that
    // shows how far the box lies ahead of the object.
    ASSERT_TRUE(Physics::Raycast({10, 0.8f, 10}, {0, 0, -1}, hit));
    EXPECT_EQ(hit.collider, box);
    EXPECT_NEAR(hit.point.z, 3, 1e-3f);  // centre 1 ahead plus half of 4
    EXPECT_NEAR(glm::length(car.transform().position() - Vector3(10, 0, 0)), 0, 1e-4f);
}

TEST_F(PhysicsTest, ACollidersEnabledFlagTakesItOutOfTheWorldAndBack) {
    GameObject& floor = Make("floor", Kind::Static, false, {0, -0.5f, 0}, {10, 1, 10});
    GameObject& crate = Make("crate", Kind::Dynamic, false, {0, 0.5f, 0}, Vector3(1), true);
    Steps(10);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
    RaycastHit hit;
    auto* ground = floor.GetComponent<BoxCollider>();
    ground->setEnabled(false);
    // The query runs before any step, so a disabled collider must leave the world at once.
    EXPECT_FALSE(Physics::Raycast({3, 5, 3}, {0, -1, 0}, hit));
    Steps(20);
    EXPECT_LT(crate.transform().position().y, 0.2f);  // nothing holds it any more

    // Back on, the floor holds again, but not a crate whose own collider is off.
    crate.transform().setPosition({0, 2, 0});
    // The speed gained in the earlier fall is cleared, so the second fall starts from rest.
    crate.GetComponent<Rigidbody>()->setVelocity(Vector3(0));
    crate.GetComponent<BoxCollider>()->setEnabled(false);
    ground->setEnabled(true);
    ASSERT_TRUE(Physics::Raycast({3, 5, 3}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, ground);
    // One second of free fall is about 5 units, from 2 down to about -3, through a floor whose top
    // is at 0.
    Steps(50);
    EXPECT_LT(crate.transform().position().y, -1.0f);
    // The only touch is the one from the beginning; passing through with the collider off reports
    // nothing.
    EXPECT_EQ(Probe(crate).collisions, std::vector<std::string>{"floor"});
}

TEST_F(PhysicsTest, TheCharacterMoverDoesNotShoveACrateThroughAWall) {
    Make("wall", Kind::Static, false, {2, 1, 0}, {0.2f, 4, 8});
    // The crate's far face is at x = 1.9, exactly where the wall begins, so it has nowhere to go.
    GameObject& crate = Make("crate", Kind::Dynamic, false, {1.4f, 1, 0}, Vector3(1));
    GameObject& hero = scene.CreateObject("hero");
    hero.transform().setPosition({0, 1, 0});
    auto* cc = hero.AddComponent<CharacterController>();
    Steps(1);
    for (int i = 0; i < 30; ++i) {
        // The moves ask for 15 units in all. The crate's near face is at 0.9, and a mover of
        // radius 0.5 must therefore stop at 0.4.
        cc->Move({0.5f, 0, 0});
        Steps(1);
    }
    // The hero stopped at the crate, and the crate stayed against the wall.
    EXPECT_LT(crate.transform().position().x, 1.4f + 1e-2f);
    EXPECT_GT(hero.transform().position().x, 0.3f);
    EXPECT_LE(hero.transform().position().x, 0.4f + 1e-3f);
    EXPECT_TRUE(cc->collidedSides());
}

TEST_F(PhysicsTest, ForcesImpulsesAndVelocityChangesOverOneStep) {
    struct Case {
        const char* name;
        ForceMode mode;
        Vector3 amount;
        float mass;
        float expectedSpeed;
    };
    // Force and impulse are divided by the mass, while velocity change and acceleration ignore it:
    // 10 / 4 = 2.5, but 3 stays 3 with a mass of 7. Force and acceleration also act over the step,
    // so 50 x 0.02 = 1.
    const std::vector<Case> cases = {
        // A continuous force for one step equals an impulse of force x step.
        {"force", ForceMode::Force, {100, 0, 0}, 2, 100 * kStep / 2},
        {"impulse of force x step", ForceMode::Impulse, {100 * kStep, 0, 0}, 2, 100 * kStep / 2},
        {"impulse", ForceMode::Impulse, {10, 0, 0}, 4, 2.5f},
        {"velocity change", ForceMode::VelocityChange, {3, 0, 0}, 7, 3},
        {"acceleration", ForceMode::Acceleration, {50, 0, 0}, 9, 50 * kStep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& go = Make("body", Kind::Dynamic, false, {0, 0, 0});
        auto* rb = go.GetComponent<Rigidbody>();
        // The mass is set after the component was added and must still count in the next step.
        rb->mass = c.mass;
        rb->AddForce(c.amount, c.mode);
        Steps(1);
        EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-4f);
        Steps(1);  // gathered forces are spent in one step
        EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-4f);
        scene.Destroy(&go);
    }
}

TEST_F(PhysicsTest, AForceOffTheCentreTurnsUnlessRotationIsFrozen) {
    for (bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "frozen" : "free");
        GameObject& go = Make("body", Kind::Dynamic, false, {0, 0, 0});
        auto* rb = go.GetComponent<Rigidbody>();
        rb->setFreezeRotation(frozen);
        // The push along z acts 1 unit off the centre along x, so it turns the body about y as
        // well as moving it. Freezing may take away only the turn, and the speed along z must be
        // 10 either way.
        rb->AddForceAtPosition({0, 0, 10}, {1, 0, 0}, ForceMode::Impulse);
        Steps(1);
        EXPECT_NEAR(rb->velocity().z, 10, 1e-3f);
        EXPECT_EQ(glm::length(rb->angularVelocity()) > 0.1f, !frozen);
        scene.Destroy(&go);
    }
}

TEST_F(PhysicsTest, GravityAndAKinematicSwitchMadeInsideACallback) {
    GameObject& ball = Make("ball", Kind::Dynamic, false, {0, 10, 0}, Vector3(1), true);
    auto* rb = ball.GetComponent<Rigidbody>();
    Steps(50);
    EXPECT_NEAR(rb->velocity().y, -9.81f, 1e-3f);
    // Each step updates the speed first and then moves by it, so step k covers 9.81 x 0.02 x 0.02
    // x k. Over 50 steps the sum of k is 50 x 51 / 2 = 1275, which makes a fall of about 5.003,
    // not the 4.905 of the continuous formula.
    EXPECT_NEAR(ball.transform().position().y, 10 - 9.81f * kStep * kStep * 50 * 51 / 2, 1e-2f);

    // A kinematic car made dynamic and pushed in the same callback moves off at once.
    GameObject& car = Make("car", Kind::Kinematic, false, {20, 0, 0});
    // Placed 0.2 into the car, so the contact and with it the handler come in the first step.
    Make("bike", Kind::Dynamic, false, {20.8f, 0, 0});
    Probe(car).onContact = [](ContactProbe& p) {
        auto* body = p.GetComponent<Rigidbody>();
        // The switch comes before the force, because a kinematic body does not respond to forces.
        body->isKinematic = false;
        body->AddForce({-500, 0, 0});
    };
    Steps(5);
    EXPECT_EQ(Probe(car).collisions.size(), 1u);
    EXPECT_FALSE(car.GetComponent<Rigidbody>()->isKinematic);
    EXPECT_LT(car.transform().position().x, 19.9f);
}

TEST_F(PhysicsTest, NothingMovesWhileTheTimeScaleIsZero) {
    GameObject& ball = Make("ball", Kind::Dynamic, false, {0, 10, 0}, Vector3(1), true);
    GameObject& floor = Make("floor", Kind::Static, false, {0, 9.2f, 0}, {4, 1, 4});
    // Kept out of the way while the ball falls for five steps. The floor's top is at 9.7 and the
    // ball's lower side below that, so they overlap the moment it is switched on.
    floor.SetActive(false);
    Steps(5);
    const Vector3 before = ball.transform().position();
    Time::setTimeScale(0);
    floor.SetActive(true);
    // The frames are real but their scaled time is zero, so no fixed step falls due: the ball must
    // not move, nor may the overlap be reported until time runs again.
    for (int i = 0; i < 30; ++i) {
        scene.RunFrame(1.0f / 60.0f);
    }
    EXPECT_EQ(ball.transform().position(), before);
    EXPECT_TRUE(Probe(ball).collisions.empty());
    Time::setTimeScale(1);
    Steps(2);
    EXPECT_EQ(Probe(ball).collisions, std::vector<std::string>{"floor"});
}

TEST_F(PhysicsTest, ClosestPointBoundsAndScaleFollowTheHierarchy) {
    GameObject& parent = scene.CreateObject("parent");
    // Only x is doubled, which turns the child's box of 1 x 2 x 3 into 2 x 2 x 3 and puts its
    // right face at 10 + 1 = 11.
    parent.transform().setLocalScale({2, 1, 1});
    GameObject& go = scene.CreateObject("shapes", &parent.transform());
    go.transform().setPosition({10, 0, 0});
    auto* box = go.AddComponent<BoxCollider>();
    box->size = {1, 2, 3};
    box->center = {0, 1, 0};
    // Asked before any step has run: the bounds follow the transforms directly.
    EXPECT_EQ(box->bounds().size(), Vector3(2, 2, 3));
    EXPECT_EQ(box->bounds().center, Vector3(10, 1, 0));
    EXPECT_EQ(box->ClosestPoint({20, 1, 0}), Vector3(11, 1, 0));
    // A point inside the shape is its own closest point and is not pushed out to the surface.
    EXPECT_EQ(box->ClosestPoint({10.5f, 1, 0}), Vector3(10.5f, 1, 0));  // inside

    GameObject& s = scene.CreateObject("sphere");
    auto* sphere = s.AddComponent<SphereCollider>();
    sphere->radius = 1;
    const Vector3 onSphere = sphere->ClosestPoint({0, 5, 0});
    EXPECT_NEAR(onSphere.y, 1, 1e-5f);

    GameObject& c = scene.CreateObject("capsule");
    auto* capsule = c.AddComponent<CapsuleCollider>();
    capsule->radius = 0.5f;
    capsule->height = 3;
    // The height of 3 includes the round caps, so the top is at 1.5. At y = 0.5 the side is still
    // straight, and the closest point there is one radius from the axis.
    EXPECT_NEAR(capsule->ClosestPoint({0, 10, 0}).y, 1.5f, 1e-5f);
    EXPECT_NEAR(capsule->ClosestPoint({3, 0.5f, 0}).x, 0.5f, 1e-5f);

    GameObject& m = scene.CreateObject("mesh");
    m.transform().setPosition({0, 0, -10});
    auto* mesh = m.AddComponent<MeshCollider>();
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the signs of x, y and z, so the loop gives all corners of
        // a cube of side 2; i = 5, for example, is (1, -1, 1).
        mesh->points.push_back({(i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f});
    }
    const Vector3 onMesh = mesh->ClosestPoint({5, 0, -10});
    EXPECT_NEAR(onMesh.x, 1, 1e-3f);
    EXPECT_NEAR(onMesh.z, -10, 1e-3f);
    EXPECT_EQ(mesh->bounds().size(), Vector3(2, 2, 2));

    // The box's scale reaches the physics shape: a ray stops at the scaled face.
    RaycastHit hit;
    Steps(1);
    ASSERT_TRUE(Physics::Raycast({20, 1, 0}, {-1, 0, 0}, hit));
    EXPECT_NEAR(hit.point.x, 11, 1e-3f);
    EXPECT_EQ(hit.collider, box);
    // Neither the object nor its parent has a Rigidbody, so the box counts as static and there is
    // none to return.
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
}

TEST_F(PhysicsTest, RaysSkipTriggersAndCamerasCastThroughTheScreen) {
    Make("floor", Kind::Static, false, {0, -0.5f, 0}, {100, 1, 100});
    Make("zone", Kind::Static, true, {0, 2, 0}, {2, 1, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "floor");
    EXPECT_NEAR(hit.distance, 10, 1e-3f);
    // The final argument lets triggers be hit, and the zone's top at 2.5 comes before the floor.
    // The 100 is the greatest distance.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 100, 0xffffffffu, true));
    EXPECT_EQ(hit.collider->gameObject().name(), "zone");
    // A reach of 5 ends at y = 5, above both objects.
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 5));

    // A camera 10 up looking straight down: the centre hits below it, the right edge to its right.
    const Quaternion down = LookRotation({0, -1, 0}, {0, 0, 1});
    const Ray centre = Physics::ViewportPointToRay({0, 10, 0}, down, 90, 1, {0.5f, 0.5f});
    EXPECT_NEAR(centre.direction.y, -1, 1e-5f);
    // Viewport coordinates run from 0 to 1: x = 1 is the right edge and y = 0.5 the middle of the
    // height. The 90 is the vertical field of view, and the aspect of 2 widens it sideways.
    const Ray edge = Physics::ViewportPointToRay({0, 10, 0}, down, 90, 2, {1, 0.5f});
    const Plane ground(Vector3(0, 1, 0), Vector3(0, 0, 0));
    float enter = 0;
    ASSERT_TRUE(ground.Raycast(edge, enter));
    const Vector3 p = edge.GetPoint(enter);
    EXPECT_NEAR(glm::dot(p, down * Vector3(1, 0, 0)), 20, 1e-3f);  // tan 45 x aspect 2 x 10
    EXPECT_NEAR(p.y, 0, 1e-4f);
    // Parallel to the plane, or with the plane behind: no hit.
    EXPECT_FALSE(ground.Raycast(Ray{{0, 1, 0}, {1, 0, 0}}, enter));
    EXPECT_FALSE(ground.Raycast(Ray{{0, 1, 0}, {0, 1, 0}}, enter));
}

}  // namespace

}  // namespace vm
