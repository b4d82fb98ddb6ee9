// Five minutes of road traffic on the engine alone: thirty rows of ground, twenty of them roads
// with two lanes, cars from pools driving by their transforms, a walker crossing the rows, and
// cars that break loose when they touch each other or the walker. Prints the wall time per frame.
//
//   traffic_bench [--frames N] [--seed N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace vm {

namespace {

constexpr int kRows = 30;
constexpr float kRowWidth = 7;
constexpr float kRowLength = 160;
constexpr float kLaneOffset = 1.5f;
constexpr float kEntry = 70;  // cars enter this far to the side and leave as far beyond
constexpr int kPreloaded = 15;
constexpr float kPushStrength = 10;
constexpr float kBrokenLifetime = 3;
constexpr float kWalkSpeed = 0.8f;

struct CarShape {
    const char* name;
    Vector3 size;
};
const CarShape kCarShapes[] = {
    {"Small", {2, 1.4f, 4}},
    {"Van", {2.2f, 2, 5}},
    {"Truck", {2.4f, 2.6f, 7}},
};
// Must match the number of entries in kCarShapes, since a shape number indexes that table as well
// as the templates and idle lists.
constexpr int kTemplates = 3;

class CarPools;

int gBreaks = 0;

// A car: driven along its own forward axis while intact; a touch with another car or the walker
// sets it loose with a push, and it goes back to its pool a little later.
class TrafficCar final : public Behaviour {
    VM_COMPONENT(TrafficCar, Behaviour)
  public:
    // Index into kCarShapes; it also decides which idle list the car goes back to.
    int shape = 0;
    float speed = 0;
    // Cleared by the first hit that counts and set again only when a spawner sends the car out
    // anew.
    bool intact = true;
    CarPools* pools = nullptr;

    void ReturnToPool();

  protected:
    void Update() override {
        if (intact) {
            // Moving in the car's own space lets both lanes use a positive speed: a car turned by
            // 180 degrees drives toward -z.
            transform().Translate({0, 0, speed * Time::deltaTime()}, Space::Self);
        }
    }
    void OnCollisionEnter(const Collision& c) override;
};

// Walks toward +x; a car that touches it sends it back to the start.
class Walker final : public Behaviour {
    VM_COMPONENT(Walker, Behaviour)
  public:
    int resets = 0;

  protected:
    void Update() override {
        if (Rigidbody* rb = GetComponent<Rigidbody>()) {
            // Only x and z are imposed; the vertical speed is kept so that falling and ground
            // contact stay with the physics.
            rb->setVelocity({kWalkSpeed, rb->velocity().y, 0});
        }
    }
    void OnCollisionEnter(const Collision& c) override {
        if (c.gameObject->GetComponent<TrafficCar>()) {
            // Height is kept while x and z return to 0. The velocity is cleared too, so the push
            // of the hit is not carried to the start.
            Vector3 p = transform().position();
            p.x = 0;
            p.z = 0;
            transform().setPosition(p);
            GetComponent<Rigidbody>()->setVelocity(Vector3(0));
            ++resets;
        }
    }
};

// A lane's far end: an intact car that reaches it goes back to its pool.
class LaneExit final : public Behaviour {
    VM_COMPONENT(LaneExit, Behaviour)
  protected:
    void OnTriggerEnter(Collider& other) override {
        if (other.isTrigger) {
            return;  // a car's zone ahead, not the car
        }
        Rigidbody* rb = other.attachedRigidbody();
        TrafficCar* car = rb ? rb->GetComponent<TrafficCar>() : nullptr;
        // A broken car that slides in here is left to the timer set when it broke.
        if (car && car->intact) {
            car->ReturnToPool();
        }
    }
};

// Sends a car into one of its two lanes at random intervals.
class RoadSpawner final : public Behaviour {
    VM_COMPONENT(RoadSpawner, Behaviour)
  public:
    float speed = 10;
    // World x of each lane, indexed by the lane number drawn in Update.
    float laneX[2] = {0, 0};  // toward +z, toward -z
    CarPools* pools = nullptr;

  protected:
    // A random first wait keeps the roads from all sending their first car in the same frame.
    void Start() override { wait_ = Random::Range(1.0f, 1.857f); }
    void Update() override;

  private:
    float wait_ = 0;
};

// Owns the idle lists, one per shape. A car is either idle and inactive in its list or out on a
// road; a spawner takes it and ReturnToPool gives it back. The scene holds the objects themselves,
// so the lists carry plain pointers.
class CarPools {
  public:
    explicit CarPools(Scene& scene) : scene_(scene) {
        for (int t = 0; t < kTemplates; ++t) {
            templates_[t] = &MakeTemplate(t);
            for (int i = 0; i < kPreloaded; ++i) {
                idle_[t].push_back(&Create(t));
            }
        }
    }

