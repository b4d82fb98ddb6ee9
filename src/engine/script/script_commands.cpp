// Finds a verb's row in the command table and gives parse functions their argument checks.
#include "engine/script/script_commands.h"

#include <array>

namespace vm::script {

// Looks up a verb by scanning five groups of table rows in order, and offers the checks that a
// row's parse function runs on its arguments. Each check returns false after writing the error, so
// checks chain with && and the first failure is the one reported.
bool ParseArgs::Usage(const char* text) {
    error = std::string("usage: ") + (text ? text : usage);
    return false;
}

bool ParseArgs::Arity(size_t n, const char* text) {
    return a.size() == n || Usage(text);
}

bool ParseArgs::Number(const Token& t, double& out, const char* what) {
    // Quoted digits are text, so "5" in quotes is refused where a bare 5 passes.
    if (t.quoted || !ParseNumber(t.text, out)) {
        error = std::string(what) + " is a number, got " + t.text;
        return false;
    }
    return true;
}

bool ParseArgs::Comparison(const Token& t) {
    if (!ParseOp(t.text, cmd.op)) {
        error = "unknown comparison " + t.text + " (== != < <= > >= ~=)";
        return false;
    }
    return true;
}

const ScriptCommand* FindCommand(std::string_view verb) {
    static const std::array<std::span<const ScriptCommand>, 5> kGroups = {
        WaitCommands(), CheckCommands(), StateCommands(), InputCommands(), DeviceCommands()};
    for (std::span<const ScriptCommand> group : kGroups) {
        // Taken by reference because the returned address must lead into the table, not to a loop
        // copy.
        for (const ScriptCommand& command : group) {
            if (verb == command.name) {
                return &command;
            }
        }
    }
    return nullptr;
}

}  // namespace vm::script
