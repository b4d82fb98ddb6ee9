// Behaviours: enable and disable on real transitions only; their delayed calls and routines.
#include <algorithm>

#include "engine/scene/scene_impl.h"
#include "platform/log.h"

namespace vm {

VM_REFLECT(Behaviour) {
    b.Property("enabled", &Self::enabled, &Self::setEnabled);
}

Behaviour::~Behaviour() = default;

// Copies the enabled setting but none of the progress through the lifecycle, so the target goes
// through its own Awake, OnEnable and Start. It must not be in the update list at the time: with
// updateIndex_ lost, its slot could no longer be cleared.
Behaviour& Behaviour::operator=(const Behaviour& other) {
    Component::operator=(other);
    enabled_ = other.enabled_;
    awoken_ = false;
    enableCalled_ = false;
    started_ = false;
    startQueued_ = false;
    updateIndex_ = SIZE_MAX;
    return *this;
}

void Behaviour::setEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    GameObject& go = gameObject();
    // Before Awake or on an inactive object only the flag changes; HandleActivated reads it later.
    if (!awoken_ || !go.activeInHierarchy() || !alive()) {
        return;
    }
    if (enabled) {
        CallEnable();
    } else {
        CallDisable();
    }
}

void Behaviour::CallEnable() {
    if (enableCalled_) {
        return;
    }
    // Set before OnEnable, so a hook that disables the behaviour again gets a full CallDisable.
    enableCalled_ = true;
    Scene& scene = gameObject().scene();
    scene.RegisterUpdate(this);
    if (!started_) {
        scene.QueueStart(this);
    }
    OnEnable();
}

void Behaviour::CallDisable() {
    if (!enableCalled_) {
        return;
    }
    enableCalled_ = false;
    Scene& scene = gameObject().scene();
    scene.UnregisterUpdate(this);
    if (startQueued_) {
        // Nulled and not erased, because RunPendingStarts may be walking the list by index. As
        // started_ is still false, the next enable queues the Start again.
        std::replace(scene.pendingStarts_.begin(), scene.pendingStarts_.end(),
                     static_cast<Behaviour*>(this), static_cast<Behaviour*>(nullptr));
        startQueued_ = false;
    }
    // Routines end on disable, while delayed calls stay pending until they run, are cancelled or
    // the behaviour is destroyed.
    scene.impl_->scheduler.StopAll(*this);
    OnDisable();
}

void Behaviour::HandleActivated() {
    if (!awoken_) {
        awoken_ = true;
        Awake();
    }
    // Awake may have disabled or destroyed the behaviour, so its state is checked again. If Awake
    // enabled it, the guard in CallEnable prevents a second OnEnable.
    if (enabled_ && gameObject().activeInHierarchy() && alive()) {
        CallEnable();
    }
}

void Behaviour::HandleDeactivated() {
    CallDisable();
}

void Behaviour::HandleDestroyed() {
    CallDisable();
    gameObject().scene().impl_->scheduler.CancelInvokes(*this);
    // A behaviour that never had its Awake gets no OnDestroy either.
    if (awoken_) {
        OnDestroy();
    }
}

void Behaviour::ScheduleInvoke(std::function<void(Behaviour&)> call, float seconds) {
    gameObject().scene().impl_->scheduler.AddInvoke(*this, std::move(call), seconds);
}

void Behaviour::CancelInvoke() {
    gameObject().scene().impl_->scheduler.CancelInvokes(*this);
}

bool Behaviour::IsInvoking() const {
    return gameObject().scene().impl_->scheduler.HasInvokes(*this);
}

void Behaviour::StartRoutine(Routine routine) {
    if (!isActiveAndEnabled()) {
        Log::Error("StartRoutine: " + gameObject().name() + ":" + type().name +
                   " is inactive; the routine does not start");
        return;
    }
    gameObject().scene().impl_->scheduler.Start(*this, std::move(routine));
}

void Behaviour::StopAllRoutines() {
    gameObject().scene().impl_->scheduler.StopAll(*this);
}

}  // namespace vm
