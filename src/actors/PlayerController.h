#pragma once
// The hero the player steers. The move stick walks him over the rows, the shoot stick aims, and
// letting go of the shoot stick throws his punch: a fist on a stretching arm that shoots out
// along his facing and comes back after a hit or at full reach. Vehicles knock him over (flung
// for a second, stunned for three). He wears the current hero's skin.

#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace vm {

class Animator;
class AudioSource;
class BoxCollider;
class CharacterController;
class Rigidbody;

class PlayerController : public Behaviour {
    VM_COMPONENT(PlayerController, Behaviour)

  public:
    static constexpr const char* kArmBonePath =
        "mixamorig:Hips/mixamorig:Spine/mixamorig:Spine1/mixamorig:Spine2/"
        "mixamorig:RightShoulder/mixamorig:RightArm";
    static constexpr float minShootAimTherhold = 0.04f;

    Ref<GameObject> FistObject;
    Ref<GameObject> HandOfFistObject;
    Ref<GameObject> MoveJoystick;
    Ref<GameObject> ShootJoystick;
    Ref<Transform> PlayerViewPointSprite;
    Ref<Transform> PlayerAimLine;
    Ref<AudioSource> PunchSound;
    Ref<AudioSource> MoveFistSound;
    Ref<AudioSource> CollectCoinSound;
    Ref<AudioSource> GetCoinSound;
    // The current hero model, a child of the hero.
    Ref<GameObject> CurrentSkin;
    bool isDamaged = false;

    // Run hooks of the game manager.
    void StartGame();
    void StopGame();
    void PreparePlayer();
    // Puts on the model of the current hero of the catalogue.
    void SelectSkin();

    void SetPlayerEnoughLives();
    void SetPlayerNotEnoughLives();
    void SetDamageToPlayer(const std::string& pDamageSource);
    // The fist comes back from wherever it is.
    void BackwardPushFist();
    // Starts a punch along the current facing; ignored while one runs.
    void ActivatePushFist();

    void PlayCollectCoinSound();
    void PlayGetCoinSound();
    void PlayPunchSound();

    // Bound to the sticks' press and release.
    void ButtonDownMoveByJoystick();
    void ButtonUpMoveByJoystick();
    void ButtonDownShootByJoystick();
    void ButtonUpShootByJoystick();

    // Stick values in [-1, 1] as the sticks report them this frame (the sticks' components feed
    // them; tests and the pilot may set them directly).
    void SetMoveStickValue(Vector2 value) { moveStick_ = value; }
    void SetShootStickValue(Vector2 value) { shootStick_ = value; }

    bool isLyingIdle() const { return lyingIdle_; }
    const Vector3& StartPosition() const { return startPosition; }
    bool isAttacking() const { return isAttackProcess; }
    bool isFistMoving() const { return isPushFistActive; }
    float fistDirection() const { return PushFistDirection; }
    float fistScaleRatio() const { return PushFistScaleRatio; }
    float fistScaleZ() const;
    bool isMoveStickHeld() const { return isMoveJoystickActive; }
    bool isShootStickHeld() const { return isShootJoystickActive; }
    bool isAimLineShown() const;
    float speed() const { return Speed; }
    float reachScale() const { return PushFistPower * PushFistScaleRatio; }
    bool usesDesktopPath() const { return isPCController; }
    // Seconds of game time until the pending call that stands the knocked-down hero up (0 while
    // he stands), and that as a share of a whole knock-down: what the stun cue shows.
    float stunTimeLeft() const;
    float stunFractionLeft() const;

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    void ReadInput();
    void MovePlayer();
    void TurnPlayer();
    void PushFistMovement();
    void DeActivatePushFist();
    void ChangeSkinAction();
    void EndImpact();
    void EndDamage();
    void LookAtFlat(float vertical, float horizontal);
    bool CursorOnGround(Vector3& point) const;
    void ReleaseStick(const Ref<GameObject>& stick);
    Animator* animator();
    Rigidbody* body();
    CharacterController* mover();
    BoxCollider* knockDownBox();

    float DamageTime = 3;
    float Speed = 10;
    Ref<Animator> anim;
    float moveLookCursorSpeed = 5;
    bool isAttackProcess = false;
    bool isPushFistActive = false;
    float PushFistDirection = 1;
    float PushFistPower = 10;
    float SpeedFist = 40;
    float PushFistScaleRatio = 1;
    float moveHorizontal = 0;
    float moveVertical = 0;
    bool isMoveJoystickActive = false;
    bool isShootJoystickActive = false;
    float lastShootPositionHorizontal = 0;
    float lastShootPositionVertical = 0;
    float shootAimOffsetX = 0.4f;
    Ref<Rigidbody> rb;
    bool isPCController = false;
    Vector3 startPosition{0, 0, 0};
    Quaternion startRotation{1, 0, 0, 0};
    Vector3 startPositionFist{0, 0, 0};
    Vector3 startScaleFist{1, 1, 1};
    Ref<CharacterController> characterController;
    Ref<BoxCollider> boxCollider;
    bool lyingIdle_ = false;
    Vector2 moveStick_{0, 0};
    Vector2 shootStick_{0, 0};
    // When each knock-down's pending stand-up call is due, earliest first (game time).
    std::vector<float> damageEndsAt_;
};

}  // namespace vm