    // Hands out the car returned last, or makes a new one when the list is empty, so a spawner
    // never goes without. The car comes back inactive and with the state of its last trip; the
    // caller must reset and activate it.
    TrafficCar& Take(int shape) {
        std::vector<TrafficCar*>& idle = idle_[shape];
        if (idle.empty()) {
            ++grown_;
            return Create(shape);
        }
        TrafficCar* car = idle.back();
        idle.pop_back();
        return *car;
    }
    void Give(TrafficCar& car) { idle_[car.shape].push_back(&car); }

    // Cars now on the road: raised by the spawner, lowered by ReturnToPool, sampled by Run after
    // each frame.
    int active = 0;
    int grown() const { return grown_; }

  private:
    GameObject& MakeTemplate(int shape) {
        const CarShape& s = kCarShapes[shape];
        GameObject& t = scene_.CreateTemplate(std::string("Car") + s.name);
        auto* rb = t.AddComponent<Rigidbody>();
        rb->isKinematic = true;
        auto* body = t.AddComponent<BoxCollider>();
        body->size = s.size;
        // Raised by half the height so that the box stands on the car's origin: the van, 2 high,
        // spans y 0 to 2.
        body->center = {0, s.size.y * 0.5f, 0};
        t.AddComponent<TrafficCar>();
        GameObject& zone = scene_.CreateObject("ZoneAhead", &t.transform());
        // The zone is 6 long, so a centre 3 beyond the front makes it begin at the bumper: for the
        // small car, 4 long, it spans z 2 to 8.
        zone.transform().setLocalPosition({0, 1, s.size.z * 0.5f + 3});
        auto* box = zone.AddComponent<BoxCollider>();
        box->size = {3, 2, 6};
        box->isTrigger = true;
        return t;
    }

    TrafficCar& Create(int shape) {
        GameObject& go = scene_.Instantiate(*templates_[shape]);
        go.SetActive(false);
        auto* car = go.GetComponent<TrafficCar>();
        car->shape = shape;
        car->pools = this;
        return *car;
    }

    Scene& scene_;
    GameObject* templates_[kTemplates] = {};
    std::vector<TrafficCar*> idle_[kTemplates];
    int grown_ = 0;
};

void TrafficCar::ReturnToPool() {
    // A pending timed return is dropped first, or it could pull the car off the road during its
    // next trip.
    CancelInvoke();
    // An inactive car is already in its list; going on would list it twice and lower the active
    // count once too often.
    if (!gameObject().activeSelf()) {
        return;
    }
    gameObject().SetActive(false);
    --pools->active;
    pools->Give(*this);
}

void TrafficCar::OnCollisionEnter(const Collision& c) {
    if (!intact) {
        return;
    }
    if (!c.gameObject->GetComponent<TrafficCar>() && !c.gameObject->GetComponent<Walker>()) {
        return;
    }
    // Set before anything else so that further contacts of the same crash neither count again nor
    // restart the timer.
    intact = false;
    ++gBreaks;
    Rigidbody* rb = GetComponent<Rigidbody>();
    rb->isKinematic = false;
    // The push is horizontal, away from the other object. With this car at z 10 and the other at z
    // 6 on the same x, the offset is (0, 0, 4) and the impulse (0, 0, 10).
    Vector3 away = transform().position() - c.transform->position();
    away.y = 0;
    const float len = glm::length(away);
    // With both centres on one vertical line there is no direction to divide out; the car still
    // breaks and returns, just without a push.
    if (len > 1e-5f) {
        const Vector3 at = c.contactCount > 0 ? c.GetContact(0).point : transform().position();
        rb->AddForceAtPosition(away / len * kPushStrength, at, ForceMode::Impulse);
    }
    Invoke(&TrafficCar::ReturnToPool, kBrokenLifetime);
}

void RoadSpawner::Update() {
    wait_ -= Time::deltaTime();
    if (wait_ > 0) {
        return;
    }
    // Added rather than assigned, so the overshoot carries over: at -0.01 a draw of 1.5 leaves
    // 1.49 to wait.
    wait_ += Random::Range(1.0f, 1.857f);
    const int lane = Random::Range(0, 2);
    const int shape = Random::Range(0, kTemplates);
    TrafficCar& car = pools->Take(shape);
    Rigidbody* rb = car.GetComponent<Rigidbody>();
    // A car that broke on its last trip comes back with a dynamic body that may still be moving,
    // so it is made kinematic and stopped before reuse.
    rb->isKinematic = true;
    rb->setVelocity(Vector3(0));
    rb->setAngularVelocity(Vector3(0));
    car.intact = true;
    car.speed = speed;
    const float forward = lane == 0 ? 1.0f : -1.0f;
    // Lane 0 starts at z -70 facing +z, lane 1 at z 70 facing -z.
    car.transform().setPosition({laneX[lane], 0, -forward * kEntry});
    car.transform().setRotation(lane == 0 ? IdentityRotation()
                                          : EulerToQuaternion(Vector3(0, 180, 0)));
    // Activated last, once place, heading and speed are set, so the car does not show up where its
    // last trip ended.
    car.gameObject().SetActive(true);
    ++pools->active;
}

}  // namespace

