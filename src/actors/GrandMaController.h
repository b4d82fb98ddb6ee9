#pragma once
// The grandma the player protects: she walks ahead during play and measures the run; a vehicle
// that reaches her ends it (her splash model takes her place and the spot is remembered). She
// carries the speed and defend boosters with their blink and countdown, the food carts that
// take hits for her, and the hand gestures at horns and pushed props.

#include <vector>

#include "core/GameTypes.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace vm {

class Animator;
class CapsuleCollider;
class Rigidbody;

class GrandMaController : public Behaviour {
    VM_COMPONENT(GrandMaController, Behaviour)

  public:
    static constexpr Color kSpeedBoosterColor{0.5f, 0.9f, 0.0f, 1.0f};
    static constexpr Color kDefendBoosterColor{0.75f, 0.59f, 0.75f, 1.0f};
    static constexpr Color kPlainColor{1.0f, 1.0f, 1.0f, 1.0f};

    bool isDead = false;
    Ref<GameObject> grandMaSplashObject;
    Ref<GameObject> mainGrandMaModel;
    bool haveFoodCart = false;

    // Back to the start pose, alive, boosters off.
    void PrepareGrandMa();
    // A vehicle reached her or one of her food carts.
    void ShootDownGrandMaByCar(MoveDirection pCarMoveDirection, Vector3 pVectorToImpact,
                               GameObject* pCollisionObject);
    void PlayHandUpAnimation(bool pIsLeftDirectionMove);
    void PlayHandPushAnimation();
    void AddFoodCart(GameObject* pfoodCartObject);
    void StartIncreaseSpeedBooster(float pRatio);
    void StartDefendBooster();
    // The booster countdowns; run every frame by the grandma herself.
    void CheckBusters();

    // Her world position before the first frame.
    const Vector3& startPosition() const { return startPosition_; }
    // Where the last death happened (her position at the hit).
    const Vector3& lastDeathPoint() const { return lastDeathPoint_; }

    // Read by tests and scripts.
    float speed() const { return Speed; }
    float speedRatio() const { return increaseSpeedBoosterRatio; }
    bool isSpeedBoosterActive() const { return isSpeedBoosterActive_; }
    bool isDefendBoosterActive() const { return isDefendBoosterActive_; }
    float speedBoosterTimeRemaining() const { return increaseSpeedBoosterTimeRemaining; }
    float defendBoosterTimeRemaining() const { return defendBoosterTimeRemaining_; }
    bool isBlinking() const { return isBlinkColorAnimation; }
    bool isColorPhase() const { return isColorPhaseAnimation; }
    float blinkPhaseSeconds() const { return timeOnePhaseAnimation; }
    const Color& currentBlinkColor() const { return blinkColor; }
    size_t foodCartCount() const { return foodCartObjectsList.size(); }
    const std::vector<Ref<GameObject>>& foodCarts() const { return foodCartObjectsList; }

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    void RecordStartPose();
    void CacheParts();
    void Move();
    void DropGoneFoodCarts();
    void ShootDownFoodCartByCar(MoveDirection pCarMoveDirection, const Vector3& pVectorToImpact,
                                GameObject* pCollisionObject);
    void ResetBoosters();
    void StopIncreaseSpeedBooster();
    void StopDefendBooster();
    void StartBlink(const Color& color, float seconds, float phaseSeconds);
    void BlinkColorAnimation();
    void StopBlinkColorAnimationWithCheckActiveBusters();
    void ChangeModelColor(const Color& color);
    Animator* walkingAnimator();
    Animator* splashAnimator();
    CapsuleCollider* bodyCollider();

    float Speed = 8;
    Ref<Rigidbody> grandMaRigidbody;
    Ref<CapsuleCollider> grandMaCapsuleCollider;
    Ref<Animator> mainGrandMaAnimator;
    Vector3 startPosition_{0, 0, 0};
    Quaternion startRotation_{1, 0, 0, 0};
    Vector3 grandMaSplashObjectstartPosition{0, 0, 0};
    Quaternion grandMaSplashObjectstartRotation{1, 0, 0, 0};
    bool splashStartRecorded_ = false;
    Vector3 lastDeathPoint_{0, 0, 0};
    std::vector<Ref<GameObject>> foodCartObjectsList;
    float timeToWarningEndOfBooster = 2;
    bool isSpeedBoosterActive_ = false;
    float increaseSpeedBoosterRatio = 1;
    float increaseSpeedBoosterTime = 20;
    float increaseSpeedBoosterTimeRemaining = 0;
    bool isDefendBoosterActive_ = false;
    float defendBoosterTime = 20;
    float defendBoosterTimeRemaining_ = 0;
    bool isBlinkColorAnimation = false;
    Color blinkColor = kPlainColor;
    float timeBlinkAnimation = 0;
    float timeCurrentPhaseAnimation = 0;
    float timeOnePhaseAnimation = 0.2f;
    bool isColorPhaseAnimation = false;
};

}  // namespace vm
