// The cost of one fixed physics step: a pile of awake boxes, and a level-like mix of vehicles,
// kinematic movers, static dressing and trigger zones (once with vehicles shaped like the shipped
// car templates, once with heavier two-box cars resting under gravity).

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "bench/alloc_counter.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace vm {
namespace {

constexpr float kStep = Scene::kFixedDeltaTime;

GameObject& StaticBox(Scene& scene, const Vector3& pos, const Vector3& size, bool trigger) {
    GameObject& go = scene.CreateObject("static");
    go.transform().setPosition(pos);
    auto* box = go.AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    return go;
}

// Frame time equal to the step: one fixed step per frame, plus the frame loop's own small cost.
// The warm-up (20 s of play) lasts long enough for every mover to come round several times and
// for the lists behind the step to reach their full size.
void StepAndCount(benchmark::State& state, Scene& scene, const std::function<void()>& perStep) {
    for (int i = 0; i < 1000; ++i) {
        perStep();
        scene.RunFrame(kStep);
    }
    const uint64_t heapBefore = bench::AllocationCount();
    const uint64_t bulletBefore = Physics::backendAllocationCount();
    int64_t steps = 0;
    for (auto _ : state) {
        perStep();
        scene.RunFrame(kStep);
        ++steps;
    }
    const double n = static_cast<double>(steps);
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - heapBefore) / n);
    state.counters["bullet_allocs_per_step"] = benchmark::Counter(
        static_cast<double>(Physics::backendAllocationCount() - bulletBefore) / n);
}

void BM_PhysicsStep200AwakeBoxes(benchmark::State& state) {
    Scene scene;
    StaticBox(scene, {0, -0.5f, 0}, {100, 1, 100}, false);
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 200; ++i) {
        GameObject& go = scene.CreateObject("box");
        go.transform().setPosition(
            {static_cast<float>(i % 20) * 2 - 20, 0.5f, static_cast<float>(i / 20) * 2 - 10});
        go.AddComponent<BoxCollider>();
        bodies.push_back(go.AddComponent<Rigidbody>());
    }
    // Kept awake, as if something nudged every box on every step.
    StepAndCount(state, scene, [&] {
        for (Rigidbody* rb : bodies) {
            rb->WakeUp();
        }
    });
}
BENCHMARK(BM_PhysicsStep200AwakeBoxes)->Unit(benchmark::kMillisecond);

// The level's static part: 200 static colliders (40 row grounds, 160 pieces of dressing) and
// 40 static trigger zones (coins, exits).
void LevelDressing(Scene& scene) {
    for (int row = 0; row < 40; ++row) {
        StaticBox(scene, {static_cast<float>(row) * 5, -0.5f, 0}, {5, 1, 60}, false);
    }
    for (int i = 0; i < 160; ++i) {
        StaticBox(scene,
                  {static_cast<float>(i % 40) * 5, 0.5f,
                   (i / 40 % 2 ? 1.0f : -1.0f) * (24.0f + static_cast<float>(i / 80))},
                  {0.6f, 1, 0.6f}, false);
    }
    for (int i = 0; i < 40; ++i) {
        StaticBox(scene, {static_cast<float>(i) * 5 + 2.5f, 0.5f, 20}, {0.5f, 1, 0.5f}, true);
    }
}

// 40 kinematic movers that drive by their transforms and come round at the row's end.
std::vector<Transform*> KinematicMovers(Scene& scene) {
    std::vector<Transform*> movers;
    for (int i = 0; i < 40; ++i) {
        GameObject& go = scene.CreateObject("mover");
        go.transform().setPosition({static_cast<float>(i) * 5 + 3.75f, 0.6f, 0});
        go.AddComponent<Rigidbody>()->isKinematic = true;
        go.AddComponent<BoxCollider>()->size = {1.8f, 1, 4};
        movers.push_back(&go.transform());
    }
    return movers;
}

void DriveMovers(const std::vector<Transform*>& movers) {
    for (Transform* t : movers) {
        t->Translate({0, 0, -10 * kStep}, Space::World);
        if (t->position().z < -20) {
            Vector3 p = t->position();
            p.z = 20;
            t->setPosition(p);
        }
    }
}

