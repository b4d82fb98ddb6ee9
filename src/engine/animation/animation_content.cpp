// The content side of animation: keyframes, clips, conditions, controllers and their tables.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/animation.h"

namespace vm {

// ---- keyframes ------------------------------------------------------------------------------

Json FieldTraits<Keyframe>::Save(const Keyframe& k) {
    // A key loaded from the short form is saved in the long one: [0.5, 1] is held as (1, 0, 0) and
    // written as [0.5, 1, 0, 0], which Load reads back to the same key.
    return Json::array({k.time, k.value.x, k.value.y, k.value.z});
}

bool FieldTraits<Keyframe>::Load(Keyframe& out, const Json& j, LoadContext&, std::string& err) {
    // Booleans count as 1 and 0, so an on/off track can be written as [0.5, true].
    auto number = [](const Json& v) { return v.is_number() || v.is_boolean(); };
    auto value = [](const Json& v) {
        return v.is_boolean() ? (v.get<bool>() ? 1.0f : 0.0f) : v.get<float>();
    };
    if (j.is_array()) {
        // Two elements are a time and one value, four are a time and a vector; three fit neither
        // shape and are refused. The check comes before the writes, so a bad array leaves out
        // untouched.
        if ((j.size() != 2 && j.size() != 4) || !std::all_of(j.begin(), j.end(), number)) {
            return detail::TypeError(err, "a key [time, x, y, z] or [time, value]", j);
        }
        out.time = value(j[0]);
        out.value = j.size() == 2 ? Vector3(value(j[1]), 0, 0)
                                  : Vector3(value(j[1]), value(j[2]), value(j[3]));
        return true;
    }
    if (j.is_object() && j.contains("time") && j["time"].is_number() && j.contains("value")) {
        out.time = j["time"].get<float>();
        const Json& v = j["value"];
        // A bare value goes into x with y and z zero, exactly as in the two-element array.
        if (number(v)) {
            out.value = Vector3(value(v), 0, 0);
            return true;
        }
        if (v.is_array() && v.size() == 3 && std::all_of(v.begin(), v.end(), number)) {
            out.value = Vector3(value(v[0]), value(v[1]), value(v[2]));
            return true;
        }
    }
    return detail::TypeError(err, "a key [time, x, y, z] or {\"time\": t, \"value\": v}", j);
}

// Interpolates linearly between keys and holds the first and last values outside them. The keys
// must be in ascending time order, because both the end checks and the binary search rely on it.
// With value 0 at time 0 and 10 at time 2, t = 0.5 gives f = 0.25 and a result of 2.5.
Vector3 SampleKeys(const std::vector<Keyframe>& keys, float t) {
    if (keys.empty()) {
        return Vector3(0, 0, 0);
    }
    if (t <= keys.front().time) {
        return keys.front().value;
    }
    // Together with the check above this leaves t strictly between the first and last key, so the
    // search can return neither begin nor end and both next and next - 1 exist.
    if (t >= keys.back().time) {
        return keys.back().value;
    }
    // Key lists are short; the first key after t bounds the segment.
    auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                 [](float time, const Keyframe& k) { return time < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    const float span = b.time - a.time;
    // In ordered keys a.time <= t < b.time, so the division is by a positive span. Two keys at the
    // same time make a step: at that exact time the search passes both, and the later one becomes
    // a.
    const float f = span > 0 ? (t - a.time) / span : 1.0f;
    return a.value + (b.value - a.value) * f;
}

// ---- clips ----------------------------------------------------------------------------------

float AnimationClip::Duration() const {
    // A positive length wins even when keys or events lie beyond it; zero or less means the length
    // is worked out from the content.
    if (length > 0) {
        return length;
    }
    float end = 0;
    for (const AnimationTrack& track : tracks) {
        if (!track.keys.empty()) {
            end = std::max(end, track.keys.back().time);
        }
    }
    // Events are each compared, so unlike keys they need no order here. A clip with events and no
    // keys still gets a length this way.
    for (const AnimationEvent& e : events) {
        end = std::max(end, e.time);
    }
    return end;
}

float UIClip::Duration() const {
    if (length > 0) {
        return length;
    }
    float end = 0;
    // Pointers let one loop read the four key lists without copying them.
    for (const auto* keys : {&position, &scale, &rotation, &alpha}) {
        if (!keys->empty()) {
            end = std::max(end, keys->back().time);
        }
    }
    return end;
}

// ---- conditions -----------------------------------------------------------------------------

namespace {

// The result is a view into the caller's text and must not outlive it. Only spaces and tabs go; a
// line break stays and makes a name invalid.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

bool IsName(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        // The cast matters: std::isalnum is undefined for a negative char, which non-ASCII text
        // can produce.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == ':';
    });
}

}  // namespace

