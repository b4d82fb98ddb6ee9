#pragma once
// A small bird in the scenery. While idle it pauses, hops with a quarter turn and flaps its
// wings, one action at a time; when the hero comes near (its own trigger, or a sensor in its
// hierarchy) it tilts, flaps fast and flies off with growing speed, and is gone ten seconds later.

#include "platform/scene.h"

namespace vm {

class BirdController : public Behaviour {
    VM_COMPONENT(BirdController, Behaviour)

  public:
    Ref<GameObject> leftWingObject;
    Ref<GameObject> rightWingObject;
    Ref<GameObject> birdModel;
    float currentSpeedFly = 5;

    // Starts the take-off. A bird already flying away ignores it: the hero's collider and a
    // sensor may both report him, and a second start would tilt the model again and put off the
    // bird's removal.
    void StartFlyAway();

    bool flyingAway() const { return isFlyAway; }
    bool hopping() const { return isJumpRotation; }
    bool flapping() const { return isWaveWings; }
    int idleAction() const { return indexLastAcion; }
    int wingFlapsRemaining() const { return CountWingWaveRemain; }
    float secondsToRemoval() const { return remainingTimeForRemoveInFly; }
    const Quaternion& leftWingRest() const { return startLeftWingWaveRotation; }
    const Quaternion& rightWingRest() const { return startRightWingWaveRotation; }

  protected:
    void Awake() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;

  private:
    void StartJump(float angle);
    void AdvanceJump(float dt);
    void StartWaveWings(float duration, float angle);
    void AdvanceWaveWings(float dt);
    void StopWaveWings();

    bool isJumpRotation = false;
    float rotationTime = 0;
    float pastRotationTime = 0;
    float jumpHeight = 0.3f;
    float endJumpCoordY = 0;
    float startJumpCoordY = 0;
    Quaternion startJumpRotation{1, 0, 0, 0};
    Quaternion endJumpRotation{1, 0, 0, 0};

    bool isWaveWings = false;
    float waveWingsTime = 0;
    float pastWaveWingsTime = 0;
    float lastSpeedWaveWings = 0.5f;
    float lastWaveAngle = 45;
    Quaternion startLeftWingWaveRotation{1, 0, 0, 0};
    Quaternion endLeftWingWaveRotation{1, 0, 0, 0};
    Quaternion startRightWingWaveRotation{1, 0, 0, 0};
    Quaternion endRightWingWaveRotation{1, 0, 0, 0};
    int CountWingWaveRemain = 0;

    int indexLastAcion = 0;
    float timeRemainToIdle = 2;

    bool isFlyAway = false;
    float speedFly = 5;
    float accelerationFly = 0.8f;
    Vector3 directionFly{0.2f, 0.7f, 0.8f};
    float timeForRemoveInFly = 10;
    float remainingTimeForRemoveInFly = 10;
};

}  // namespace vm
