// Runs a scenario script a line at a time, and reports its end as one line.
#include "engine/script_runner.h"

#include <exception>
#include <vector>

#include "engine/script/script_execution.h"
#include "platform/scene.h"
#include "platform/storage.h"

namespace vm {

namespace {

using script::Command;
using script::Execution;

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

// Everything that belongs to one script in progress. Start creates it and it is dropped when the
// script ends, so a null `state_` means there is nothing to step.
struct ScriptRunner::State {
    State(Scene& scene, ScriptHost& host, std::ostream& out) : exec(scene, host, out) {}
    Execution exec;
    std::vector<Command> commands;
    size_t next = 0;  // the command running or about to run
};

ScriptRunner::ScriptRunner(Scene& scene, ScriptHost host, std::ostream& out)
    : scene_(scene), host_(std::move(host)), out_(out) {
    if (!host_.runFrame) {
        // The fallback captures `this`, which relies on the runner not being copied.
        host_.runFrame = [this] { scene_.RunFrame(1.0f / 60.0f); };
    }
}

// Defined here because destroying the unique_ptr needs the complete State, which the header only
// declares.
ScriptRunner::~ScriptRunner() = default;

// Parses the whole text before any command runs, replacing the previous result and any script
// still in progress.
bool ScriptRunner::Start(std::string_view text) {
    result_ = {};
    state_ = std::make_unique<State>(scene_, host_, out_);
    int line = 0;
    size_t at = 0;
    // `<=` lets empty text, or the part after a final line break, count as one last empty line.
    // When no break is left, `at` becomes size + 1 and the loop ends.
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
        // Lines without a verb are still counted, so messages keep the line numbers of the text.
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
    // Commands that finish without needing a frame run one after another within the same Step.
    while (state_->next < state_->commands.size()) {
        const Command& cmd = state_->commands[state_->next];
        std::string error;
        // If Advance throws, this starting value stands and the command is treated as failed.
        Execution::Progress progress = Execution::Progress::Failed;
        try {
            progress = exec.Advance(cmd, error);
            if (progress == Execution::Progress::Frame) {
                exec.Frame();
                // `next` stays put, so the following Step asks the same command again.
                return true;
            }
        } catch (const std::exception& e) {
            error = cmd.source + ": " + e.what();
        }
        ++result_.lines;
        ++state_->next;
        if (progress == Execution::Progress::Failed) {
            // `cmd` and `exec` live inside `state_`, so the result must be filled in before the
            // reset.
            result_.failure = OneLine("line " + std::to_string(cmd.line) + ": " + error);
            result_.frames = exec.frames();
            state_.reset();
            return false;
        }
    }
    // Reached when no command is left; a script with no commands passes on its first Step.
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
    // An unreadable file returns its own result and leaves `result_` as it was.
    const auto text = ReadFile(file, error, FileCaps::kScenarioScript);
    if (!text) {
        ScriptResult r;
        r.failure = "script: " + error;
        return r;
    }
    return Run(*text);
}

}  // namespace vm
