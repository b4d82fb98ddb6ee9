#pragma once
// The virtual camera rig. Virtual cameras describe a shot (lens, a follow target with an offset,
// and a noise channel for shake); the CameraBrain on the main camera's object takes its pose and
// field of view from the highest-priority active virtual camera after every frame's behaviours
// (ties go to the one enabled last), before anything is drawn.
//
// The brain writes the pose to its object's Transform and the field of view to the Camera on
// the same object (and keeps it in `fieldOfView` for anyone who reads it).

#include <cstdint>

#include "platform/scene.h"

namespace vm {

class VirtualCamera final : public Behaviour {
    VM_COMPONENT(VirtualCamera, Behaviour)
  public:
    int priority = 10;
    float fieldOfView = 60;  // lens, vertical, degrees
    // Body: with a follow target the camera sits at its position plus `followOffset`, reached
    // with `followDamping` seconds of lag (0 is rigid). Without one it stays where its own
    // transform is. The offset is given in the axes of `followFrame` (Euler angles in degrees;
    // zero is the world's axes), so that a shot can be described as "so far to the side, so
    // high, so far back" whatever way the play runs.
    Ref<Transform> follow;
    Vector3 followOffset{0, 0, -10};
    Vector3 followFrame{0, 0, 0};
    float followDamping = 0;
    // Aim: turned toward `lookAt` when set, else keeps its own rotation. The aim is taken from
    // the position the body is heading for (without the lag), so a followed target that moves
    // leaves the direction of view as it is. The target then sits on the picture's vertical
    // centre line at `lookAtScreenY` of the height from the bottom (0.5 is the middle; lower
    // leaves more of the picture for what lies beyond it).
    Ref<Transform> lookAt;
    float lookAtScreenY = 0.5f;
    // Noise: smooth shake in the camera's own axes. The profile is the base amplitude (units
    // and degrees) and frequency (Hz); the gains scale it. A zero amplitude gain is still.
    Vector3 noisePositionAmplitude{0.1f, 0.1f, 0.1f};
    Vector3 noiseRotationAmplitude{0.5f, 0.5f, 0.5f};
    float noiseFrequency = 1;
    float amplitudeGain = 0;
    float frequencyGain = 1;

    // The shot as computed at the last late update: pose including the noise.
    Vector3 statePosition() const { return statePosition_; }
    Quaternion stateRotation() const { return stateRotation_; }
    // The noise alone, as a position offset and Euler angles in the camera's axes.
    Vector3 noisePositionOffset() const { return noisePosition_; }
    Vector3 noiseRotationOffset() const { return noiseRotation_; }

    // The offset in world axes.
    Vector3 worldFollowOffset() const;

    // Advances the body, aim and noise by `dt` seconds (the brain calls it).
    void UpdateShot(float dt);
    uint64_t activationOrder() const { return activation_; }

    // The active one the brain would pick now, or null.
    static VirtualCamera* Live();

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    Vector3 statePosition_{0, 0, 0};
    Quaternion stateRotation_{1, 0, 0, 0};
    Vector3 noisePosition_{0, 0, 0};
    Vector3 noiseRotation_{0, 0, 0};
    double noiseTime_ = 0;
    float phase_[6] = {};
    uint64_t activation_ = 0;
    bool placed_ = false;
};

class CameraBrain final : public Behaviour, public EngineSystem {
    VM_COMPONENT(CameraBrain, Behaviour)
  public:
    // The lens taken from the live virtual camera at the last late update.
    float fieldOfView() const { return fieldOfView_; }
    VirtualCamera* liveCamera() const { return live_.get(); }

    void OnLateUpdate() override;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    float fieldOfView_ = 60;
    Ref<VirtualCamera> live_;
};

}  // namespace vm
