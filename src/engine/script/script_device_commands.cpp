// Commands on the device around the game: the local clock and the screen's picture.
#include "engine/script/script_commands.h"
#include "platform/clock.h"
#include "platform/storage.h"

namespace vm::script {

namespace {

// Moves the local clock by a number of minutes and has the host take a screenshot. The parse
// functions leave the minutes in cmd.number and the path in cmd.name, and the matching execute
// functions read them back from there.
bool ParseClock(ParseArgs& p) {
    return p.Arity(1) && p.Number(p.a[0], p.cmd.number, "MINUTES");
}

bool AdvanceClock(Execution&, const Command& cmd, std::string&) {
    Clock::AdvanceMinutes(cmd.number);
    return true;
}

bool ParseScreenshot(ParseArgs& p) {
    if (!p.Arity(1)) {
        return false;
    }
    p.cmd.name = p.a[0].text;
    return true;
}

bool Screenshot(Execution& exec, const Command& cmd, std::string& error) {
    // A host may leave this hook unset; the line then fails with a message.
    if (!exec.host().screenshot) {
        return exec.Unavailable("rendering", cmd, error);
    }
    std::filesystem::path file = cmd.name;
    // `shots/a.png` lands under the data directory, while an absolute path is used as written.
    if (file.is_relative()) {
        file = Paths::DataDirectory() / file;
    }
    std::string err;
    if (!exec.host().screenshot(file, err)) {
        error = cmd.source + ": " + err;
        return false;
    }
    return true;
}

constexpr ScriptCommand kCommands[] = {
    {"clock", "clock +MINUTES", ParseClock, AdvanceClock, nullptr},
    {"screenshot", "screenshot PATH", ParseScreenshot, Screenshot, nullptr},
};

}  // namespace

std::span<const ScriptCommand> DeviceCommands() {
    return kCommands;
}

}  // namespace vm::script