// 60 vehicles as the car templates make them: a dynamic body without gravity, kept on the road
// (height and tilt frozen), one box raised onto the ground and a horn trigger ahead. Three in
// four drive by their transforms as intact cars do; the rest were knocked loose and slide and
// spin on their own, pushed again now and then.
void BM_PhysicsStepLevelMix(benchmark::State& state) {
    Scene scene;
    LevelDressing(scene);
    struct Vehicle {
        Rigidbody* rb;
        float speed;
        bool loose;
    };
    std::vector<Vehicle> vehicles;
    for (int i = 0; i < 60; ++i) {
        GameObject& car = scene.CreateObject("car");
        car.transform().setPosition(
            {static_cast<float>(i % 40) * 5 + 1.25f, 0, -15.0f + static_cast<float>(i / 40) * 8});
        auto* rb = car.AddComponent<Rigidbody>();
        rb->drag = 1.2f;
        rb->angularDrag = 2.5f;
        rb->useGravity = false;
        rb->freezePositionY = true;
        rb->freezeRotationX = rb->freezeRotationZ = true;
        auto* body = car.AddComponent<BoxCollider>();
        body->center = {0, 0.8f, 0};
        body->size = {2, 1.6f, 4};
        GameObject& horn = scene.CreateObject("HornTrigger", &car.transform());
        horn.transform().setLocalPosition({0, 1, 5});
        auto* zone = horn.AddComponent<BoxCollider>();
        zone->size = {3, 2, 6};
        zone->isTrigger = true;
        vehicles.push_back({rb, 8.0f + static_cast<float>(i % 4) * 2, i % 4 == 3});
    }
    const std::vector<Transform*> movers = KinematicMovers(scene);
    int64_t step = 0;
    StepAndCount(state, scene, [&] {
        ++step;
        for (size_t i = 0; i < vehicles.size(); ++i) {
            Vehicle& v = vehicles[i];
            Transform& t = v.rb->transform();
            if (!v.loose) {
                t.Translate({0, 0, v.speed * kStep}, Space::Self);
            } else if ((step + static_cast<int64_t>(i)) % 100 == 0) {
                const Vector3 at = t.position() + Vector3(0.8f, 0.8f, 1.5f);
                v.rb->AddForceAtPosition({0, 0, 6}, at, ForceMode::Impulse);
            }
            if (t.position().z > 20 || t.position().z < -20) {
                t.setPosition({t.position().x, 0, -20});
                t.setRotation(IdentityRotation());
                v.rb->setVelocity(Vector3(0));
                v.rb->setAngularVelocity(Vector3(0));
            }
        }
        DriveMovers(movers);
    });
}
BENCHMARK(BM_PhysicsStepLevelMix)->Unit(benchmark::kMillisecond);

// The same level with two-box cars (body and cabin, so a compound) resting on the ground under
// gravity and driven by their velocity: dearer contacts and solver work than the game's cars.
void BM_PhysicsStepLevelMixTwoBoxCars(benchmark::State& state) {
    Scene scene;
    LevelDressing(scene);
    // 60 dynamic vehicles: a body box, a cabin box and a horn trigger in front.
    std::vector<Rigidbody*> vehicles;
    for (int i = 0; i < 60; ++i) {
        GameObject& car = scene.CreateObject("car");
        car.transform().setPosition({static_cast<float>(i % 40) * 5 + 1.25f, 0.6f,
                                     -15.0f + static_cast<float>(i / 40) * 8});
        auto* rb = car.AddComponent<Rigidbody>();
        rb->mass = 1000;
        rb->freezeRotationX = rb->freezeRotationZ = true;
        auto* body = car.AddComponent<BoxCollider>();
        body->size = {1.8f, 1, 4};
        GameObject& cabin = scene.CreateObject("cabin", &car.transform());
        cabin.transform().setLocalPosition({0, 0.8f, -0.3f});
        cabin.AddComponent<BoxCollider>()->size = {1.6f, 0.6f, 2};
        GameObject& horn = scene.CreateObject("HornTrigger", &car.transform());
        horn.transform().setLocalPosition({0, 0, 4});
        auto* zone = horn.AddComponent<BoxCollider>();
        zone->size = {2, 1, 4};
        zone->isTrigger = true;
        vehicles.push_back(rb);
    }
    const std::vector<Transform*> movers = KinematicMovers(scene);
    StepAndCount(state, scene, [&] {
        for (Rigidbody* rb : vehicles) {
            Vector3 v = rb->velocity();
            v.z = 8;
            rb->setVelocity(v);
            if (rb->position().z > 20) {
                Vector3 p = rb->position();
                p.z = -20;
                rb->transform().setPosition(p);
            }
        }
        DriveMovers(movers);
    });
}
BENCHMARK(BM_PhysicsStepLevelMixTwoBoxCars)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vm
