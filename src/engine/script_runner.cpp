#include "engine/script_runner.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <ostream>
#include <set>
#include <variant>
#include <vector>

#include "engine/content_loader.h"
#include "engine/member_access.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/number_text.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/storage.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace vm {

namespace {

constexpr double kTimeSlack = 1e-4;  // well below a frame: float time steps never miss a wait

struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into words and "quoted strings"; a # outside quotes ends the line.
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Token t;
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i++];
                if (d == '\\' && i < line.size()) {
                    const char e = line[i++];
                    t.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else if (d == '"') {
                    closed = true;
                    break;
                } else {
                    t.text += d;
                }
            }
            if (!closed) {
                error = "a string is not closed";
                return false;
            }
            out.push_back(std::move(t));
        } else {
            Token t;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '"') {
                t.text += line[i++];
            }
            out.push_back(std::move(t));
        }
    }
    return true;
}

bool ParseNumber(const std::string& s, double& out) {
    const char* begin = s.data();
    if (!s.empty() && s[0] == '+') {
        ++begin;
    }
    const char* end = s.data() + s.size();
    auto [ptr, ec] = NumberText::FromChars(begin, end, out);
    return ec == std::errc() && ptr == end && begin != end && std::isfinite(out);
}

bool IsIdentifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) {
        return false;
    }
    for (char c : s) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
            return false;
        }
    }
    return true;
}

// A script value as JSON: numbers, strings, booleans, null; a bare word is an enumerator name.
bool ParseValue(const Token& t, Json& out, std::string& error) {
    if (t.quoted) {
        out = t.text;
        return true;
    }
    if (t.text == "true" || t.text == "false") {
        out = t.text == "true";
        return true;
    }
    if (t.text == "null") {
        out = nullptr;
        return true;
    }
    double d = 0;
    if (ParseNumber(t.text, d)) {
        if (t.text.find_first_of(".eE") == std::string::npos && std::abs(d) < 9e15) {
            out = static_cast<int64_t>(d);
        } else {
            out = d;
        }
        return true;
    }
    if (IsIdentifier(t.text)) {
        out = t.text;
        return true;
    }
    error = "not a value: " + t.text;
    return false;
}

// ---- references ------------------------------------------------------------------------------

struct RefSpec {
    enum Kind { Instance, Object, ObjectComponent } kind = Instance;
    std::string text;
    const TypeInfo* type = nullptr;
    std::optional<size_t> instanceIndex;  // Type[i]: the i-th active instance
    std::string objectPath;
    MemberPath members;
};

bool ParseMembers(std::string_view s, MemberPath& out, std::string& error) {
    // s is ".a.b[2].c" or "a.b" (the leading dot optional).
    size_t i = 0;
    if (!s.empty() && s[0] == '.') {
        ++i;
    }
    while (i < s.size()) {
        if (s[i] == '[') {
            const size_t close = s.find(']', i);
            if (close == std::string_view::npos) {
                error = "a [ is not closed";
                return false;
            }
            const std::string_view digits = s.substr(i + 1, close - i - 1);
            size_t index = 0;
            auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
            if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) {
                error = "a list index is a whole number: [" + std::string(digits) + "]";
                return false;
            }
            out.push_back({"", index});
            i = close + 1;
            if (i < s.size() && s[i] == '.') {
                ++i;
                if (i == s.size()) {
                    error = "a member name is missing at the end";
                    return false;
                }
            }
            continue;
        }
        size_t end = i;
        while (end < s.size() && s[end] != '.' && s[end] != '[') {
            ++end;
        }
        if (end == i) {
            error = "a member name is missing";
            return false;
        }
        out.push_back({std::string(s.substr(i, end - i)), 0});
        i = end;
        if (i < s.size() && s[i] == '.') {
            ++i;
            if (i == s.size()) {
                error = "a member name is missing at the end";
                return false;
            }
        }
    }
    return true;
}

