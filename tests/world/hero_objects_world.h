#pragma once
// What the hero-specific dressing tests share: the traffic world with a coin template on the
// level generator, and the contact hooks called the way the physics calls them.

#include <string>

#include "../actors/vehicle_world.h"
#include "world/CharacterAdditionalEnviroment.h"
#include "world/CoinController.h"

namespace vm::test {

struct DressingHooks : CharacterAdditionalEnviroment {
    static void Collide(CharacterAdditionalEnviroment& c, const Collision& hit) {
        (c.*(&DressingHooks::OnCollisionEnter))(hit);
    }
    static void Enter(CharacterAdditionalEnviroment& c, Collider& other) {
        (c.*(&DressingHooks::OnTriggerEnter))(other);
    }
};

// Into a run, past the training panel a first run shows.
inline void Play(GameWorld& w) {
    w.gm->StartIntro();
    w.gm->StartGame();
    if (w.gm->GameState() == GameState::Paused) {
        w.gm->CompleteTraining();
    }
}

class DressingWorld : public TrafficWorld {
  public:
    DressingWorld() {
        coinTemplate = &scene.CreateTemplate("CoinTest");
        coinTemplate->AddComponent<CoinController>();
        level->prefabCoin = coinTemplate;
        fist = &scene.CreateObject("FistHand");
        fist->setTag("Bullet");
        fist->transform().setPosition(Vector3(-5, 1, 0));
    }

    void Play() { test::Play(*this); }

    // A punchable object at `at`, built inactive and switched on as the content loader does.
    CharacterAdditionalEnviroment& Punchable(const std::string& name, const Vector3& at,
                                             Transform* parent = nullptr) {
        GameObject& go = scene.CreateObject(name, parent);
        go.SetActive(false);
        go.transform().setPosition(at);
        auto* env = go.AddComponent<CharacterAdditionalEnviroment>();
        go.SetActive(true);
        return *env;
    }

    void Punch(CharacterAdditionalEnviroment& c) {
        DressingHooks::Collide(c, ContactWith(*fist, c.transform().position()));
    }

    GameObject* coinTemplate = nullptr;
    GameObject* fist = nullptr;
};

}  // namespace vm::test