// Looks for a comparison first and, when no operator occurs in the text, reads it as "Name" or
// "!Name". On failure error is filled and out may already hold the parameter name, so out is
// meaningful only after true.
bool AnimatorCondition::Parse(std::string_view text, AnimatorCondition& out, std::string& error) {
    const std::string_view s = Trim(text);
    struct Op {
        const char* symbol;
        ConditionMode mode;
    };
    // Two-character operators first so that ">=" is not read as ">".
    static const Op ops[] = {
        {">=", ConditionMode::GreaterOrEqual}, {"<=", ConditionMode::LessOrEqual},
        {"==", ConditionMode::Equals},         {"!=", ConditionMode::NotEqual},
        {">", ConditionMode::Greater},         {"<", ConditionMode::Less}};
    for (const Op& op : ops) {
        // The order of the table decides which operator is taken, not the position in the text.
        // "!Name" contains none of the six and falls through to the short form below.
        const size_t at = s.find(op.symbol);
        if (at == std::string_view::npos) {
            continue;
        }
        const std::string_view name = Trim(s.substr(0, at));
        const std::string_view rhs = Trim(s.substr(at + std::char_traits<char>::length(op.symbol)));
        if (!IsName(name)) {
            error = "condition \"" + std::string(text) + "\" has no parameter name";
            return false;
        }
        out.parameter = std::string(name);
        if (rhs == "true" || rhs == "false") {
            const bool wanted = rhs == "true";
            // Booleans have no order, so only == and != are accepted with them.
            if (op.mode != ConditionMode::Equals && op.mode != ConditionMode::NotEqual) {
                error = "condition \"" + std::string(text) + "\" compares a bool with " + op.symbol;
                return false;
            }
            // Folds the four spellings into two modes. For "A != false" the mode is not Equals and
            // wanted is false; the two match, so the result is IsTrue. "A == false" gives IsFalse.
            const bool isTrue = (op.mode == ConditionMode::Equals) == wanted;
            out.mode = isTrue ? ConditionMode::IsTrue : ConditionMode::IsFalse;
            out.threshold = 0;
            return true;
        }
        // strtof needs a terminated string, which a view into the middle of the text does not
        // provide.
        const std::string number(rhs);
        char* end = nullptr;
        const float value = std::strtof(number.c_str(), &end);
        // Requiring end to reach the last character refuses "0.5x". Empty text needs its own test
        // because strtof then stops at the start, which is also the end. The finite check refuses
        // "inf", "nan" and numbers too large for a float.
        if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(value)) {
            error = "condition \"" + std::string(text) + "\" needs a number or true/false after " +
                    op.symbol;
            return false;
        }
        out.mode = op.mode;
        out.threshold = value;
        return true;
    }
    const bool negated = !s.empty() && s.front() == '!';
    const std::string_view name = Trim(negated ? s.substr(1) : s);
    // Also catches empty text and a lone "!", which both leave an empty name.
    if (!IsName(name)) {
        error = "condition \"" + std::string(text) +
                "\" is not \"Name\", \"!Name\" or \"Name OP value\"";
        return false;
    }
    out.parameter = std::string(name);
    out.mode = negated ? ConditionMode::IsFalse : ConditionMode::IsTrue;
    out.threshold = 0;
    return true;
}

