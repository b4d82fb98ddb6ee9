#pragma once
// One script's run: its parsed lines, the frames and time it has run, reading and writing REFs.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/member_access.h"
#include "engine/script/script_syntax.h"
#include "engine/script_runner.h"
#include "platform/reflect.h"
#include "platform/time.h"

namespace vm {

class Component;

namespace script {

struct ScriptCommand;

struct Command {
    int line = 0;
    std::string source;
    std::string verb;
    const ScriptCommand* row = nullptr;  // the verb's row in the command table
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
                             std::string& error) override;
    void Defer(std::function<bool(std::string&)> fixup) override {
        if (error_.empty()) {
            std::string e;
            if (!fixup(e)) {
                error_ = e;
            }
        }
    }
    Object* ResolvePinned(const std::string& path) const;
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

// How messages name where a REF starts: "Type", "Type[2]" or the object's path.
std::string StartOf(const RefSpec& ref);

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

    // What the commands work with.
    Scene& scene() const { return scene_; }
    ScriptHost& host() const { return host_; }
    std::ostream& out() const { return out_; }
    ImmediateContext& context() { return ctx_; }
    Component* Instance(const RefSpec& ref, std::string& error) const;
    bool Target(const RefSpec& ref, MemberOwner& owner, std::string& error) const;
    bool Read(const RefSpec& ref, Json& out, std::string& error) const;
    bool Write(const RefSpec& ref, const Json& value, std::string& error);
    bool Evaluate(const Command& cmd, Json& out, std::string& error) const;
    // The object a `press` or `pointer` names by its path or through a reference.
    bool ObjectOf(const Command& cmd, GameObject*& go, std::string& error);
    bool Check(const Command& cmd, bool& holds, Json& actual, std::string& error) const;
    bool Unavailable(const char* what, const Command& cmd, std::string& error) const {
        error = cmd.verb + ": " + what + " is not available yet";
        return false;
    }

    // The command that waits for frames: whether it began, and its frames left or its deadline.
    struct Wait {
        bool begun = false;
        int64_t remaining = 0;
        double end = 0;
    };
    Wait& wait() { return wait_; }
    double elapsed() const { return elapsed_; }  // unscaled seconds run by this script

  private:
    Scene& scene_;
    ScriptHost& host_;
    std::ostream& out_;
    ImmediateContext ctx_;
    int64_t frames_ = 0;
    double elapsed_ = 0;
    Wait wait_;
};

}  // namespace script
}  // namespace vm
