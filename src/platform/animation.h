#pragma once
// Character animation and interface clips.
//
// An Animator plays the states of a controller: each state is a clip of keyframe tracks on the
// animated object's children (by relative path), with a loop flag and a speed; transitions
// between states are driven by float and bool parameters and by exit times. Controllers are
// content, written inline on the Animator ("controller") or shared as an AnimatorController
// component on a template that animators reference ("runtimeAnimatorController").
//
// A UIClipPlayer plays named interface clips (position, scale, rotation and alpha) on real time,
// so they run while the game is paused.
//
// Both are advanced by the AnimationSystem, which the application adds to the scene; Play()
// poses at once without it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas_group.h"
#include "platform/scene.h"

namespace vm {

// ---- content records ------------------------------------------------------------------------

// Written as [time, x, y, z] (or [time, value] for single-value tracks) or as
// {"time": t, "value": [x, y, z]}.
struct Keyframe {
    float time = 0;
    Vector3 value{0, 0, 0};
};

template <>
struct FieldTraits<Keyframe> {
    static Json Save(const Keyframe& k);
    static bool Load(Keyframe& out, const Json& j, LoadContext& ctx, std::string& err);
    static void Remap(Keyframe&, const RemapTable&) {}
};

enum class AnimatedProperty { LocalPosition, LocalEulerAngles, LocalScale, Active };
VM_ENUM(AnimatedProperty, LocalPosition, LocalEulerAngles, LocalScale, Active)

// Values between keys are linear (Euler angles per component, so a key pair 0 -> 360 spins);
// the active flag steps: on from a key whose value is 0.5 or more.
struct AnimationTrack {
    VM_RECORD(AnimationTrack)
    std::string path;  // below the animated object, "" for the object itself
    AnimatedProperty property = AnimatedProperty::LocalPosition;
    std::vector<Keyframe> keys;  // in time order
};

// Calls a registered operation on a component of the animated object when playback passes
// `time` (once per pass). `operation` is "Type.Operation", or a bare "Operation" for the first
// component that has it. Each argument is read as JSON when it parses ("3", "true"), otherwise
// as a string.
struct AnimationEvent {
    VM_RECORD(AnimationEvent)
    float time = 0;
    std::string operation;
    std::vector<std::string> arguments;
};

struct AnimationClip {
    VM_RECORD(AnimationClip)
    std::string name;
    float length = 0;  // 0: the time of the last key of any track
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;

    float Duration() const;
};

enum class AnimatorParameterType { Float, Bool };
VM_ENUM(AnimatorParameterType, Float, Bool)

struct AnimatorParameter {
    VM_RECORD(AnimatorParameter)
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    bool defaultBool = false;
};

enum class ConditionMode {
    Greater,
    Less,
    GreaterOrEqual,
    LessOrEqual,
    Equals,
    NotEqual,
    IsTrue,
    IsFalse
};
VM_ENUM(ConditionMode, Greater, Less, GreaterOrEqual, LessOrEqual, Equals, NotEqual, IsTrue,
        IsFalse)

// Written as a string: "Speed > 0.1", "Speed <= 0", "Speed == 2", "NeedFall" (bool is true),
// "!NeedFall" (bool is false), "NeedFall == false".
struct AnimatorCondition {
    std::string parameter;
    ConditionMode mode = ConditionMode::IsTrue;
    float threshold = 0;

    // Parses the written form; false with `error` set on anything it does not understand.
    static bool Parse(std::string_view text, AnimatorCondition& out, std::string& error);
    std::string ToString() const;
};

template <>
struct FieldTraits<AnimatorCondition> {
    static Json Save(const AnimatorCondition& c) { return c.ToString(); }
    static bool Load(AnimatorCondition& out, const Json& j, LoadContext& ctx, std::string& err);
    static void Remap(AnimatorCondition&, const RemapTable&) {}
};

// Taken when every condition holds and, with an exit time, once the state's normalized time
// (0 at its start, 1 at the clip's end) reaches it.
struct AnimatorTransition {
    VM_RECORD(AnimatorTransition)
    std::string to;
    std::vector<AnimatorCondition> conditions;
    std::optional<float> exitTime;
};

struct AnimatorState {
    VM_RECORD(AnimatorState)
    std::string name;
    AnimationClip clip;
    bool loop = true;
    float speed = 1;
    std::vector<AnimatorTransition> transitions;
};

struct AnimatorControllerData {
    VM_RECORD(AnimatorControllerData)
    std::string defaultState;  // empty: the first state
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    // Checked from every state (a transition to the current state is never taken).
    std::vector<AnimatorTransition> anyStateTransitions;

    const AnimatorState* FindState(std::string_view name) const;
};

// A controller shared by several animators: placed on a template, referenced by path.
class AnimatorController final : public Component, public AnimatorControllerData {
    VM_COMPONENT(AnimatorController, Component)
};

// ---- the animator ---------------------------------------------------------------------------

enum class AnimatorUpdateMode { Normal, UnscaledTime };
VM_ENUM(AnimatorUpdateMode, Normal, UnscaledTime)

class Animator final : public Behaviour {
    VM_COMPONENT(Animator, Behaviour)
  public:
    // Playback speed of the whole animator (multiplies each state's speed); 0 freezes it.
    float speed = 1;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    // Without it, deactivating the object resets the state and the parameters to the defaults.
    bool keepStateOnDisable = false;
    // The inline controller, used while no shared one is set.
    AnimatorControllerData controller;