// Writes text that Parse reads back. The boolean modes use the short form, so "A == true" returns
// as "A".
std::string AnimatorCondition::ToString() const {
    auto number = [](float v) {
        Json j = v;
        return j.dump();
    };
    switch (mode) {
        case ConditionMode::Greater:
            return parameter + " > " + number(threshold);
        case ConditionMode::Less:
            return parameter + " < " + number(threshold);
        case ConditionMode::GreaterOrEqual:
            return parameter + " >= " + number(threshold);
        case ConditionMode::LessOrEqual:
            return parameter + " <= " + number(threshold);
        case ConditionMode::Equals:
            return parameter + " == " + number(threshold);
        case ConditionMode::NotEqual:
            return parameter + " != " + number(threshold);
        case ConditionMode::IsTrue:
            return parameter;
        case ConditionMode::IsFalse:
            return "!" + parameter;
    }
    return parameter;
}

bool FieldTraits<AnimatorCondition>::Load(AnimatorCondition& out, const Json& j, LoadContext&,
                                          std::string& err) {
    if (!j.is_string()) {
        return detail::TypeError(err, "a condition such as \"Speed > 0.1\" or \"!NeedFall\"", j);
    }
    return AnimatorCondition::Parse(j.get<std::string>(), out, err);
}

// ---- controllers ----------------------------------------------------------------------------

const AnimatorState* AnimatorControllerData::FindState(std::string_view name) const {
    // With duplicate names the first one wins. The pointer refers into states and is stale once
    // that vector changes.
    for (const AnimatorState& s : states) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

VM_REFLECT_RECORD(AnimationTrack) {
    b.Field("path", &Self::path);
    b.Field("property", &Self::property);
    b.Field("keys", &Self::keys);
}

VM_REFLECT_RECORD(AnimationEvent) {
    b.Field("time", &Self::time);
    b.Field("operation", &Self::operation);
    b.Field("arguments", &Self::arguments);
}

VM_REFLECT_RECORD(AnimationClip) {
    b.Field("name", &Self::name);
    b.Field("length", &Self::length);
    b.Field("tracks", &Self::tracks);
    b.Field("events", &Self::events);
}

VM_REFLECT_RECORD(AnimatorParameter) {
    b.Field("name", &Self::name);
    b.Field("type", &Self::type);
    b.Field("defaultFloat", &Self::defaultFloat);
    b.Field("defaultBool", &Self::defaultBool);
}

VM_REFLECT_RECORD(AnimatorTransition) {
    b.Field("to", &Self::to);
    b.Field("conditions", &Self::conditions);
    // Optional, and counted in passes of the clip rather than seconds: 0.5 is half-way through.
    // Without it the conditions alone decide.
    b.Field("exitTime", &Self::exitTime);
}

VM_REFLECT_RECORD(AnimatorState) {
    b.Field("name", &Self::name);
    b.Field("clip", &Self::clip);
    b.Field("loop", &Self::loop);
    b.Field("speed", &Self::speed);
    b.Field("transitions", &Self::transitions);
}

VM_REFLECT_RECORD(AnimatorControllerData) {
    b.Field("defaultState", &Self::defaultState);
    b.Field("parameters", &Self::parameters);
    b.Field("states", &Self::states);
    b.Field("anyStateTransitions", &Self::anyStateTransitions);
}

VM_REFLECT_RECORD(UIClip) {
    b.Field("name", &Self::name);
    b.Field("length", &Self::length);
    b.Field("loop", &Self::loop);
    b.Field("position", &Self::position);
    b.Field("scale", &Self::scale);
    b.Field("rotation", &Self::rotation);
    b.Field("alpha", &Self::alpha);
}

VM_REFLECT(AnimatorController) {
    // These members belong to AnimatorControllerData, so a shared controller exposes the same
    // names as the inline record above; a field added to one list is needed in the other as well.
    b.Field("defaultState", &AnimatorControllerData::defaultState);
    b.Field("parameters", &AnimatorControllerData::parameters);
    b.Field("states", &AnimatorControllerData::states);
    b.Field("anyStateTransitions", &AnimatorControllerData::anyStateTransitions);
}

}  // namespace vm
