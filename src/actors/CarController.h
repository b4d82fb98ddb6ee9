#pragma once
// A vehicle of the traffic, car or bike. It drives straight along its own forward axis at the
// speed its road gave it, moved by its transform; everything else happens on contact: it kills or
// unloads the grandma, hurts the hero, breaks and pays when punched, and breaks and feeds the
// combo when it hits another vehicle or a piece of street furniture. A broken vehicle skids with
// trails and a drift sound, fades through its lifetime component and goes back to its pool.

#include <vector>

#include "core/GameTypes.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/scene.h"

namespace vm {

class LifeTimeGameObject;

class CarController : public Behaviour {
    VM_COMPONENT(CarController, Behaviour)

  public:
    // Pushes the vehicle gives itself away from what it hit.
    static constexpr float kPushByBullet = 700.0f;
    static constexpr float kPushByCrash = 500.0f;
    // The hero is knocked along the vehicle's travel.
    static constexpr float kPlayerKnock = 10.0f;
    // A broken bike tips this far per frame until it lies on its side.
    static constexpr float kBikeTipDegreesPerFrame = 5.0f;

    float Speed = 50.0f;
    MoveDirection carDirection = MoveDirection::FromLeft;
    int scoreToAdd = 50;
    Ref<TrailRenderer> driftLeft;
    Ref<TrailRenderer> driftRight;
    Ref<TrailRenderer> driftLeftForward;
    Ref<TrailRenderer> driftRightForward;
    bool isBroken = false;
    bool isBrokenByFoodCart = false;
    bool isNeedDrift = true;
    bool isBike = false;
    // Decorations switched on at spawn and off when the vehicle goes back.
    std::vector<Ref<GameObject>> listEffectsActivatedAfterStart;
    // Two garland chains lit in step; both the same length, at least two bulbs.
    std::vector<Ref<GameObject>> listGirlandSinchroLights1;
    std::vector<Ref<GameObject>> listGirlandSinchroLights2;
    Ref<AudioSource> audioSourceDrift;
    Ref<AudioSource> audioSourceHorn;
    Ref<AudioSource> audioSourceMove;
    // Seconds the drift sound swells before it fades.
    float driftTime = 0.5f;
    float targetDriftVolume = 0.0f;
    float currentDriftVolume = 0.0f;
    bool GenerateCoinAfterBroke = false;
    // x is the world x offset of the dropped coin, y its world z offset.
    Vector2 PointToCoin{0, 0};
    float CoinLocationHeight = 1.0f;
    Ref<GameObject> prefabCoin;

    // The road row placed, parented and turned the vehicle to identity, and set carDirection and
    // Speed: face the lane's way, fill the sound sources and start the engine.
    void InitCar();
    // The lane's far end was reached.
    void OnExitRoad();
    // Back to the pool: reset, under the pool's object, given back.
    void RemoveCar();
    // Drops a coin beside the vehicle when it is configured to.
    void GenerateCoin();

    bool isMoving() const { return isMove; }

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;

  private:
    void CacheParts();
    void FindActors();
    void MoveCar();
    void CheckDriftEffects();
    void CheckNextLightInGirland();
    void CheckFallForBikes();
    void BrokeCar(bool isBrokenByPlayer);
    void StartPlayDriftSound();
    void ResetCar();
    // Stops driving and hands the vehicle to the physics.
    void StopAndFree();
    // Pushes the vehicle away from `other` with `strength` at the first contact point.
    void PushFrom(const Collision& collision, float strength);
    void SetTrails(bool emitting);

    bool isMove = true;
    float TimeToNextLightInGirland = 0.1f;
    float TimeRemainToNextLightInGirland = 0.0f;
    int currentIndexInGirland = 0;
    int DirectionToNextLightInGirland = 1;
    Ref<Rigidbody> rb;
    Ref<Transform> player;
    Ref<Transform> grandMa;
    Ref<LifeTimeGameObject> lifeTimeObject;
    float currentDriftTime = 0.0f;
    float refDriftVolume = 0.0f;
    float minOffsetToMove = 0.001f;
    float currentOffsetToMove = 0.0f;
};

}  // namespace vm