bool ParseRef(const Token& t, RefSpec& ref, std::string& error) {
    ref.text = t.text;
    const std::string& s = t.text;
    if (s.empty()) {
        error = "a reference is missing";
        return false;
    }
    std::string rest;
    // "/scene/path" or "#Template/path" (a template is written in quotes: # starts a comment).
    if (s[0] == '/' || s[0] == '#') {
        const size_t lastSlash = s.rfind('/');
        const size_t split = s.find_first_of(".:", lastSlash == std::string::npos ? 0 : lastSlash);
        if (split == std::string::npos) {
            error = "an object reference names a member: " + s + ".active";
            return false;
        }
        ref.objectPath = s.substr(0, split);
        if (s[split] == ':') {
            const size_t dot = s.find('.', split);
            const std::string typeName =
                s.substr(split + 1, dot == std::string::npos ? std::string::npos : dot - split - 1);
            ref.kind = RefSpec::ObjectComponent;
            ref.type = TypeRegistry::Find(typeName);
            if (!ref.type) {
                error = "unknown type " + typeName;
                return false;
            }
            if (dot == std::string::npos) {
                error = "a component reference names a member: " + s + ".name";
                return false;
            }
            rest = s.substr(dot);
        } else {
            ref.kind = RefSpec::Object;
            rest = s.substr(split);
        }
    } else {
        const size_t end = s.find_first_of(".[");
        const std::string typeName = s.substr(0, end);
        ref.kind = RefSpec::Instance;
        ref.type = TypeRegistry::Find(typeName);
        if (!ref.type) {
            error = "unknown type " + typeName;
            return false;
        }
        size_t dot = end;
        if (end != std::string::npos && s[end] == '[') {
            const size_t close = s.find(']', end);
            const std::string digits =
                close == std::string::npos ? "" : s.substr(end + 1, close - end - 1);
            size_t index = 0;
            auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
            if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) {
                error = "an instance index is a whole number: " + s;
                return false;
            }
            ref.instanceIndex = index;
            dot = close + 1 < s.size() && s[close + 1] == '.' ? close + 1 : std::string::npos;
            if (dot == std::string::npos && close + 1 < s.size()) {
                error =
                    "a member follows the instance index: " + typeName + "[" + digits + "].member";
                return false;
            }
        }
        if (dot == std::string::npos) {
            error = "a reference names a member: " + typeName + ".member";
            return false;
        }
        rest = s.substr(dot);
    }
    if (!ParseMembers(rest, ref.members, error)) {
        return false;
    }
    if (ref.members.empty() || ref.members[0].name.empty()) {
        error = "a reference starts with a member name: " + s;
        return false;
    }
    return true;
}

// ---- values ----------------------------------------------------------------------------------

std::string FormatNumber(const Json& v) {
    if (v.is_number_integer()) {
        return v.dump();
    }
    const double d = v.get<double>();
    char buf[64];
    // Fields are mostly floats: show the shortest text that reads back as the same float.
    const float f = static_cast<float>(d);
    std::to_chars_result r = static_cast<double>(f) == d
                                 ? NumberText::ToChars(buf, buf + sizeof buf, f)
                                 : NumberText::ToChars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

std::string Format(const Json& v) {
    if (v.is_string()) {
        return v.get<std::string>();
    }
    if (v.is_number()) {
        return FormatNumber(v);
    }
    if (v.is_array()) {
        std::string s = "[";
        for (size_t i = 0; i < v.size(); ++i) {
            s += (i ? ", " : "") + Format(v[i]);
        }
        return s + "]";
    }
    if (v.is_object()) {
        std::string s = "{";
        bool first = true;
        for (const auto& [key, value] : v.items()) {
            s += (first ? "" : ", ") + key + ": " + Format(value);
            first = false;
        }
        return s + "}";
    }
    return v.dump();  // true, false, null
}

const char* KindName(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "true/false";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::object:
            return "a record";
        default:
            return "a number";
    }
}

enum class Op { Eq, Ne, Lt, Le, Gt, Ge, Near };

bool ParseOp(const std::string& s, Op& op) {
    static const std::pair<const char*, Op> kOps[] = {
        {"==", Op::Eq}, {"!=", Op::Ne}, {"<", Op::Lt},   {"<=", Op::Le},
        {">", Op::Gt},  {">=", Op::Ge}, {"~=", Op::Near}};
    for (const auto& [text, value] : kOps) {
        if (s == text) {
            op = value;
            return true;
        }
    }
    return false;
}

// Whether `actual OP expected` holds; false with `error` when the two cannot be compared so.
bool Compare(const Json& actual, Op op, const Json& expected, bool& holds, std::string& error) {
    if (actual.is_number() && expected.is_number()) {
        const double a = actual.get<double>();
        const double b = expected.get<double>();
        switch (op) {
            case Op::Eq:
                holds = a == b;
                break;
            case Op::Ne:
                holds = a != b;
                break;
            case Op::Lt:
                holds = a < b;
                break;
            case Op::Le:
                holds = a <= b;
                break;
            case Op::Gt:
                holds = a > b;
                break;
            case Op::Ge:
                holds = a >= b;
                break;
            case Op::Near:
                holds = std::abs(a - b) <= 1e-3;
                break;
        }
        return true;
    }
    if (op == Op::Eq || op == Op::Ne) {
        const bool kindsMatch =
            actual.is_number() == expected.is_number() &&
            (actual.type() == expected.type() || actual.is_null() || expected.is_null());
        if (!kindsMatch) {
            error =
                std::string("cannot compare ") + KindName(actual) + " with " + KindName(expected);
            return false;
        }
        holds = (actual == expected) == (op == Op::Eq);
        return true;
    }
    error = std::string("this comparison needs numbers, the value is ") + KindName(actual);
    return false;
}

// ---- commands --------------------------------------------------------------------------------

// A VALUE: written out, or a REF read when its line runs.
struct ValueSpec {
    Json literal;
    std::optional<RefSpec> ref;
    // An argument of `call` that names a component itself (`CarController[0]`), not a member.
    bool whole = false;
};

