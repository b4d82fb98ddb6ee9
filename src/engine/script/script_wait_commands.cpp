// Commands that run frames: a number of them, a time, or until a condition holds.
#include <cmath>

#include "engine/script/script_commands.h"
#include "engine/script/script_values.h"

namespace vm::script {

namespace {

// Lets a script spend frames, either a fixed count, a time, or until a condition is met. Each
// parse function checks the arguments and stores them in the command; the matching advance
// function is then called again after every frame it asks for, until it reports Done or Failed.
// Progress between those calls lives in `exec.wait()`, which the commands share. Each therefore
// clears `begun` when it ends, or the next wait would carry on with an old count or deadline.
constexpr double kTimeSlack = 1e-4;  // well below a frame: float time steps never miss a wait

bool ParseFrames(ParseArgs& p) {
    Command& cmd = p.cmd;
    if (!p.Arity(1) || !p.Number(p.a[0], cmd.number, "N")) {
        return false;
    }
    // Far beyond any script, and still a whole number as a 64-bit count.
    constexpr double kMostFrames = 1e15;
    // 2.5 is refused because its floor is 2, while 0 and 1e15 themselves pass.
    if (cmd.number < 0 || cmd.number != std::floor(cmd.number) || cmd.number > kMostFrames) {
        p.error = "frames takes a whole number of frames up to 1e15";
        return false;
    }
    return true;
}

Execution::Progress AdvanceFrames(Execution& exec, const Command& cmd, std::string&) {
    Execution::Wait& wait = exec.wait();
    if (!wait.begun) {
        wait.begun = true;
        wait.remaining = static_cast<int64_t>(cmd.number);
    }
    // For `frames 2` the first two calls return Frame, leaving 1 and then 0, and the third returns
    // Done. `frames 0` is done on its first call, without a frame.
    if (wait.remaining > 0) {
        --wait.remaining;
        return Execution::Progress::Frame;
    }
    wait.begun = false;
    return Execution::Progress::Done;
}

bool ParseWait(ParseArgs& p) {
    if (!p.Arity(1) || !p.Number(p.a[0], p.cmd.number, "SECONDS")) {
        return false;
    }
    if (p.cmd.number < 0) {
        p.error = "cannot wait a negative time";
        return false;
    }
    return true;
}

// The deadline of a timed wait, set when it begins.
void BeginTimed(Execution& exec, const Command& cmd) {
    Execution::Wait& wait = exec.wait();
    if (!wait.begun) {
        wait.begun = true;
        // With 2 s elapsed, `wait 1` ends at 2.9999, so a sum of frame times that lands a hair
        // under 3 still counts.
        wait.end = exec.elapsed() + cmd.number - kTimeSlack;
    }
}

// BeginTimed runs on each call but sets the deadline only on the first, so the wait does not move
// its own end.
Execution::Progress AdvanceWait(Execution& exec, const Command& cmd, std::string&) {
    BeginTimed(exec, cmd);
    if (exec.elapsed() < exec.wait().end) {
        return Execution::Progress::Frame;
    }
    exec.wait().begun = false;
    return Execution::Progress::Done;
}

// wait-until count Type OP N SECONDS, or wait-until REF OP VALUE SECONDS.
bool ParseWaitUntil(ParseArgs& p) {
    const auto& a = p.a;
    Command& cmd = p.cmd;
    // A quoted "count" is not the keyword and is parsed as a REF below.
    if (!a.empty() && !a[0].quoted && a[0].text == "count") {
        if (!p.Arity(5, "wait-until count Type OP N SECONDS")) {
            return false;
        }
        cmd.name = "count";
        cmd.type = TypeRegistry::Find(a[1].text);
        if (!cmd.type) {
            p.error = "unknown type " + a[1].text;
            return false;
        }
        double n = 0;
        if (!p.Comparison(a[2]) || !p.Number(a[3], n, "N") ||
            !p.Number(a[4], cmd.number, "SECONDS")) {
            return false;
        }
        // `cmd.number` already holds SECONDS, so N travels in `cmd.value`.
        cmd.value = n;
        return true;
    }
    // The word count is checked first, so the later steps can index a[0] to a[3].
    return p.Arity(4) && ParseRef(a[0], cmd.ref, p.error) && p.Comparison(a[1]) &&
           ParseValueSpec(a[2], cmd.values.emplace_back(), p.error) &&
           p.Number(a[3], cmd.number, "SECONDS");
}

Execution::Progress AdvanceWaitUntil(Execution& exec, const Command& cmd, std::string& error) {
    BeginTimed(exec, cmd);
    Execution::Wait& wait = exec.wait();
    bool holds = false;
    Json actual;
    // An error from the check ends the wait at once instead of being retried until the deadline.
    if (!exec.Check(cmd, holds, actual, error)) {
        wait.begun = false;
        return Execution::Progress::Failed;
    }
    if (holds) {
        wait.begun = false;
        return Execution::Progress::Done;
    }
    // Tested after the condition, so a value that comes right on the last frame still passes. With
    // SECONDS 0 the condition gets exactly one check.
    if (exec.elapsed() >= wait.end) {
        error = cmd.source + ": still " + Format(actual) + " after " +
                FormatNumber(Json(cmd.number)) + " s";
        wait.begun = false;
        return Execution::Progress::Failed;
    }
    return Execution::Progress::Frame;
}

constexpr ScriptCommand kCommands[] = {
    {"frames", "frames N", ParseFrames, nullptr, AdvanceFrames},
    {"wait", "wait SECONDS", ParseWait, nullptr, AdvanceWait},
    {"wait-until", "wait-until REF OP VALUE SECONDS", ParseWaitUntil, nullptr, AdvanceWaitUntil},
};

}  // namespace

// The table has static storage, so the returned span stays valid for the whole run of the program.
std::span<const ScriptCommand> WaitCommands() {
    return kCommands;
}

}  // namespace vm::script
