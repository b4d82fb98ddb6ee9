#pragma once
// Shakes the game camera for a short while, fading the shake out linearly (the hero knocked
// over by a vehicle). The shake is the noise channel of the virtual camera on the same object:
// amplitude and frequency gains, both 0 at rest.

#include "platform/scene.h"

namespace vm {

class VirtualCamera;

class CameraEffectsController : public Behaviour {
    VM_COMPONENT(CameraEffectsController, Behaviour)

  public:
    // The last created controller, or nullptr.
    static CameraEffectsController* intstance();

    // A new shake replaces a running one. A shake without a positive length ends at once.
    void ShakeCamera(float pIntensity, float pTime, float pFrequency);

    float amplitudeGain() const { return amplitudeGain_; }
    float frequencyGain() const { return frequencyGain_; }
    float shakeTimer() const { return shakeTimer_; }

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void ApplyGains();

    Ref<VirtualCamera> virtualCamera;

    float shakeTimer_ = 0;
    float shakeTimerTotal = 0;
    float startIntensity = 0;
    float amplitudeGain_ = 0;
    float frequencyGain_ = 0;
};

}  // namespace vm
