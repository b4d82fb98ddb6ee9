#pragma once
// Vehicles for the actor tests: a car template built the way the content builds one (dynamic
// body and solid box on the root, four trails, three sources, a horn zone, a disabled lifetime),
// spawned the way a road row spawns it, inside the whole game world of the flow tests.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "../flow/game_world.h"
#include "actors/CarController.h"
#include "actors/CarHornController.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "world/LifeTimeGameObject.h"

namespace vm::test {

// Call the contact hooks directly, for contacts no physics setup gives easily.
struct CarHooks : CarController {
    static void Collide(CarController& car, const Collision& c) {
        (car.*(&CarHooks::OnCollisionEnter))(c);
    }
};
struct HornHooks : CarHornController {
    static void Enter(CarHornController& horn, Collider& other) {
        (horn.*(&HornHooks::OnTriggerEnter))(other);
    }
};

inline AudioClipPtr TestClip(const char* name, float seconds = 1.0f) {
    return std::make_shared<AudioClip>(
        name, 8000, 1, std::vector<int16_t>(static_cast<size_t>(8000 * seconds), 50));
}

struct Vehicle {
    GameObject* go = nullptr;
    CarController* car = nullptr;
    Rigidbody* rb = nullptr;
    BoxCollider* box = nullptr;
    LifeTimeGameObject* life = nullptr;
    MeshRenderer* body = nullptr;
    std::array<TrailRenderer*, 4> trails{};
    AudioSource* engine = nullptr;
    AudioSource* horn = nullptr;
    AudioSource* drift = nullptr;
    CarHornController* hornZone = nullptr;
    GameObject* decoration = nullptr;
};

inline Vehicle Parts(GameObject& go) {
    Vehicle v;
    v.go = &go;
    v.car = go.GetComponent<CarController>();
    v.rb = go.GetComponent<Rigidbody>();
    v.box = go.GetComponent<BoxCollider>();
    v.life = go.GetComponent<LifeTimeGameObject>();
    v.body = go.transform().Find("Body")->gameObject().GetComponent<MeshRenderer>();
    v.trails = {v.car->driftLeft.get(), v.car->driftRight.get(), v.car->driftLeftForward.get(),
                v.car->driftRightForward.get()};
    v.engine = v.car->audioSourceMove.get();
    v.horn = v.car->audioSourceHorn.get();
    v.drift = v.car->audioSourceDrift.get();
    v.hornZone = go.transform().Find("HornTrigger")->gameObject().GetComponent<CarHornController>();
    v.decoration = v.car->listEffectsActivatedAfterStart.empty()
                       ? nullptr
                       : v.car->listEffectsActivatedAfterStart[0].get();
    return v;
}

// A car 2 wide, 1.5 high and 4 long; its horn zone reaches 4 ahead.
inline GameObject& MakeCarTemplate(Scene& scene, const std::string& name, bool isBike = false) {
    GameObject& t = scene.CreateTemplate(name);
    t.setTag("Car");
    auto* rb = t.AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->drag = 0;
    rb->setFreezeRotation(true);
    auto* box = t.AddComponent<BoxCollider>();
    box->center = Vector3(0, 0.75f, 0);
    box->size = Vector3(2, 1.5f, 4);
    auto* engine = t.AddComponent<AudioSource>();
    engine->loop = true;
    engine->playOnAwake = false;
    auto* horn = t.AddComponent<AudioSource>();
    horn->playOnAwake = false;
    auto* drift = t.AddComponent<AudioSource>();
    drift->playOnAwake = false;
    drift->loop = true;
    auto* car = t.AddComponent<CarController>();
    car->isBike = isBike;
    car->audioSourceMove = engine;
    car->audioSourceHorn = horn;
    car->audioSourceDrift = drift;
    auto* life = t.AddComponent<LifeTimeGameObject>();
    life->setEnabled(false);
    life->colliders = {Ref<Collider>(box)};

    GameObject& bodyGo = scene.CreateObject("Body", &t.transform());
    bodyGo.AddComponent<MeshFilter>()->mesh = Mesh::Primitive(PrimitiveType::Box);
    auto* body = bodyGo.AddComponent<MeshRenderer>();
    body->sharedMaterials = {std::make_shared<Material>(Color{1, 0.8f, 0.1f, 1})};
    life->ModelMeshRender = body;

    const char* names[4] = {"DriftLeft", "DriftRight", "DriftLeftForward", "DriftRightForward"};
    Ref<TrailRenderer>* slots[4] = {&car->driftLeft, &car->driftRight, &car->driftLeftForward,
                                    &car->driftRightForward};
    for (int i = 0; i < 4; ++i) {
        GameObject& w = scene.CreateObject(names[i], &t.transform());
        auto* trail = w.AddComponent<TrailRenderer>();
        trail->emitting = false;
        *slots[i] = trail;
    }
    GameObject& lamp = scene.CreateObject("RoofLamp", &t.transform());
    lamp.SetActive(false);
    car->listEffectsActivatedAfterStart = {Ref<GameObject>(&lamp), Ref<GameObject>()};

    GameObject& zone = scene.CreateObject("HornTrigger", &t.transform());
    zone.transform().setLocalPosition(Vector3(0, 0.75f, 4));
    auto* zoneBox = zone.AddComponent<BoxCollider>();
    zoneBox->isTrigger = true;
    zoneBox->size = Vector3(3, 2, 4);
    zone.AddComponent<CarHornController>()->AudioSourceHorn = horn;
    return t;
}

// Takes a copy and starts it as a road row does: placed, identity rotation, direction, speed.
inline Vehicle SpawnCar(Scene& scene, GameObject& tpl, MoveDirection direction, const Vector3& at,
                        float speed = 10.0f) {
    GameObject& go = scene.Instantiate(tpl);
    go.transform().setPosition(at);
    go.transform().setRotation(IdentityRotation());
    Vehicle v = Parts(go);
    v.car->carDirection = direction;
    v.car->Speed = speed;
    v.car->InitCar();
    return v;
}

// The game world with clips on the audio manager and bodies on the hero and the grandma.
class TrafficWorld : public GameWorld {
  public:
    explicit TrafficWorld(WorldOptions options = {}) : GameWorld(std::move(options)) {
        effects = manager->AddComponent<AudioSource>();
        effects->playOnAwake = false;
        audio->audioSourceEffects = effects;
        audio->carCollisionSounds = {TestClip("crash1"), TestClip("crash2")};
        audio->carDriftSound = TestClip("drift");
        audio->carHornSound = TestClip("horn");
        audio->carMoveSound = TestClip("engine");
        for (GameObject* actor : {&player->gameObject(), &grandMa->gameObject()}) {
            auto* body = actor->AddComponent<Rigidbody>();
            body->isKinematic = true;
            body->useGravity = false;
            actor->AddComponent<CapsuleCollider>();
        }
        player->gameObject().setTag("Player");
        grandMa->gameObject().setTag("GrandMa");
        // Out of the way unless a test brings them in.
        player->transform().setPosition(Vector3(-50, 0, 0));
        grandMa->transform().setPosition(Vector3(-60, 0, 0));
        carTemplate = &MakeCarTemplate(scene, "CarTest");
        Frame();
    }

    AudioSource* effects = nullptr;
    GameObject* carTemplate = nullptr;
};

// A contact as the physics reports it, with `other` as the partner and its first point `at`.
inline Collision ContactWith(GameObject& other, const Vector3& at) {
    Collision c;
    c.gameObject = &other;
    c.transform = &other.transform();
    c.collider = other.GetComponent<Collider>();
    c.rigidbody = other.GetComponent<Rigidbody>();
    c.contactCount = 1;
    c.contacts[0].point = at;
    return c;
}

}  // namespace vm::test
