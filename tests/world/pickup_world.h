#pragma once
// The flow tests' game world with bodies for the hero (two colliders on one kinematic body, as
// the shipped hero has) and the grandma, so pick-ups are touched through the physics, and a way
// to make a coin or a booster lying at a spot.

#include "../flow/game_world.h"
#include "platform/physics.h"
#include "world/BoosterController.h"
#include "world/CoinController.h"

namespace vm::test {

class PickUpWorld : public GameWorld {
  public:
    PickUpWorld() {
        GameObject& hero = player->gameObject();
        hero.setTag("Player");
        hero.transform().setPosition(Vector3(-20, 0, 0));
        auto* body = hero.AddComponent<Rigidbody>();
        body->isKinematic = true;
        body->useGravity = false;
        heroBox = hero.AddComponent<BoxCollider>();
        heroBox->center = Vector3(0, 0.9f, 0);
        heroBox->size = Vector3(0.9f, 1.8f, 0.9f);
        heroCapsule = hero.AddComponent<CapsuleCollider>();
        heroCapsule->center = Vector3(0, 1, 0);
        heroCapsule->radius = 0.45f;

        GameObject& her = grandMa->gameObject();
        her.setTag("GrandMa");
        her.transform().setPosition(Vector3(-20, 0, 10));
        auto* herBody = her.AddComponent<Rigidbody>();
        herBody->isKinematic = true;
        herBody->useGravity = false;
        auto* capsule = her.AddComponent<CapsuleCollider>();
        capsule->center = Vector3(0, 0.8f, 0);
        capsule->radius = 0.4f;
        capsule->height = 1.6f;
        Frame();
    }

    CoinController& MakeCoin(const Vector3& at) {
        GameObject& go = scene.CreateObject("Coin");
        go.transform().setPosition(at);
        auto* trigger = go.AddComponent<SphereCollider>();
        trigger->radius = 0.6f;
        trigger->isTrigger = true;
        return *go.AddComponent<CoinController>();
    }

    BoosterController& MakeBooster(const Vector3& at, BoosterType type) {
        GameObject& go = scene.CreateObject("Booster");
        go.transform().setPosition(at);
        auto* trigger = go.AddComponent<SphereCollider>();
        trigger->radius = 0.75f;
        trigger->isTrigger = true;
        auto* booster = go.AddComponent<BoosterController>();
        booster->boosterType = type;
        return *booster;
    }

    // Puts `who` on the ground under `spot` and runs long enough for a physics step.
    void Walk(GameObject& who, const Vector3& spot) {
        who.transform().setPosition(Vector3(spot.x, 0, spot.z));
        Frame(3);
    }

    BoxCollider* heroBox = nullptr;
    CapsuleCollider* heroCapsule = nullptr;
};

}  // namespace vm::test
