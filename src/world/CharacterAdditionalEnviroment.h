#pragma once
// A piece of hero-specific dressing the hero can punch for a limited budget of score. It may
// hold a hidden coin that pops when the budget is spent, when the hero first walks into its
// trigger, or when another component (a bell arch) asks for it; content binds what else a hit
// sets off.

#include "platform/audio.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace vm {

class PlayerController;

class CharacterAdditionalEnviroment : public Behaviour {
    VM_COMPONENT(CharacterAdditionalEnviroment, Behaviour)

  public:
    int ForceScoreInObject = 10;
    int CurrentForceScoreInObject = 10;
    int ForceScoreAddToPush = 1;
    bool GenerateCoinAfterEndScore = false;
    // x is the world x offset, y the world z offset.
    Vector2 PointToCoin{0, 0};
    float CoinLocationHeight = 1;
    Ref<GameObject> prefabCoin;
    bool GenerateCoinByPlayerTrigger = false;
    bool NeedPrepareCoinForExternalEvent = false;
    Ref<AudioSource> HitSound;
    UIEvent<> OnPlayerHitEvent;

    void ActivateCoin();
    void PrepareCoin();
    void PrepareObject();
    void PlayerHitStartEvent();
    void PlayHitSound();

    GameObject* coin() const { return generatedCoin.get(); }

  protected:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void OnCollisionEnter(const Collision& collision) override;

  private:
    bool NeedsCoin() const;
    GameObject* CoinTemplate();

    bool CoinByPlayerTriggerAlreadyGenerated = false;
    Ref<GameObject> generatedCoin;
    Ref<PlayerController> playerController;
    Ref<Rigidbody> rb;
    Vector3 startPosition{0, 0, 0};
    Quaternion startRotation{1, 0, 0, 0};
    Ref<Transform> PlatfromTransform;
};

}  // namespace vm