// `Type[i]` alone: the i-th active instance itself, as an argument of `call`.
bool ParseWholeInstance(const Token& t, ValueSpec& out) {
    const std::string& s = t.text;
    const size_t open = s.find('[');
    if (t.quoted || open == std::string::npos || s.back() != ']') {
        return false;
    }
    const TypeInfo* type = TypeRegistry::Find(s.substr(0, open));
    const std::string digits = s.substr(open + 1, s.size() - open - 2);
    size_t index = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (!type || digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) {
        return false;
    }
    out.ref.emplace();
    out.ref->text = s;
    out.ref->type = type;
    out.ref->instanceIndex = index;
    out.whole = true;
    return true;
}

// `/scene/path` or `/scene/path:Type` with no member after it names the object or component
// itself: it is passed as the path, which the operation resolves as content references are.
bool IsWholePath(const Token& t) {
    const std::string& s = t.text;
    if (s.empty() || (s[0] != '/' && s[0] != '#')) {
        return false;
    }
    const size_t lastSlash = s.rfind('/');
    const size_t colon = s.find(':', lastSlash == std::string::npos ? 0 : lastSlash);
    return s.find('.', colon == std::string::npos ? lastSlash : colon) == std::string::npos;
}

// A bare word with a dot, an index or a leading slash is a REF; other words are literals.
bool ParseValueSpec(const Token& t, ValueSpec& out, std::string& error) {
    double number = 0;
    if (!t.quoted && !ParseNumber(t.text, number) &&
        (t.text.starts_with("/") || t.text.find_first_of(".[") != std::string::npos)) {
        out.ref.emplace();
        return ParseRef(t, *out.ref, error);
    }
    return ParseValue(t, out.literal, error);
}

struct Command {
    int line = 0;
    std::string source;
    std::string verb;
    std::vector<Token> args;
    // Parsed forms, as the verb needs them.
    RefSpec ref;
    Op op = Op::Eq;
    Json value;                     // the compared value of `expect count`
    std::vector<ValueSpec> values;  // the VALUEs of set, expect, wait-until and call
    bool valueList = false;         // several values make one list
    double number = 0;
    const TypeInfo* type = nullptr;
    std::string name;
    bool print = false;  // call -p: print what the operation gives back
};

class ImmediateContext final : public LoadContext {
  public:
    explicit ImmediateContext(Scene& scene) : scene_(scene) {}
    Object* ResolveReference(const std::string& path, const TypeInfo* wanted,
                             std::string& error) override {
        if (path.starts_with("@")) {
            Object* pinned = ResolvePinned(path);
            Component* c = dynamic_cast<Component*>(pinned);
            if (!pinned || (wanted && (!c || !c->type().IsA(*wanted)))) {
                error = "expected a " + (wanted ? wanted->name : std::string("scene object"));
                return nullptr;
            }
            return pinned;
        }
        return ResolveContentPath(scene_, path, wanted, nullptr, error);
    }
    void Defer(std::function<bool(std::string&)> fixup) override {
        if (error_.empty()) {
            std::string e;
            if (!fixup(e)) {
                error_ = e;
            }
        }
    }
    Object* ResolvePinned(const std::string& path) const {
        // "@k": the k-th object a `call` argument named itself (see Pin).
        size_t k = 0;
        auto [ptr, ec] = std::from_chars(path.data() + 1, path.data() + path.size(), k);
        return ec == std::errc() && ptr == path.data() + path.size() && k < pinned_.size()
                   ? pinned_[k]
                   : nullptr;
    }
    // The first error of a deferred reference, cleared by reading it.
    std::string TakeError() { return std::exchange(error_, {}); }

    // For one `call`: objects its arguments name themselves, and the arguments it changed.
    std::string Pin(Object& object) {
        pinned_.push_back(&object);
        return "@" + std::to_string(pinned_.size() - 1);
    }
    void ArgumentChanged(size_t index, Json value) override {
        changed_.emplace_back(index, std::move(value));
    }
    std::vector<std::pair<size_t, Json>> TakeChanged() {
        pinned_.clear();
        return std::exchange(changed_, {});
    }

  private:
    Scene& scene_;
    std::string error_;
    std::vector<Object*> pinned_;
    std::vector<std::pair<size_t, Json>> changed_;
};

class Execution {
  public:
    Execution(Scene& scene, ScriptHost& host, std::ostream& out)
        : scene_(scene), host_(host), out_(out), ctx_(scene) {}

    bool Parse(int line, std::string_view text, Command& cmd, std::string& error);
    // Takes `cmd` one step on: Frame when it needs a frame run before it goes on (the caller
    // runs it with Frame() and calls again), else Done or Failed with `error` set.
    enum class Progress { Done, Frame, Failed };
    Progress Advance(const Command& cmd, std::string& error);
    void Frame() {
        host_.runFrame();
        ++frames_;
        const float dt = Time::unscaledDeltaTime();
        elapsed_ += dt > 0 ? dt : 1.0 / 60.0;
    }
    int64_t frames() const { return frames_; }

