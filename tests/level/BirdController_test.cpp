#include "level/BirdController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "level/BirdSensorController.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/scene.h"

namespace vm {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Counts the triggers its object enters.
class BirdWatcher : public Behaviour {
    VM_COMPONENT(BirdWatcher, Behaviour)
  public:
    int entries = 0;

  protected:
    void OnTriggerEnter(Collider&) override { ++entries; }
};

}  // namespace

VM_REFLECT(BirdWatcher) {}

namespace {

float AngleBetween(const Quaternion& a, const Quaternion& b) {
    const float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return 2.0f * std::acos(std::min(1.0f, d)) * kRadToDeg;
}

// A bird with folded wings, a body model, its own small trigger and a sensor reaching further
// out; and a walker (a character mover) that can be sent into either.
struct Aviary {
    Aviary() {
        Random::InitState(11);
        GameObject& go = scene.CreateObject("Bird");
        go.SetActive(false);
        go.transform().setPosition(Vector3(0, 0.15f, 0));
        GameObject& model = scene.CreateObject("Model", &go.transform());
        left = &scene.CreateObject("LeftWing", &model.transform());
        right = &scene.CreateObject("RightWing", &model.transform());
        left->transform().setLocalEulerAngles(Vector3(0, 0, 30));
        right->transform().setLocalEulerAngles(Vector3(0, 0, -30));
        bird = go.AddComponent<BirdController>();
        bird->leftWingObject = left;
        bird->rightWingObject = right;
        bird->birdModel = &model;
        auto* own = go.AddComponent<SphereCollider>();
        own->isTrigger = true;
        own->radius = 0.4f;
        GameObject& sensorObject = scene.CreateObject("Sensor", &model.transform());
        sensor = sensorObject.AddComponent<BirdSensorController>();
        auto* reach = sensorObject.AddComponent<SphereCollider>();
        reach->isTrigger = true;
        reach->radius = 2;
        go.SetActive(true);
        this->model = &model;
    }

    GameObject& Walker(const std::string& tag, const Vector3& at) {
        GameObject& w = scene.CreateObject("Walker");
        w.setTag(tag);
        w.transform().setPosition(at);
        w.AddComponent<CharacterController>();
        return w;
    }
    // Walks `who` along x to `toX` over a second.
    void WalkTo(GameObject& who, float toX) {
        auto* mover = who.GetComponent<CharacterController>();
        const float step = (toX - who.transform().position().x) / 60.0f;
        for (int i = 0; i < 60; ++i) {
            mover->Move(Vector3(step, 0, 0));
            scene.RunFrame(kFrame);
        }
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            scene.RunFrame(kFrame);
        }
    }

    Scene scene;
    BirdController* bird = nullptr;
    BirdSensorController* sensor = nullptr;
    GameObject* model = nullptr;
    GameObject* left = nullptr;
    GameObject* right = nullptr;
};

// The sensor and the bird's own trigger both report the hero walking through: the bird takes off
// once, its model tilted 30 degrees and its removal counted from the first entry. Anyone else
// walking through changes nothing, and the hero meeting the flying bird again changes nothing.
TEST(Bird, TakesOffOnceWhenTheHeroComesNear) {
    Aviary a;
    ASSERT_EQ(a.sensor->bird(), a.bird);
    for (const char* tag : {"GrandMa", "Bullet", "Untagged"}) {
        GameObject& other = a.Walker(tag, Vector3(-6, 0, 0));
        a.WalkTo(other, 6);
        EXPECT_FALSE(a.bird->flyingAway()) << tag;
        a.scene.Destroy(&other);
    }
    const Quaternion upright = a.model->transform().localRotation();

    GameObject& hero = a.Walker("Player", Vector3(-6, 0, 0));
    auto* seen = hero.AddComponent<BirdWatcher>();
    a.WalkTo(hero, 0);
    ASSERT_TRUE(a.bird->flyingAway());
    EXPECT_GE(seen->entries, 1);
    EXPECT_GT(a.bird->secondsToRemoval(), 9.0f);
    EXPECT_NEAR(AngleBetween(upright, a.model->transform().localRotation()), 30.0f, 0.01f);

    // Away long enough for the touch to end, then the bird is put back onto him.
    hero.transform().setPosition(Vector3(-40, 0, 0));
    a.Frames(10);
    const int before = seen->entries;
    const float left = a.bird->secondsToRemoval();
    a.bird->transform().setPosition(hero.transform().position());
    a.Frames(1);
    ASSERT_GT(seen->entries, before);
    a.bird->StartFlyAway();
    EXPECT_NEAR(AngleBetween(upright, a.model->transform().localRotation()), 30.0f, 0.01f);
    EXPECT_NEAR(a.bird->secondsToRemoval(), left - kFrame, 1e-4f);
}

