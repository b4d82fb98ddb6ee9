#pragma once
// The table of script commands: each verb's parse and run functions and its usage text.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script/script_execution.h"

namespace vm::script {

// What a command's parse function works on: its arguments, the command it fills in, the error.
struct ParseArgs {
    const std::vector<Token>& a;
    Command& cmd;
    std::string& error;
    const char* usage;  // the row's usage text

    // "usage: USAGE" (the row's own unless given) and false.
    bool Usage(const char* text = nullptr);
    // Exactly `n` arguments, else the usage error.
    bool Arity(size_t n, const char* text = nullptr);
    bool Number(const Token& t, double& out, const char* what);
    // A comparison into cmd.op.
    bool Comparison(const Token& t);
};

struct ScriptCommand {
    const char* name;
    const char* usage;  // shown after "usage: " when the arguments do not fit
    bool (*parse)(ParseArgs& p);
    // One of the two: a command done at once, or one that runs frames until it is done.
    bool (*execute)(Execution& exec, const Command& cmd, std::string& error);
    Execution::Progress (*advance)(Execution& exec, const Command& cmd, std::string& error);
};

// The row of a verb, or null. Adding a command is a row in one of the lists below and its
// functions beside it.
const ScriptCommand* FindCommand(std::string_view verb);

std::span<const ScriptCommand> WaitCommands();    // frames, wait, wait-until
std::span<const ScriptCommand> CheckCommands();   // expect, expect-log, print
std::span<const ScriptCommand> StateCommands();   // set, call
std::span<const ScriptCommand> InputCommands();   // press, stick, key, pointer, gamepad
std::span<const ScriptCommand> DeviceCommands();  // clock, screenshot

}  // namespace vm::script