  private:
    bool Execute(const Command& cmd, std::string& error);
    Component* Instance(const RefSpec& ref, std::string& error) const;
    bool Target(const RefSpec& ref, MemberOwner& owner, std::string& error) const;
    bool Read(const RefSpec& ref, Json& out, std::string& error) const;
    bool Write(const RefSpec& ref, const Json& value, std::string& error);
    bool Evaluate(const Command& cmd, Json& out, std::string& error) const;
    bool Press(const Command& cmd, std::string& error);
    // The object a `press` or `pointer` names by its path or through a reference.
    bool ObjectOf(const Command& cmd, GameObject*& go, std::string& error);
    bool Check(const Command& cmd, bool& holds, Json& actual, std::string& error) const;
    bool Unavailable(const char* what, const Command& cmd, std::string& error) const {
        error = cmd.verb + ": " + what + " is not available yet";
        return false;
    }

    Scene& scene_;
    ScriptHost& host_;
    std::ostream& out_;
    ImmediateContext ctx_;
    int64_t frames_ = 0;
    double elapsed_ = 0;  // unscaled seconds run by this script
    // The command that waits for frames: whether it began, and its frames left or its deadline.
    bool begun_ = false;
    int64_t remaining_ = 0;
    double end_ = 0;
};

Execution::Progress Execution::Advance(const Command& cmd, std::string& error) {
    const std::string& v = cmd.verb;
    if (v == "frames") {
        if (!begun_) {
            begun_ = true;
            remaining_ = static_cast<int64_t>(cmd.number);
        }
        if (remaining_ > 0) {
            --remaining_;
            return Progress::Frame;
        }
        begun_ = false;
        return Progress::Done;
    }
    if (v == "wait" || v == "wait-until") {
        if (!begun_) {
            begun_ = true;
            end_ = elapsed_ + cmd.number - kTimeSlack;
        }
        if (v == "wait") {
            if (elapsed_ < end_) {
                return Progress::Frame;
            }
            begun_ = false;
            return Progress::Done;
        }
        bool holds = false;
        Json actual;
        if (!Check(cmd, holds, actual, error)) {
            begun_ = false;
            return Progress::Failed;
        }
        if (holds) {
            begun_ = false;
            return Progress::Done;
        }
        if (elapsed_ >= end_) {
            error = cmd.source + ": still " + Format(actual) + " after " +
                    FormatNumber(Json(cmd.number)) + " s";
            begun_ = false;
            return Progress::Failed;
        }
        return Progress::Frame;
    }
    return Execute(cmd, error) ? Progress::Done : Progress::Failed;
}