    // The shared controller; setting one (or none) restarts in its default state with its
    // parameter defaults.
    AnimatorController* runtimeAnimatorController() const { return shared_.get(); }
    void setRuntimeAnimatorController(AnimatorController* shared);
    // What plays: the shared controller, else the inline one.
    const AnimatorControllerData& activeController() const;

    // Switches to the state at once and poses the children. Playing the current state again
    // keeps its time; the second form restarts at a normalized time.
    void Play(std::string_view stateName);
    void Play(const std::string& stateName) { Play(std::string_view(stateName)); }
    void Play(const char* stateName) { Play(std::string_view(stateName)); }
    void PlayAt(std::string_view stateName, float normalizedTime);
    bool HasState(std::string_view stateName) const;

    void SetFloat(const std::string& name, float value);
    void SetBool(const std::string& name, bool value);
    // 0 and false for parameters that were never declared or set.
    float GetFloat(std::string_view name) const;
    bool GetBool(std::string_view name) const;

    // Empty until the first state was entered.
    const std::string& currentStateName() const { return stateName_; }
    bool IsInState(std::string_view name) const { return stateName_ == name; }
    // Seconds into the current state's clip (wrapped for loops) and the same as 0..1.
    float stateTime() const { return stateTime_; }
    float normalizedTime() const;

    // Advances by `deltaSeconds` of the animator's clock (before speeds), fires events, takes
    // transitions, poses. The AnimationSystem calls it every frame.
    void Advance(float deltaSeconds);

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    struct Parameter {
        std::string name;
        AnimatorParameterType type;
        float value;
    };
    struct Binding {
        Ref<Transform> target;
        bool resolved = false;
    };

    void SyncController();
    void ResetToDefaults();
    void EnterState(const AnimatorState* state, float normalizedTime);
    const AnimatorState* CurrentState() const;
    const AnimatorTransition* FindTransition(const AnimatorState& state, float prevNormalized,
                                             float nowNormalized) const;
    bool ConditionHolds(const AnimatorCondition& c) const;
    void FireEvents(const AnimatorState& state, float from, float to, bool includeFrom);
    void ApplyPose(const AnimatorState& state);
    Parameter* FindParameter(std::string_view name);
    const Parameter* FindParameter(std::string_view name) const;

    Ref<AnimatorController> shared_;
    const AnimatorControllerData* entered_ = nullptr;  // the controller the state belongs to
    std::string stateName_;
    float stateTime_ = 0;      // seconds into the clip, wrapped for loops
    float totalTime_ = 0;      // seconds since the state was entered (for exit times)
    bool freshState_ = false;  // no advance since entering: events at the very start still due
    uint64_t stateSerial_ = 0;
    std::vector<Parameter> parameters_;
    std::vector<Binding> bindings_;
    std::vector<std::string> reportedEvents_;  // failed events, logged once each
};

// ---- interface clips ------------------------------------------------------------------------

// Position keys are offsets from the object's rest position, scale keys multiply its rest scale,
// rotation keys (Euler degrees) add to its rest rotation; the rest pose is taken when the player
// first plays. Alpha keys (in value.x, or [time, alpha]) go to the object's CanvasGroup, added
// if missing. A track without keys leaves its property alone.
struct UIClip {
    VM_RECORD(UIClip)
    std::string name;
    float length = 0;  // 0: the time of the last key
    bool loop = false;
    std::vector<Keyframe> position;
    std::vector<Keyframe> scale;
    std::vector<Keyframe> rotation;
    std::vector<Keyframe> alpha;

    float Duration() const;
};

class UIClipPlayer final : public Behaviour {
    VM_COMPONENT(UIClipPlayer, Behaviour)
  public:
    std::vector<UIClip> clips;
    // A clip to play whenever the object becomes active; empty for none.
    std::string playOnEnable;

    // Starts the clip from its beginning and poses at once; false for an unknown name.
    bool Play(const std::string& clipName);
    // Stops where it is (the pose stays).
    void Stop();
    bool isPlaying() const { return playing_; }
    bool IsPlaying(std::string_view clipName) const { return playing_ && current_ == clipName; }
    const std::string& currentClip() const { return current_; }
    float time() const { return time_; }

    // Advances on real seconds; the AnimationSystem calls it with the unscaled frame time.
    void Advance(float unscaledSeconds);

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    const UIClip* FindClip(std::string_view name) const;
    void ApplyPose(const UIClip& clip, float t);

    std::string current_;
    float time_ = 0;
    bool playing_ = false;
    bool haveRest_ = false;
    Vector3 restPosition_{0, 0, 0};
    Vector3 restScale_{1, 1, 1};
    Quaternion restRotation_{1, 0, 0, 0};
};

// ---- the system -----------------------------------------------------------------------------

// Advances every enabled Animator (on scaled or unscaled time, as each asks) and every
// UIClipPlayer (on unscaled time) after the behaviours' every-frame hooks.
class AnimationSystem final : public EngineSystem {
  public:
    void OnLateUpdate() override;
};

// Samples a key list at `t` with linear interpolation, clamped at both ends; zero when empty.
Vector3 SampleKeys(const std::vector<Keyframe>& keys, float t);

}  // namespace vm
