// Commands that look without changing anything: expect, expect-log, print.
#include <ostream>

#include "engine/script/script_commands.h"
#include "engine/script/script_values.h"
#include "platform/log.h"

namespace vm::script {

namespace {

// expect count Type OP N, or expect REF OP VALUE.
bool ParseExpect(ParseArgs& p) {
    const auto& a = p.a;
    Command& cmd = p.cmd;
    // Only an unquoted first word selects the counting form; a quoted "count" is read as a
    // reference.
    if (!a.empty() && !a[0].quoted && a[0].text == "count") {
        if (!p.Arity(4, "expect count Type OP N")) {
            return false;
        }
        cmd.name = "count";
        cmd.type = TypeRegistry::Find(a[1].text);
        if (!cmd.type) {
            p.error = "unknown type " + a[1].text;
            return false;
        }
        if (!p.Comparison(a[2]) || !p.Number(a[3], cmd.number, "N")) {
            return false;
        }
        cmd.value = cmd.number;
        return true;
    }
    // Stops at the first part that fails, so the later ones never parse over its error. The same
    // order guarantees that all three arguments exist before they are indexed.
    return p.Arity(3) && ParseRef(a[0], cmd.ref, p.error) && p.Comparison(a[1]) &&
           ParseValueSpec(a[2], cmd.values.emplace_back(), p.error);
}

bool Expect(Execution& exec, const Command& cmd, std::string& error) {
    bool holds = false;
    Json actual;
    // Two failures are kept apart: a check that could not be made passes on its own error, while
    // one that was made and does not hold reports the command and the actual value.
    if (!exec.Check(cmd, holds, actual, error)) {
        return false;
    }
    if (!holds) {
        error = cmd.source + ": actual " + Format(actual);
        return false;
    }
    return true;
}

bool ParseExpectLog(ParseArgs& p) {
    if (!p.Arity(1)) {
        return false;
    }
    // The text to look for travels in the command's name, where ExpectLog reads it.
    p.cmd.name = p.a[0].text;
    return true;
}

bool ExpectLog(Execution&, const Command& cmd, std::string& error) {
    if (!Log::Contains(cmd.name)) {
        error = cmd.source + ": no log line contains it";
        return false;
    }
    return true;
}

bool ParsePrint(ParseArgs& p) {
    return p.Arity(1) && ParseRef(p.a[0], p.cmd.ref, p.error);
}

bool Print(Execution& exec, const Command& cmd, std::string& error) {
    Json value;
    if (!exec.Read(cmd.ref, value, error)) {
        return false;
    }
    // Flushed at once, so the line is out even if a later command ends the run abruptly.
    exec.out() << cmd.ref.text << " = " << Format(value) << "\n" << std::flush;
    return true;
}

constexpr ScriptCommand kCommands[] = {
    {"expect", "expect REF OP VALUE", ParseExpect, Expect, nullptr},
    {"expect-log", "expect-log \"TEXT\"", ParseExpectLog, ExpectLog, nullptr},
    {"print", "print REF", ParsePrint, Print, nullptr},
};

}  // namespace

std::span<const ScriptCommand> CheckCommands() {
    // The span refers to a constant array that lasts for the whole program, so it stays valid for
    // the caller.
    return kCommands;
}

}  // namespace vm::script