bool Execution::Parse(int line, std::string_view text, Command& cmd, std::string& error) {
    cmd.line = line;
    cmd.source = std::string(text);
    while (!cmd.source.empty() &&
           (cmd.source.back() == ' ' || cmd.source.back() == '\r' || cmd.source.back() == '\t')) {
        cmd.source.pop_back();
    }
    std::vector<Token> tokens;
    if (!Tokenize(text, tokens, error)) {
        return false;
    }
    if (tokens.empty()) {
        return true;  // blank or comment
    }
    cmd.verb = tokens[0].text;
    cmd.args.assign(tokens.begin() + 1, tokens.end());
    const auto& a = cmd.args;
    auto arity = [&](size_t n, const char* usage) {
        if (a.size() != n) {
            error = std::string("usage: ") + usage;
            return false;
        }
        return true;
    };
    auto number = [&](const Token& t, double& out, const char* what) {
        if (t.quoted || !ParseNumber(t.text, out)) {
            error = std::string(what) + " is a number, got " + t.text;
            return false;
        }
        return true;
    };
    auto op = [&](const Token& t) {
        if (!ParseOp(t.text, cmd.op)) {
            error = "unknown comparison " + t.text + " (== != < <= > >= ~=)";
            return false;
        }
        return true;
    };

    const std::string& v = cmd.verb;
    if (v == "frames") {
        if (!arity(1, "frames N") || !number(a[0], cmd.number, "N")) {
            return false;
        }
        // Far beyond any script, and still a whole number as a 64-bit count.
        constexpr double kMostFrames = 1e15;
        if (cmd.number < 0 || cmd.number != std::floor(cmd.number) || cmd.number > kMostFrames) {
            error = "frames takes a whole number of frames up to 1e15";
            return false;
        }
        return true;
    }
    if (v == "wait") {
        if (!arity(1, "wait SECONDS") || !number(a[0], cmd.number, "SECONDS")) {
            return false;
        }
        if (cmd.number < 0) {
            error = "cannot wait a negative time";
            return false;
        }
        return true;
    }
    if (v == "wait-until" && !a.empty() && !a[0].quoted && a[0].text == "count") {
        if (!arity(5, "wait-until count Type OP N SECONDS")) {
            return false;
        }
        cmd.name = "count";
        cmd.type = TypeRegistry::Find(a[1].text);
        if (!cmd.type) {
            error = "unknown type " + a[1].text;
            return false;
        }
        double n = 0;
        if (!op(a[2]) || !number(a[3], n, "N") || !number(a[4], cmd.number, "SECONDS")) {
            return false;
        }
        cmd.value = n;
        return true;
    }
    if (v == "wait-until") {
        if (!arity(4, "wait-until REF OP VALUE SECONDS") || !ParseRef(a[0], cmd.ref, error) ||
            !op(a[1]) || !ParseValueSpec(a[2], cmd.values.emplace_back(), error) ||
            !number(a[3], cmd.number, "SECONDS")) {
            return false;
        }
        return true;
    }
    if (v == "call") {
        cmd.print = !a.empty() && !a[0].quoted && a[0].text == "-p";
        const size_t first = cmd.print ? 1 : 0;
        if (a.size() <= first) {
            error = "usage: call [-p] Type.Operation [ARG ...]";
            return false;
        }
        if (!ParseRef(a[first], cmd.ref, error)) {
            return false;
        }
        if (cmd.ref.kind == RefSpec::Object || cmd.ref.members.size() != 1) {
            error = "call names Type.Operation";
            return false;
        }
        cmd.valueList = true;
        for (size_t i = first + 1; i < a.size(); ++i) {
            ValueSpec& value = cmd.values.emplace_back();
            if (ParseWholeInstance(a[i], value)) {
                continue;
            }
            if (IsWholePath(a[i])) {
                value.literal = a[i].text;
                continue;
            }
            if (!ParseValueSpec(a[i], value, error)) {
                return false;
            }
        }
        // What `-p` prints before the value: the call as written (a script is any bytes, so
        // text that is not UTF-8 is shown with replacement characters instead of throwing).
        for (size_t i = first; i < a.size(); ++i) {
            cmd.name +=
                (i > first ? " " : "") +
                (a[i].quoted ? Json(a[i].text).dump(-1, ' ', false, Json::error_handler_t::replace)
                             : a[i].text);
        }
        return true;
    }
    if (v == "set") {
        if (a.size() < 2) {
            error = "usage: set REF VALUE [VALUE ...]";
            return false;
        }
        if (!ParseRef(a[0], cmd.ref, error)) {
            return false;
        }
        cmd.valueList = a.size() > 2;
        for (size_t i = 1; i < a.size(); ++i) {
            if (!ParseValueSpec(a[i], cmd.values.emplace_back(), error)) {
                return false;
            }
        }
        return true;
    }
    if (v == "expect") {
        if (!a.empty() && !a[0].quoted && a[0].text == "count") {
            if (!arity(4, "expect count Type OP N")) {
                return false;
            }
            cmd.name = "count";
            cmd.type = TypeRegistry::Find(a[1].text);
            if (!cmd.type) {
                error = "unknown type " + a[1].text;
                return false;
            }
            if (!op(a[2]) || !number(a[3], cmd.number, "N")) {
                return false;
            }
            cmd.value = cmd.number;
            return true;
        }
        return arity(3, "expect REF OP VALUE") && ParseRef(a[0], cmd.ref, error) && op(a[1]) &&
               ParseValueSpec(a[2], cmd.values.emplace_back(), error);
    }
    if (v == "expect-log") {
        if (!arity(1, "expect-log \"TEXT\"")) {
            return false;
        }
        cmd.name = a[0].text;
        return true;
    }
    if (v == "print") {
        return arity(1, "print REF") && ParseRef(a[0], cmd.ref, error);
    }
    // A path names an object; with a member after its last name it is a REF.
    const auto objectOrRef = [&](const Token& t) {
        if (t.text.starts_with("/") &&
            t.text.find_first_of(".:", t.text.rfind('/')) == std::string::npos) {
            cmd.name = t.text;
            return true;
        }
        return ParseRef(t, cmd.ref, error);
    };
    if (v == "press") {
        return arity(1, "press PATH|REF") && objectOrRef(a[0]);
    }
    if (v == "stick") {
        if (a.empty() || (a[0].text != "move" && a[0].text != "shoot")) {
            error = "usage: stick move|shoot X Y, or stick move|shoot release";
            return false;
        }
        if (a.size() == 2 && a[1].text == "release") {
            return true;
        }
        double x = 0, y = 0;
        if (!arity(3, "stick move|shoot X Y") || !number(a[1], x, "X") || !number(a[2], y, "Y")) {
            return false;
        }
        if (x < -1 || x > 1 || y < -1 || y > 1) {
            error = "stick positions lie in [-1, 1]";
            return false;
        }
        return true;
    }
    if (v == "key") {
        if (!arity(2, "key NAME down|up")) {
            return false;
        }
        if (a[1].text != "down" && a[1].text != "up") {
            error = "usage: key NAME down|up";
            return false;
        }
        return true;
    }
    if (v == "pointer") {
        double x = 0, y = 0;
        if (a.size() == 2) {
            // At the middle of an object on the screen.
            if (a[1].text != "down" && a[1].text != "move" && a[1].text != "up") {
                error = "usage: pointer PATH|REF down|move|up";
                return false;
            }
            return objectOrRef(a[0]);
        }
        if (!arity(3, "pointer X Y down|move|up") || !number(a[0], x, "X") ||
            !number(a[1], y, "Y")) {
            return false;
        }
        if (a[2].text != "down" && a[2].text != "move" && a[2].text != "up") {
            error = "usage: pointer X Y down|move|up";
            return false;
        }
        if (x < 0 || x > 1 || y < 0 || y > 1) {
            error = "pointer positions lie in [0, 1]";
            return false;
        }
        return true;
    }
    if (v == "gamepad") {
        constexpr const char* kUsage =
            "usage: gamepad connect|disconnect, gamepad button NAME down|up, gamepad axis NAME "
            "VALUE";
        if (a.size() == 1 && (a[0].text == "connect" || a[0].text == "disconnect")) {
            return true;
        }
        if (a.size() == 3 && a[0].text == "button" && (a[2].text == "down" || a[2].text == "up")) {
            return true;
        }
        if (a.size() == 3 && a[0].text == "axis") {
            if (!number(a[2], cmd.number, "VALUE")) {
                return false;
            }
            if (cmd.number < -1 || cmd.number > 1) {
                error = "gamepad axis values lie in [-1, 1]";
                return false;
            }
            return true;
        }
        error = kUsage;
        return false;
    }
    if (v == "clock") {
        return arity(1, "clock +MINUTES") && number(a[0], cmd.number, "MINUTES");
    }
    if (v == "screenshot") {
        if (!arity(1, "screenshot PATH")) {
            return false;
        }
        cmd.name = a[0].text;
        return true;
    }
    error = "unknown command " + v;
    return false;
}

