#include "platform/camera_rig.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/rendering.h"
#include "platform/time.h"

namespace vm {

VM_REFLECT(VirtualCamera) {
    b.Field("priority", &Self::priority);
    b.Field("fieldOfView", &Self::fieldOfView);
    b.Field("follow", &Self::follow);
    b.Field("followOffset", &Self::followOffset);
    b.Field("followFrame", &Self::followFrame);
    b.Field("followDamping", &Self::followDamping);
    b.Field("lookAt", &Self::lookAt);
    b.Field("lookAtScreenY", &Self::lookAtScreenY);
    b.Field("noisePositionAmplitude", &Self::noisePositionAmplitude);
    b.Field("noiseRotationAmplitude", &Self::noiseRotationAmplitude);
    b.Field("noiseFrequency", &Self::noiseFrequency);
    b.Field("amplitudeGain", &Self::amplitudeGain);
    b.Field("frequencyGain", &Self::frequencyGain);
}

VM_REFLECT(CameraBrain) {
    b.Property("fieldOfView", &Self::fieldOfView);
}

namespace {

uint64_t gActivations = 0;

// The enabled virtual cameras, so that the brain's pick each frame does not search the scene.
// Handles of a scene that is gone read as none and are passed over.
std::vector<Ref<VirtualCamera>>& Enabled() {
    static std::vector<Ref<VirtualCamera>> cameras;
    return cameras;
}

// Three sines at unrelated frequencies: smooth, never repeating visibly, within [-1, 1].
float SmoothNoise(double t, float phase) {
    constexpr double kTau = 6.283185307179586;
    const double v = 0.7 * std::sin(kTau * t + phase) +
                     0.25 * std::sin(kTau * 1.931 * t + phase * 1.7 + 1.3) +
                     0.05 * std::sin(kTau * 3.713 * t + phase * 2.3 + 2.9);
    return static_cast<float>(v);
}

}  // namespace

void VirtualCamera::Awake() {
    // Each camera shakes in its own way, but the same way on every run: the phases come from
    // a fixed sequence, not from the game's shared random generator.
    uint32_t seed = 0x9e3779b9u * static_cast<uint32_t>(handleIndex() + 1);
    for (float& p : phase_) {
        seed = seed * 1664525u + 1013904223u;
        p = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 6.2831853f;
    }
}

void VirtualCamera::OnEnable() {
    activation_ = ++gActivations;
    placed_ = false;
    std::vector<Ref<VirtualCamera>>& cameras = Enabled();
    std::erase_if(cameras, [](const Ref<VirtualCamera>& c) { return !c; });
    cameras.emplace_back(this);
}

void VirtualCamera::OnDisable() {
    std::erase_if(Enabled(), [this](const Ref<VirtualCamera>& c) { return !c || c.get() == this; });
}

Vector3 VirtualCamera::worldFollowOffset() const {
    return EulerToQuaternion(followFrame) * followOffset;
}

void VirtualCamera::UpdateShot(float dt) {
    Transform& t = transform();
    // Body.
    Vector3 eye = t.position();
    if (Transform* target = follow.get()) {
        const Vector3 wanted = target->position() + worldFollowOffset();
        eye = wanted;
        if (followDamping > 0 && placed_) {
            const float k = 1.0f - std::exp(-dt / followDamping * 3.0f);
            t.setPosition(t.position() + (wanted - t.position()) * k);
        } else {
            t.setPosition(wanted);
        }
    }
    placed_ = true;
    // Aim.
    // Aimed from where the body is heading rather than where it lags, so that a target that
    // walks or is flung slides a little across a steady picture instead of swinging it round.
    if (Transform* target = lookAt.get(); target && glm::length(target->position() - eye) > 1e-5f) {
        t.setRotation(LookRotation(target->position() - eye));
        // Tilting up about the camera's own x axis moves the target straight down the
        // picture: by tan(tilt) / tan(half the field of view) of the half height.
        const float below = 1.0f - 2.0f * std::clamp(lookAtScreenY, 0.0f, 1.0f);
        const float halfFov = 0.5f * fieldOfView * kDegToRad;
        const float tilt = std::atan(below * std::tan(halfFov)) * kRadToDeg;
        if (std::isfinite(tilt) && tilt != 0.0f) {
            t.setRotation(glm::normalize(t.rotation() * EulerToQuaternion(Vector3(-tilt, 0, 0))));
        }
    }
    // Noise.
    noiseTime_ += static_cast<double>(dt) * noiseFrequency * frequencyGain;
    for (int i = 0; i < 3; ++i) {
        noisePosition_[i] =
            SmoothNoise(noiseTime_, phase_[i]) * noisePositionAmplitude[i] * amplitudeGain;
        noiseRotation_[i] =
            SmoothNoise(noiseTime_, phase_[i + 3]) * noiseRotationAmplitude[i] * amplitudeGain;
    }
    const Quaternion rot = t.rotation();
    statePosition_ = t.position() + rot * noisePosition_;
    stateRotation_ = glm::normalize(rot * EulerToQuaternion(noiseRotation_));
}

VirtualCamera* VirtualCamera::Live() {
    if (!Scene::HasCurrent()) {
        return nullptr;
    }
    const Scene& scene = Scene::Current();
    VirtualCamera* best = nullptr;
    for (const Ref<VirtualCamera>& ref : Enabled()) {
        VirtualCamera* v = ref.get();
        if (!v || &v->gameObject().scene() != &scene || !v->isActiveAndEnabled()) {
            continue;
        }
        if (!best || v->priority > best->priority ||
            (v->priority == best->priority && v->activation_ > best->activation_)) {
            best = v;
        }
    }
    return best;
}

void CameraBrain::OnEnable() {
    gameObject().scene().AddSystem(this);
}

void CameraBrain::OnDisable() {
    gameObject().scene().RemoveSystem(this);
}

void CameraBrain::OnLateUpdate() {
    VirtualCamera* live = VirtualCamera::Live();
    live_ = live;
    if (!live) {
        return;
    }
    live->UpdateShot(Time::deltaTime());
    Transform& t = transform();
    t.setPosition(live->statePosition());
    t.setRotation(live->stateRotation());
    fieldOfView_ = live->fieldOfView;
    if (Camera* camera = GetComponent<Camera>()) {
        camera->fieldOfView = fieldOfView_;
    }
}

}  // namespace vm
