/*
 * Keeps one running shake as a countdown and writes its two gains to the virtual camera on the
 * same object. ShakeCamera stores the shake's strength and length, Update scales the amplitude by
 * the share of time left, and ApplyGains copies the result to the camera.
 */
#include "actors/CameraEffectsController.h"

#include <algorithm>

#include "platform/camera_rig.h"
#include "platform/time.h"

namespace vm {

VM_REFLECT(CameraEffectsController) {
    b.State("virtualCamera", &Self::virtualCamera);
    b.State("shakeTimer", &Self::shakeTimer_);
    b.State("shakeTimerTotal", &Self::shakeTimerTotal);
    b.State("startIntensity", &Self::startIntensity);
    b.Operation("ShakeCamera", &Self::ShakeCamera);
    b.Property("amplitudeGain", &Self::amplitudeGain);
    b.Property("frequencyGain", &Self::frequencyGain);
}

namespace {
Ref<CameraEffectsController> gInstance;
}  // namespace

CameraEffectsController* CameraEffectsController::intstance() {
    return gInstance.get();
}

void CameraEffectsController::Awake() {
    gInstance = this;
    virtualCamera = GetComponent<VirtualCamera>();
    ApplyGains();
}

void CameraEffectsController::OnDestroy() {
    // A newer controller may already have taken the slot, and destroying an older one must not
    // clear it.
    if (gInstance == this) {
        gInstance.reset();
    }
}

void CameraEffectsController::ShakeCamera(float pIntensity, float pTime, float pFrequency) {
    if (!(pTime > 0)) {
        // Nothing to fade over: a zero or negative length (or NaN) would otherwise divide by
        // zero or never count down to its end.
        shakeTimer_ = 0;
        shakeTimerTotal = 0;
        startIntensity = 0;
        amplitudeGain_ = 0;
        frequencyGain_ = 0;
        ApplyGains();
        return;
    }
    amplitudeGain_ = pIntensity;
    frequencyGain_ = pFrequency;
    shakeTimerTotal = pTime;
    startIntensity = pIntensity;
    shakeTimer_ = pTime;
    ApplyGains();
}

void CameraEffectsController::Update() {
    if (shakeTimer_ <= 0) {
        return;
    }
    shakeTimer_ -= Time::deltaTime();
    // With intensity 2 over 0.5 seconds, 0.25 seconds left gives 2 * 0.5 = 1. The frequency stays
    // constant until the end.
    amplitudeGain_ = startIntensity * std::clamp(shakeTimer_ / shakeTimerTotal, 0.0f, 1.0f);
    if (shakeTimer_ <= 0) {
        amplitudeGain_ = 0;
        frequencyGain_ = 0;
    }
    ApplyGains();
}

void CameraEffectsController::ApplyGains() {
    // The lookup is repeated while the reference is empty, so gains set earlier reach the camera
    // later.
    if (!virtualCamera) {
        virtualCamera = GetComponent<VirtualCamera>();
    }
    if (VirtualCamera* camera = virtualCamera.get()) {
        camera->amplitudeGain = amplitudeGain_;
        camera->frequencyGain = frequencyGain_;
    }
}

}  // namespace vm