Component* Execution::Instance(const RefSpec& ref, std::string& error) const {
    const TypeInfo& type = *ref.type;
    if (ref.instanceIndex) {
        const std::vector<Component*> all = scene_.FindObjectsOfType(type);
        if (*ref.instanceIndex >= all.size()) {
            error = type.name + "[" + std::to_string(*ref.instanceIndex) + "]: there are " +
                    std::to_string(all.size()) + " active " + type.name;
            return nullptr;
        }
        return all[*ref.instanceIndex];
    }
    Component* c = scene_.FindObjectOfType(type, false);
    if (!c) {
        c = scene_.FindObjectOfType(type, true);
    }
    if (!c) {
        error = "no " + type.name + " in the scene";
    }
    return c;
}

bool Execution::Target(const RefSpec& ref, MemberOwner& owner, std::string& error) const {
    owner = {};
    if (ref.kind == RefSpec::Instance) {
        Component* comp = Instance(ref, error);
        if (!comp) {
            return false;
        }
        owner = MemberOwner::Of(*comp);
        return true;
    }
    GameObject* go = scene_.Find(ref.objectPath);
    if (!go) {
        error = "no object at \"" + ref.objectPath + "\"";
        return false;
    }
    owner.object = go;
    if (ref.kind == RefSpec::ObjectComponent) {
        owner.component = go->GetComponent(*ref.type);
        if (!owner.component) {
            error = "no " + ref.type->name + " component on \"" + ref.objectPath + "\"";
            return false;
        }
    }
    return true;
}

// How messages name where a REF starts: "Type", "Type[2]" or the object's path.
std::string StartOf(const RefSpec& ref) {
    if (ref.kind == RefSpec::Object) {
        return ref.objectPath;
    }
    if (ref.kind == RefSpec::ObjectComponent) {
        return ref.objectPath + ":" + ref.type->name;
    }
    return ref.type->name +
           (ref.instanceIndex ? "[" + std::to_string(*ref.instanceIndex) + "]" : "");
}

bool Execution::Read(const RefSpec& ref, Json& out, std::string& error) const {
    MemberOwner owner;
    return Target(ref, owner, error) &&
           ReadMember(owner, ref.members, ref.text, StartOf(ref), out, error);
}

bool Execution::Write(const RefSpec& ref, const Json& value, std::string& error) {
    MemberOwner owner;
    if (!Target(ref, owner, error) ||
        !WriteMember(owner, ref.members, value, ctx_, ref.text, StartOf(ref), error)) {
        ctx_.TakeError();
        return false;
    }
    // A reference resolves while it is read; its error comes afterwards.
    if (std::string err = ctx_.TakeError(); !err.empty()) {
        error = ref.text + ": " + err;
        return false;
    }
    return true;
}

bool Execution::Evaluate(const Command& cmd, Json& out, std::string& error) const {
    auto one = [&](const ValueSpec& v, Json& into) {
        if (!v.ref) {
            into = v.literal;
            return true;
        }
        return Read(*v.ref, into, error);
    };
    if (!cmd.valueList && cmd.values.size() == 1) {
        return one(cmd.values[0], out);
    }
    out = Json::array();
    for (const ValueSpec& v : cmd.values) {
        Json item;
        if (!one(v, item)) {
            return false;
        }
        out.push_back(std::move(item));
    }
    return true;
}

bool Execution::ObjectOf(const Command& cmd, GameObject*& go, std::string& error) {
    go = nullptr;
    if (cmd.name.empty()) {
        // A REF: it must end on a reference to the button's object or one of its components.
        MemberOwner owner;
        if (!Target(cmd.ref, owner, error)) {
            return false;
        }
        std::string shown = StartOf(cmd.ref);
        size_t at = 0;
        if (!ResolveMemberPath(owner, cmd.ref.members, at, true, cmd.ref.text, shown, error)) {
            return false;
        }
        if (at != cmd.ref.members.size()) {
            error = cmd.source + ": " + cmd.ref.text + " is not a reference to a button";
            return false;
        }
        go = owner.object;
    } else {
        go = scene_.Find(cmd.name);
        if (!go) {
            error = cmd.verb + ": no object at \"" + cmd.name + "\"";
            return false;
        }
    }
    return true;
}

