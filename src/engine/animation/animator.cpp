/*
 * Plays one state of an animator controller at a time, posing transforms from the state's clip and
 * calling operations on components of the same object. Advance enters a state if needed, moves the
 * clock, fires the events passed over, tests transitions, and then enters the next state or
 * applies the pose. The state is remembered by name and looked up again, with entered_ holding the
 * controller it belongs to. Event operations can call back into Play or disable the animator, so
 * stateSerial_ shows whether the state was entered anew meanwhile.
 */
#include <algorithm>
#include <cmath>

#include "engine/animation/registry.h"
#include "platform/animation.h"
#include "platform/log.h"

namespace vm {

VM_REFLECT(Animator) {
    b.Field("speed", &Self::speed);
    b.Field("updateMode", &Self::updateMode);
    b.Field("keepStateOnDisable", &Self::keepStateOnDisable);
    b.Field("controller", &Self::controller);
    b.Field("runtimeAnimatorController", &Self::shared_);
    // Play is overloaded; the cast picks the std::string version.
    b.Operation("Play", static_cast<void (Animator::*)(const std::string&)>(&Self::Play));
    b.Operation("SetFloat", &Self::SetFloat);
    b.Operation("SetBool", &Self::SetBool);
    b.Property("currentStateName", &Self::currentStateName);
    b.Property("normalizedTime", &Self::normalizedTime);
}

namespace {

// Event arguments are plain values; a path names a scene object.
class EventArgumentContext final : public LoadContext {
  public:
    // Gives the object itself when no type is wanted, otherwise its component of that type. The
    // error parameter hides the member of the same name, so failures here go to the caller.
    Object* ResolveReference(const std::string& path, const TypeInfo* wanted,
                             std::string& error) override {
        GameObject* go = Scene::HasCurrent() ? Scene::Current().Find(path) : nullptr;
        if (!go) {
            error = "no object at " + path;
            return nullptr;
        }
        if (!wanted) {
            return go;
        }
        Component* c = go->GetComponent(*wanted);
        if (!c) {
            error = path + " has no " + wanted->name;
        }
        return c;
    }
    // Runs the fixup on the spot instead of queueing it. The first failure is kept in the member,
    // which FireEvents reads after the invocation.
    void Defer(std::function<bool(std::string& error)> fixup) override {
        std::string e;
        if (!fixup(e) && error.empty()) {
            error = e;
        }
    }
    std::string error;
};

}  // namespace

// ---- controller and parameters ----------------------------------------------------------------

const AnimatorControllerData& Animator::activeController() const {
    // The shared controller takes precedence; once its reference reads null, the inline one is
    // used again.
    if (const AnimatorController* shared = shared_.get()) {
        return *shared;
    }
    return controller;
}

void Animator::setRuntimeAnimatorController(AnimatorController* shared) {
    shared_ = Ref<AnimatorController>(shared);
    // Forgetting the entered controller makes SyncController start over even if the same one is
    // assigned again.
    entered_ = nullptr;
    parameters_.clear();
    SyncController();
}

void Animator::ResetToDefaults() {
    entered_ = nullptr;
    parameters_.clear();
    stateName_.clear();
}

// Enters the default state when the controller changed underneath (a shared one was destroyed,
// content filled the inline one after creation) or nothing plays yet.
void Animator::SyncController() {
    const AnimatorControllerData& c = activeController();
    // The address alone is not enough: the inline controller keeps its address when its content is
    // replaced, so the state must also still be found by name.
    if (&c == entered_ && CurrentState()) {
        return;
    }
    // Set values belong to one controller. They survive when only the state has gone missing.
    if (&c != entered_) {
        parameters_.clear();
    }
    entered_ = &c;
    const AnimatorState* state = c.FindState(c.defaultState);
    // An unknown default name falls back to the first state; with no states at all nothing plays
    // and Advance returns early.
    if (!state && !c.states.empty()) {
        state = &c.states.front();
    }
    if (state) {
        EnterState(state, 0);
    } else {
        stateName_.clear();
    }
}

Animator::Parameter* Animator::FindParameter(std::string_view name) {
    for (Parameter& p : parameters_) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

const Animator::Parameter* Animator::FindParameter(std::string_view name) const {
    for (const Parameter& p : parameters_) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

// A name the controller never declared is accepted too. An existing entry keeps its type and only
// changes value.
void Animator::SetFloat(const std::string& name, float value) {
    if (Parameter* p = FindParameter(name)) {
        p->value = value;
        return;
    }
    parameters_.push_back({name, AnimatorParameterType::Float, value});
}

void Animator::SetBool(const std::string& name, bool value) {
    if (Parameter* p = FindParameter(name)) {
        // Booleans are stored as 1 or 0, so ConditionHolds can compare both kinds as floats.
        p->value = value ? 1.0f : 0.0f;
        return;
    }
    parameters_.push_back({name, AnimatorParameterType::Bool, value ? 1.0f : 0.0f});
}

// A value set at run time comes first, then the controller's declared default, then 0.
float Animator::GetFloat(std::string_view name) const {
    if (const Parameter* p = FindParameter(name)) {
        return p->value;
    }
    for (const AnimatorParameter& d : activeController().parameters) {
        if (d.name == name) {
            return d.type == AnimatorParameterType::Bool ? (d.defaultBool ? 1.0f : 0.0f)
                                                         : d.defaultFloat;
        }
    }
    return 0;
}

bool Animator::GetBool(std::string_view name) const {
    if (const Parameter* p = FindParameter(name)) {
        // Any nonzero float reads as true, so does 0.2.
        return p->value != 0;
    }
    for (const AnimatorParameter& d : activeController().parameters) {
        if (d.name == name) {
            return d.type == AnimatorParameterType::Bool ? d.defaultBool : d.defaultFloat != 0;
        }
    }
    return false;
}

// ---- states -------------------------------------------------------------------------------------

const AnimatorState* Animator::CurrentState() const {
    if (!entered_ || stateName_.empty()) {
        return nullptr;
    }
    return entered_->FindState(stateName_);
}

bool Animator::HasState(std::string_view stateName) const {
    return activeController().FindState(stateName) != nullptr;
}

// Counts passes and does not wrap: 5 seconds into a looping 2-second clip gives 2.5. A clip
// without length reads as 1, meaning finished.
float Animator::normalizedTime() const {
    const AnimatorState* state = CurrentState();
    if (!state) {
        return 0;
    }
    const float d = state->clip.Duration();
    return d > 0 ? totalTime_ / d : 1.0f;
}

// The start is given in passes. With a 2-second clip, 1.25 makes totalTime_ 2.5, while stateTime_
// becomes 0.5 if the state loops and stays at 2 if not.
void Animator::EnterState(const AnimatorState* state, float normalizedTime) {
    stateName_ = state->name;
    const float d = state->clip.Duration();
    totalTime_ = std::max(0.0f, normalizedTime) * d;
    stateTime_ = totalTime_;
    if (d > 0 && stateTime_ > d) {
        stateTime_ = state->loop ? std::fmod(stateTime_, d) : d;
    }
    // Tells the next Advance to include events exactly at the starting time, which its half-open
    // window would otherwise skip.
    freshState_ = true;
    // Lets a FireEvents or Advance still running for the previous state notice the change and
    // stop.
    ++stateSerial_;
    // Bindings go by track index, so those of the previous clip must not carry over.
    bindings_.assign(state->clip.tracks.size(), Binding{});
    ApplyPose(*state);
}

void Animator::Play(std::string_view stateName) {
    SyncController();
    // Asking for the state already playing leaves it running, so this can be called every frame.
    // PlayAt restarts it.
    if (stateName == stateName_ && CurrentState()) {
        return;
    }
    PlayAt(stateName, 0);
}

void Animator::PlayAt(std::string_view stateName, float normalizedTime) {
    SyncController();
    const AnimatorState* state = entered_ ? entered_->FindState(stateName) : nullptr;
    if (!state) {
        Log::Error("Animator on " + gameObject().name() + " has no state \"" +
                   std::string(stateName) + "\"");
        // The current state goes on playing after a failed request.
        return;
    }
    EnterState(state, normalizedTime);
}

// ---- playback -----------------------------------------------------------------------------------

bool Animator::ConditionHolds(const AnimatorCondition& c) const {
    const float v = GetFloat(c.parameter);
    switch (c.mode) {
        case ConditionMode::Greater:
            return v > c.threshold;
        case ConditionMode::Less:
            return v < c.threshold;
        case ConditionMode::GreaterOrEqual:
            return v >= c.threshold;
        case ConditionMode::LessOrEqual:
            return v <= c.threshold;
        // Exact float comparison: suited to whole numbers and booleans, not to computed fractions.
        case ConditionMode::Equals:
            return v == c.threshold;
        case ConditionMode::NotEqual:
            return v != c.threshold;
        case ConditionMode::IsTrue:
            return v != 0;
        case ConditionMode::IsFalse:
            return v == 0;
    }
    return false;
}

// Tries the any-state transitions first, then the state's own, each in content order, and returns
// the first that is ready. Both times are in passes, taken before and after this advance.
const AnimatorTransition* Animator::FindTransition(const AnimatorState& state, float prevNormalized,
                                                   float nowNormalized) const {
    auto ready = [&](const AnimatorTransition& t) {
        if (t.exitTime) {
            const float e = *t.exitTime;
            if (state.loop) {
                // Crossed e, or e plus a whole number of passes, during this advance.
                const float k = std::floor(nowNormalized - e);
                // With e = 0.75, going from 1.5 to 1.8 gives k = floor(1.05) = 1, above 0.75, so
                // 1.75 was crossed. Going on from 1.8 to 2.1 gives k = 1 again, not above 1.05.
                // The test k >= 0 rules out passes before the first when e exceeds 1.
                if (!(k >= 0 && k > prevNormalized - e)) {
                    return false;
                }
            } else if (nowNormalized < e) {
                // Without looping, the transition stays ready after e and can wait for its
                // conditions. A looping state tests them only on the advance that crosses e.
                return false;
            }
        }
        // An empty condition list counts as met.
        return std::all_of(t.conditions.begin(), t.conditions.end(),
                           [&](const AnimatorCondition& c) { return ConditionHolds(c); });
    };
    for (const AnimatorTransition& t : entered_->anyStateTransitions) {
        // Without the name test, a condition that stays true would restart the target state on
        // every advance.
        if (t.to != state.name && ready(t)) {
            return &t;
        }
    }
    for (const AnimatorTransition& t : state.transitions) {
        if (ready(t)) {
            return &t;
        }
    }
    return nullptr;
}

void Animator::FireEvents(const AnimatorState& state, float from, float to, bool includeFrom) {
    const uint64_t serial = stateSerial_;
    for (size_t i = 0; i < state.clip.events.size(); ++i) {
        const AnimationEvent& e = state.clip.events[i];
        if (!(includeFrom ? e.time >= from : e.time > from) || e.time > to) {
            continue;
        }
        std::string_view typeName;
        std::string_view opName = e.operation;
        // Splits at the last dot, so the type part may contain dots itself; without a dot any
        // component may supply the operation.
        if (const size_t dot = opName.rfind('.'); dot != std::string_view::npos) {
            typeName = opName.substr(0, dot);
            opName = opName.substr(dot + 1);
        }
        const TypeInfo* wantedType = typeName.empty() ? nullptr : TypeRegistry::Find(typeName);
        Component* target = nullptr;
        const OperationInfo* op = nullptr;
        for (const auto& c : gameObject().components()) {
            if (!c->alive() || (wantedType && !c->type().IsA(*wantedType))) {
                continue;
            }
            // The first living component with the operation gets the call, and later ones are not
            // tried.
            if ((op = c->type().FindOperation(opName))) {
                target = c.get();
                break;
            }
        }
        std::string error;
        // Tested before op: with an unknown type the search ran unfiltered and may have found
        // another component's operation, which must not be called.
        if (!typeName.empty() && !wantedType) {
            error = "unknown type " + std::string(typeName);
        } else if (!op) {
            error = "no component here has the operation";
        } else {
            std::vector<Json> args;
            args.reserve(e.arguments.size());
            for (const std::string& a : e.arguments) {
                // Text that is not valid JSON is passed as a string: 5 becomes a number, true a
                // boolean, and Hit stays text.
                Json parsed = Json::parse(a, nullptr, false);
                args.push_back(parsed.is_discarded() ? Json(a) : std::move(parsed));
            }
            EventArgumentContext ctx;
            Json result;
            if (!op->invoke(*target, args, ctx, result, error)) {
                if (error.empty()) {
                    error = ctx.error;
                }
            } else if (!ctx.error.empty()) {
                // The call itself can succeed although a deferred fixup failed.
                error = ctx.error;
            }
        }
        if (!error.empty()) {
            // Broken content would otherwise repeat the same line on every pass.
            const std::string key = state.name + "/" + e.operation;
            if (std::find(reportedEvents_.begin(), reportedEvents_.end(), key) ==
                reportedEvents_.end()) {
                reportedEvents_.push_back(key);
                Log::Error("Animation event " + e.operation + " on " + gameObject().name() +
                           " failed: " + error);
            }
        }
        // The operation may have switched the state or removed the object.
        if (!alive() || serial != stateSerial_ || !isActiveAndEnabled()) {
            return;
        }
    }
}

void Animator::ApplyPose(const AnimatorState& state) {
    const auto& tracks = state.clip.tracks;
    // Keeps the index below valid if the clip's track count changed after the state was entered.
    if (bindings_.size() != tracks.size()) {
        bindings_.assign(tracks.size(), Binding{});
    }
    for (size_t i = 0; i < tracks.size(); ++i) {
        const AnimationTrack& track = tracks[i];
        // SampleKeys would return zero here and overwrite the property; an empty track leaves it
        // alone.
        if (track.keys.empty()) {
            continue;
        }
        Binding& binding = bindings_[i];
        Transform* target = binding.target.get();
        if (!target) {
            // Missing children are looked for again: a skin may be swapped in later.
            target = track.path.empty() ? &transform() : transform().Find(track.path);
            binding.target = Ref<Transform>(target);
            if (!target) {
                continue;
            }
        }
        const Vector3 v = SampleKeys(track.keys, stateTime_);
        switch (track.property) {
            case AnimatedProperty::LocalPosition:
                target->setLocalPosition(v);
                break;
            case AnimatedProperty::LocalEulerAngles:
                target->setLocalEulerAngles(v);
                break;
            case AnimatedProperty::LocalScale:
                target->setLocalScale(v);
                break;
            case AnimatedProperty::Active: {
                // Keys are interpolated, so going from 0 to 1 over one second switches the object
                // on at 0.5.
                const bool on = v.x >= 0.5f;
                if (target->gameObject().activeSelf() != on) {
                    target->gameObject().SetActive(on);
                }
                break;
            }
        }
    }
}

void Animator::Advance(float deltaSeconds) {
    SyncController();
    const AnimatorState* state = CurrentState();
    if (!state) {
        return;
    }
    const uint64_t serial = stateSerial_;
    // Both speeds multiply; a negative product is clamped to 0, which holds the clip still.
    // Transitions are still tested and the pose applied in that case.
    const float d = std::max(0.0f, deltaSeconds * speed * state->speed);
    const float duration = state->clip.Duration();
    const float prevTotal = totalTime_;
    if (d > 0) {
        totalTime_ += d;
        if (duration <= 0) {
            // Only events at time 0 can fire, and only on the first advance, since (0, 0] is
            // empty.
            FireEvents(*state, 0, 0, freshState_);
        } else if (!state->loop) {
            // At the end of the clip from equals to, so the window is empty and the last events do
            // not repeat.
            const float to = std::min(stateTime_ + d, duration);
            FireEvents(*state, stateTime_, to, freshState_);
            stateTime_ = to;
        } else {
            // Splits the step at the clip's end. With length 1, position 0.9 and a step of 0.3, it
            // fires (0.9, 1], then [0, 0.2], and ends at 0.2.
            float from = stateTime_;
            float remaining = d;
            bool includeFrom = freshState_;
            // A tiny clip under a huge step fires each event a few times at most.
            for (int pass = 0; pass < 8 && remaining > 0; ++pass) {
                if (from + remaining < duration) {
                    FireEvents(*state, from, from + remaining, includeFrom);
                    from += remaining;
                    remaining = 0;
                    break;
                }
                FireEvents(*state, from, duration, includeFrom);
                // Checked between passes so that no further events of a state already left are
                // fired.
                if (!alive() || serial != stateSerial_ || !isActiveAndEnabled()) {
                    return;
                }
                remaining -= duration - from;
                from = 0;
                includeFrom = true;
            }
            // Time left after eight passes moves the position without firing events: length 0.1
            // and a step of 1.05 from 0 leave 0.25, which wraps to 0.05.
            stateTime_ = remaining > 0 ? std::fmod(from + remaining, duration) : from;
        }
        if (!alive() || serial != stateSerial_ || !isActiveAndEnabled()) {
            return;
        }
        // Cleared only when time has moved, so a pause right after entering does not lose the
        // events at 0.
        freshState_ = false;
    }
    const float prevNorm = duration > 0 ? prevTotal / duration : 1.0f;
    const float nowNorm = duration > 0 ? totalTime_ / duration : 1.0f;
    if (const AnimatorTransition* t = FindTransition(*state, prevNorm, nowNorm)) {
        // An unknown target is ignored and the current state goes on.
        if (const AnimatorState* next = entered_->FindState(t->to)) {
            EnterState(next, 0);
            return;
        }
    }
    ApplyPose(*state);
}

// ---- lifecycle ----------------------------------------------------------------------------------

void Animator::Awake() {
    SyncController();
}

void Animator::OnEnable() {
    // OnDisable may have cleared the state, so the controller is entered again here.
    animation::Enlist(animation::EnabledAnimators(), this);
    SyncController();
}

void Animator::OnDisable() {
    animation::Delist(animation::EnabledAnimators(), this);
    if (!keepStateOnDisable) {
        ResetToDefaults();
    }
}

void Animator::OnDestroy() {
    // The list holds raw pointers, so the entry must be nulled before the object is gone; doing it
    // again after OnDisable is harmless.
    animation::Delist(animation::EnabledAnimators(), this);
}

}  // namespace vm
