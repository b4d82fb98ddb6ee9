#pragma once
// A breakable piece of street furniture. It stands still on a kinematic body until the hero's
// fist, a vehicle or the grandma touches its trigger; then it is knocked away by physics, swaps
// its intact look for its broken one, throws its loose parts, and fades out through its
// lifetime. A break by the hero or the grandma pays score and pops the hidden coin (and maybe a
// booster); a vehicle's knock feeds the combo instead.

#include <vector>

#include "platform/math.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace vm {

class LifeTimeGameObject;
class PlayerController;

class DemolitionEnviromentController : public Behaviour {
    VM_COMPONENT(DemolitionEnviromentController, Behaviour)

  public:
    static constexpr float kPushStrength = 700.0f;

    bool isBroken = false;
    int scoreToAdd = 1;
    // The object's shape: a trigger while intact, solid once hit. Own collider when unset.
    Ref<Collider> modelCollider;
    // Solid while intact, so the hero bumps into the object. Own box collider when unset.
    Ref<BoxCollider> resistCollider;
    std::vector<Ref<GameObject>> listDemolitionEffects;
    // Entry i present: entry i of listDemolitionEffects gets a random quarter turn at start.
    std::vector<Ref<GameObject>> listDemolitionEffectsRandomRotate;
    std::vector<Ref<GameObject>> listDemolitionParts;
    std::vector<Ref<GameObject>> listEffectsToDeactivateAfterBroke;
    bool createBoosterOnBroke = false;
    std::vector<Ref<GameObject>> listBoosters;
    bool createCoinOnBroke = false;
    // x: world x offset, y: world z offset.
    Vector2 PointToCoin{0, 0};
    float CoinLocationHeight = 1.0f;
    Ref<GameObject> prefabCoin;
    // Speed at which released parts are thrown out (0 leaves them to gravity alone).
    float partsLaunchSpeed = 0.0f;

    void PrepareCoin();
    // Back to the intact state it had before its first frame: not broken, in place, kinematic,
    // opaque, active, parts back on, coin hidden again; so it can break and pay once more.
    void ResetObject();
    void RemoveObject() {}

    GameObject* coin() const { return generatedCoin.get(); }

  protected:
    void Start() override;
    void OnDestroy() override;
    void OnTriggerEnter(Collider& other) override;
    void OnCollisionEnter(const Collision& collision) override;

  private:
    struct PartPose {
        Ref<GameObject> part;
        Ref<Transform> parent;
        Vector3 localPosition{0, 0, 0};
        Quaternion localRotation{1, 0, 0, 0};
        bool active = true;
        bool useGravity = false;
        bool isKinematic = false;
        bool isTrigger = false;
    };

    void CacheParts();
    void RandomRotateEffects();
    void SetPushImpulseToEnviromentObject(GameObject& attacker, const Vector3& attackerPosition,
                                          const Vector3& hitPoint);
    void KnockAway(const Vector3& attackerPosition, const Vector3& hitPoint);
    void BrokeEnviromentObject(bool isBrokenByPlayer);
    void ReleasePart(GameObject& part, size_t index);
    void CreateBooster();
    GameObject* CoinTemplate() const;
    Vector3 CoinPosition() const;
    void RecordIntactState();

    Ref<Rigidbody> rb;
    Ref<GameObject> generatedCoin;
    Ref<Transform> player;
    Ref<Transform> grandMa;
    Ref<PlayerController> playerController;
    Ref<LifeTimeGameObject> lifeTimeObject;

    // The intact state, recorded before the first frame.
    bool intactRecorded_ = false;
    Vector3 intactLocalPosition_{0, 0, 0};
    Quaternion intactLocalRotation_{1, 0, 0, 0};
    std::vector<PartPose> intactParts_;
    // The knock's direction, which released parts follow.
    Vector3 knockDirection_{0, 0, 0};
};

}  // namespace vm