bool Execution::Press(const Command& cmd, std::string& error) {
    GameObject* go = nullptr;
    if (!ObjectOf(cmd, go, error)) {
        return false;
    }
    if (!host_.press) {
        return Unavailable("the user interface", cmd, error);
    }
    std::string err;
    if (!host_.press(*go, err)) {
        error = cmd.source + ": " + err;
        return false;
    }
    return true;
}

bool Execution::Check(const Command& cmd, bool& holds, Json& actual, std::string& error) const {
    if (cmd.name == "count") {
        size_t n = 0;
        if (cmd.type == &Transform::StaticType()) {
            n = scene_.CountActiveObjects();
        } else {
            std::set<const GameObject*> objects;
            for (Component* c : scene_.FindObjectsOfType(*cmd.type)) {
                objects.insert(&c->gameObject());
            }
            n = objects.size();
        }
        actual = n;
    } else if (!Read(cmd.ref, actual, error)) {
        return false;
    }
    Json expected = cmd.value;
    if (cmd.name != "count" && !Evaluate(cmd, expected, error)) {
        return false;
    }
    if (!Compare(actual, cmd.op, expected, holds, error)) {
        error = cmd.source + ": " + error + " (actual " + Format(actual) + ")";
        return false;
    }
    return true;
}

bool Execution::Execute(const Command& cmd, std::string& error) {
    const std::string& v = cmd.verb;
    const auto& a = cmd.args;
    if (v.empty()) {
        return true;
    }
    if (v == "expect") {
        bool holds = false;
        Json actual;
        if (!Check(cmd, holds, actual, error)) {
            return false;
        }
        if (!holds) {
            error = cmd.source + ": actual " + Format(actual);
            return false;
        }
        return true;
    }
    if (v == "expect-log") {
        if (!Log::Contains(cmd.name)) {
            error = cmd.source + ": no log line contains it";
            return false;
        }
        return true;
    }
    if (v == "print") {
        Json value;
        if (!Read(cmd.ref, value, error)) {
            return false;
        }
        out_ << cmd.ref.text << " = " << Format(value) << "\n" << std::flush;
        return true;
    }
    if (v == "set") {
        Json value;
        return Evaluate(cmd, value, error) && Write(cmd.ref, value, error);
    }
    if (v == "call") {
        MemberOwner owner;
        if (!Target(cmd.ref, owner, error)) {
            return false;
        }
        Component* comp = owner.component;
        const std::string& name = cmd.ref.members[0].name;
        const OperationInfo* op = comp->type().FindOperation(name);
        if (!op) {
            error = cmd.ref.text + ": " + comp->type().name + " has no operation " + name;
            return false;
        }
        std::vector<Json> args;
        ctx_.TakeChanged();
        for (const ValueSpec& value : cmd.values) {
            Json& arg = args.emplace_back();
            if (value.whole) {
                MemberOwner named;
                if (!Target(*value.ref, named, error)) {
                    return false;
                }
                arg = ctx_.Pin(*named.component);
            } else if (!value.ref) {
                arg = value.literal;
            } else if (!Read(*value.ref, arg, error)) {
                return false;
            }
        }
        Json result;
        std::string err;
        const bool ran = op->invoke(*comp, args, ctx_, result, err);
        const std::vector<std::pair<size_t, Json>> changed = ctx_.TakeChanged();
        if (!ran || !(err = ctx_.TakeError()).empty()) {
            error = cmd.ref.text + ": " + err;
            return false;
        }
        // An argument the operation changed in place goes back to the member it came from.
        for (const auto& [index, value] : changed) {
            const ValueSpec& from = cmd.values[index];
            if (from.ref && !from.whole && !Write(*from.ref, value, error)) {
                return false;
            }
        }
        if (cmd.print) {
            out_ << cmd.name << " = " << Format(result) << "\n" << std::flush;
        }
        return true;
    }
    if (v == "press") {
        return Press(cmd, error);
    }
    if (v == "stick" || v == "key" || v == "pointer" || v == "gamepad") {
        std::string err;
        bool ok = false;
        if (v == "gamepad") {
            if (!host_.gamepad) {
                return Unavailable("input", cmd, error);
            }
            const std::string& what = a[0].text;
            const ScriptGamepad action = what == "connect"      ? ScriptGamepad::Connect
                                         : what == "disconnect" ? ScriptGamepad::Disconnect
                                         : what == "axis"       ? ScriptGamepad::Axis
                                         : a[2].text == "down"  ? ScriptGamepad::ButtonDown
                                                                : ScriptGamepad::ButtonUp;
            ok = host_.gamepad(action, a.size() > 1 ? a[1].text : std::string(),
                               static_cast<float>(cmd.number), err);
        } else if (v == "stick") {
            if (!host_.stick) {
                return Unavailable("input", cmd, error);
            }
            const ScriptStick which = a[0].text == "move" ? ScriptStick::Move : ScriptStick::Shoot;
            std::optional<Vector2> at;
            if (a[1].text != "release") {
                double x = 0, y = 0;
                ParseNumber(a[1].text, x);
                ParseNumber(a[2].text, y);
                at = Vector2(static_cast<float>(x), static_cast<float>(y));
            }
            ok = host_.stick(which, at, err);
        } else if (v == "key") {
            if (!host_.key) {
                return Unavailable("input", cmd, error);
            }
            ok = host_.key(a[0].text, a[1].text == "down", err);
        } else {
            if (!host_.pointer) {
                return Unavailable("input", cmd, error);
            }
            double x = 0, y = 0;
            if (a.size() == 2) {
                GameObject* go = nullptr;
                if (!ObjectOf(cmd, go, error)) {
                    return false;
                }
                const RectTransform* rect = go->GetComponent<RectTransform>();
                if (!rect || !go->activeInHierarchy() || Screen::width() <= 0 ||
                    Screen::height() <= 0) {
                    error = cmd.source + ": " + go->name() + " is not on the screen";
                    return false;
                }
                // The rectangle counts from the bottom left, the pointer from the top left.
                const Vector2 centre = rect->screenRect().center();
                x = centre.x / static_cast<float>(Screen::width());
                y = 1.0f - centre.y / static_cast<float>(Screen::height());
            } else {
                ParseNumber(a[0].text, x);
                ParseNumber(a[1].text, y);
            }
            const std::string& how = a.back().text;
            const ScriptPointer action = how == "down"   ? ScriptPointer::Down
                                         : how == "move" ? ScriptPointer::Move
                                                         : ScriptPointer::Up;
            ok = host_.pointer(Vector2(static_cast<float>(x), static_cast<float>(y)), action, err);
        }
        if (!ok) {
            error = cmd.source + ": " + err;
        }
        return ok;
    }
    if (v == "clock") {
        Clock::AdvanceMinutes(cmd.number);
        return true;
    }
    if (v == "screenshot") {
        if (!host_.screenshot) {
            return Unavailable("rendering", cmd, error);
        }
        std::filesystem::path file = cmd.name;
        if (file.is_relative()) {
            file = Paths::DataDirectory() / file;
        }
        std::string err;
        if (!host_.screenshot(file, err)) {
            error = cmd.source + ": " + err;
            return false;
        }
        return true;
    }
    error = "unknown command " + v;
    return false;
}