VM_REFLECT(TrafficCar) {}
VM_REFLECT(Walker) {}
VM_REFLECT(LaneExit) {}
VM_REFLECT(RoadSpawner) {}

namespace {

void StaticBox(Scene& scene, const char* name, const Vector3& pos, const Vector3& size,
               bool trigger) {
    GameObject& go = scene.CreateObject(name);
    go.transform().setPosition(pos);
    auto* box = go.AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    if (trigger) {
        go.AddComponent<LaneExit>();
    }
}

int Run(int frames, uint32_t seed) {
    // Seeding comes before the roads are built, because their speeds are drawn during the set-up
    // and their waits after it.
    Random::InitState(seed);
    Time::Reset();
    Time::setTimeScale(1);
    Scene scene;
    CarPools pools(scene);
    for (int row = 0; row < kRows; ++row) {
        const float x = kRowWidth * static_cast<float>(row);
        // Centred half a unit down with a height of 1, so the ground's surface lies at y 0.
        StaticBox(scene, "Ground", {x, -0.5f, 0}, {kRowWidth, 1, kRowLength}, false);
        // Rows 0, 3, 6 and so on up to 27 stay plain ground: 10 of the 30, the walker's starting
        // row among them.
        if (row % 3 == 0) {
            continue;
        }
        GameObject& road = scene.CreateObject("Road");
        road.transform().setPosition({x, 0, 0});
        auto* spawner = road.AddComponent<RoadSpawner>();
        const float draw = Random::value();
        // One draw picks the speed for the whole road: 0.85, for instance, is past 0.7 but below
        // 0.9 and gives 12.
        spawner->speed = draw < 0.7f ? 10.0f : (draw < 0.9f ? 12.0f : 14.0f);
        spawner->laneX[0] = x - kLaneOffset;
        spawner->laneX[1] = x + kLaneOffset;
        spawner->pools = &pools;
        // Each exit covers only its own lane, just past the point where the cars of the opposite
        // lane enter, so it does not catch those.
        StaticBox(scene, "ExitFar", {x - kLaneOffset, 1, kEntry + 1}, {3, 2, 2}, true);
        StaticBox(scene, "ExitNear", {x + kLaneOffset, 1, -kEntry - 1}, {3, 2, 2}, true);
    }
    GameObject& walker = scene.CreateObject("Walker");
    // Half the capsule's height of 1.6, which puts its lower end on the ground.
    walker.transform().setPosition({0, 0.8f, 0});
    auto* body = walker.AddComponent<Rigidbody>();
    body->setFreezeRotation(true);
    auto* capsule = walker.AddComponent<CapsuleCollider>();
    capsule->radius = 0.35f;
    capsule->height = 1.6f;
    auto* walk = walker.AddComponent<Walker>();

    double activeSum = 0;
    // The clock starts after the pools and roads are made, so only the frames are timed.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        scene.RunFrame(1.0f / 60.0f);
        activeSum += pools.active;
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("walker resets %d, pool growth %d cars\n", walk->resets, pools.grown());
    std::printf(
        "traffic: frames %d, wall %.2f s, per frame %.1f us, active cars mean %.1f, "
        "breaks %d\n",
        frames, wall, wall / frames * 1e6, activeSum / frames, gBreaks);
    return 0;
}

}  // namespace

}  // namespace vm

int main(int argc, char** argv) {
    // At 60 frames per simulated second this is 300 seconds.
    int frames = 18000;
    uint32_t seed = 12345;
    // Arguments are read as name and value pairs; an unknown name in a pair prints the usage and
    // ends with code 2.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--frames") == 0) {
            frames = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--seed") == 0) {
            seed = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        } else {
            std::fprintf(stderr, "usage: traffic_bench [--frames N] [--seed N]\n");
            return 2;
        }
    }
    vm::Log::SetEcho(false);
    return vm::Run(frames, seed);
}