// The wings rest as the bird was built: a take-off before any idle flap puts them there, not to
// no turn at all, and each fast flap lifts them 90 degrees about the bird's long axis and
// brings them back.
TEST(Bird, WingsRestAsBuiltAndFlapFromThere) {
    Aviary a;
    const Quaternion leftRest = a.left->transform().localRotation();
    const Quaternion rightRest = a.right->transform().localRotation();
    a.Frames(1);
    EXPECT_EQ(a.bird->idleAction(), 0);
    EXPECT_NEAR(AngleBetween(a.bird->leftWingRest(), leftRest), 0.0f, 0.1f);
    EXPECT_NEAR(AngleBetween(a.bird->rightWingRest(), rightRest), 0.0f, 0.1f);

    a.bird->StartFlyAway();
    EXPECT_NEAR(AngleBetween(a.left->transform().localRotation(), leftRest), 0.0f, 0.1f);
    EXPECT_NEAR(AngleBetween(a.right->transform().localRotation(), rightRest), 0.0f, 0.1f);
    EXPECT_TRUE(a.bird->flapping());
    EXPECT_EQ(a.bird->wingFlapsRemaining(), 200);

    // Half a flap of 0.2 s: fully raised, from 30 degrees below the level to 60 above it, the
    // left wing's outer end (-x) as the right one's (+x).
    a.Frames(6);
    EXPECT_NEAR(AngleBetween(a.left->transform().localRotation(), leftRest), 90.0f, 0.5f);
    const Vector3 leftTip = a.left->transform().localRotation() * Vector3(-1, 0, 0);
    const Vector3 rightTip = a.right->transform().localRotation() * Vector3(1, 0, 0);
    EXPECT_NEAR(leftTip.y, std::sin(60.0f * kDegToRad), 0.01f);
    EXPECT_NEAR(rightTip.y, std::sin(60.0f * kDegToRad), 0.01f);
    // The flap's end: back at rest, and the next one begun.
    a.Frames(6);
    EXPECT_LT(AngleBetween(a.left->transform().localRotation(), leftRest), 1.0f);
    EXPECT_EQ(a.bird->wingFlapsRemaining(), 199);
}

// Gone ten seconds after the take-off, having flown along (0.2, 0.7, 0.8) of its own space at a
// speed growing from 5 by 0.8 a second.
TEST(Bird, FliesOffAndIsRemovedTenSecondsLater) {
    Aviary a;
    a.bird->transform().setEulerAngles(Vector3(0, 90, 0));
    const Vector3 start = a.bird->transform().position();
    const Vector3 along = a.bird->transform().rotation() * Vector3(0.2f, 0.7f, 0.8f);
    a.bird->StartFlyAway();
    a.Frames(300);
    // Five seconds: 5 t + 0.4 t^2, less what the frame steps lose to the speed's growth.
    const float covered = 5 * 5.0f + 0.4f * 25.0f - 0.4f * 5.0f * kFrame;
    const Vector3 at = a.bird->transform().position();
    EXPECT_NEAR(glm::length(at - (start + along * covered)), 0.0f, 0.05f);
    EXPECT_NEAR(a.bird->currentSpeedFly, 5.0f + 0.8f * 5.0f, 0.01f);
    Ref<BirdController> bird(a.bird);
    a.Frames(299);
    ASSERT_TRUE(bird);
    a.Frames(2);
    EXPECT_FALSE(bird);
}

// Idle for half a minute: the first action waits two seconds, no action begins while a hop or a
// flap runs, and every hop lands where it took off, a quarter turn round.
TEST(Bird, IdleActionsTakeTurnsAndHopsLandAQuarterTurnRound) {
    Aviary a;
    const float ground = a.bird->transform().position().y;
    bool wasBusy = false;
    int lastAction = 0;
    int hops = 0;
    int frames = 0;
    Quaternion hopStart = a.bird->transform().rotation();
    Quaternion previous = hopStart;
    bool wasHopping = false;
    for (int i = 0; i < 30 * 60; ++i) {
        previous = a.bird->transform().rotation();
        a.Frames(1);
        const int action = a.bird->idleAction();
        if (action != 0 && lastAction == 0) {
            EXPECT_FALSE(wasBusy) << "frame " << i;
            if (frames == 0) {
                frames = i + 1;
            }
        }
        if (a.bird->hopping() && !wasHopping) {
            hopStart = previous;
        }
        if (!a.bird->hopping() && wasHopping) {
            ++hops;
            EXPECT_NEAR(a.bird->transform().position().y, ground, 1e-4f);
            const Vector3 before = hopStart * Vector3(0, 0, 1);
            const Vector3 after = a.bird->transform().rotation() * Vector3(0, 0, 1);
            EXPECT_NEAR(glm::dot(before, after), 0.0f, 1e-3f);
            EXPECT_NEAR(after.y, 0.0f, 1e-4f);
        }
        wasHopping = a.bird->hopping();
        wasBusy = a.bird->hopping() || a.bird->flapping();
        lastAction = action;
    }
    EXPECT_GE(frames, 120);
    EXPECT_LE(frames, 122);
    EXPECT_GT(hops, 3);
}

}  // namespace
}  // namespace vm