// A failure is one line, whatever a quoted string in the script held.
std::string OneLine(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

struct ScriptRunner::State {
    State(Scene& scene, ScriptHost& host, std::ostream& out) : exec(scene, host, out) {}
    Execution exec;
    std::vector<Command> commands;
    size_t next = 0;  // the command running or about to run
};

ScriptRunner::ScriptRunner(Scene& scene, ScriptHost host, std::ostream& out)
    : scene_(scene), host_(std::move(host)), out_(out) {
    if (!host_.runFrame) {
        host_.runFrame = [this] { scene_.RunFrame(1.0f / 60.0f); };
    }
}

ScriptRunner::~ScriptRunner() = default;

bool ScriptRunner::Start(std::string_view text) {
    result_ = {};
    state_ = std::make_unique<State>(scene_, host_, out_);
    int line = 0;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        ++line;
        Command cmd;
        std::string error;
        if (!state_->exec.Parse(line, text.substr(at, end - at), cmd, error)) {
            result_.failure =
                OneLine("line " + std::to_string(line) + ": " + cmd.source + ": " + error);
            state_.reset();
            return false;
        }
        if (!cmd.verb.empty()) {
            state_->commands.push_back(std::move(cmd));
        }
        at = end + 1;
    }
    return true;
}

bool ScriptRunner::Step() {
    if (!state_) {
        return false;
    }
    Execution& exec = state_->exec;
    while (state_->next < state_->commands.size()) {
        const Command& cmd = state_->commands[state_->next];
        std::string error;
        Execution::Progress progress = Execution::Progress::Failed;
        try {
            progress = exec.Advance(cmd, error);
            if (progress == Execution::Progress::Frame) {
                exec.Frame();
                return true;
            }
        } catch (const std::exception& e) {
            error = cmd.source + ": " + e.what();
        }
        ++result_.lines;
        ++state_->next;
        if (progress == Execution::Progress::Failed) {
            result_.failure = OneLine("line " + std::to_string(cmd.line) + ": " + error);
            result_.frames = exec.frames();
            state_.reset();
            return false;
        }
    }
    result_.frames = exec.frames();
    result_.passed = true;
    state_.reset();
    return false;
}

ScriptResult ScriptRunner::Run(std::string_view text) {
    if (Start(text)) {
        while (Step()) {
        }
    }
    return result_;
}

ScriptResult ScriptRunner::RunFile(const std::filesystem::path& file) {
    std::string error;
    const auto text = ReadFile(file, error, FileCaps::kScenarioScript);
    if (!text) {
        ScriptResult r;
        r.failure = "script: " + error;
        return r;
    }
    return Run(*text);
}

}  // namespace vm
