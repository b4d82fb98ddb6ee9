#pragma once

#include <string>

#include "app/game_app.h"

namespace vm {

// The whole executable: parses the flags, runs the game or one of its tools, returns the exit
// status.
int RunGame(int argc, char** argv);

// The game's flags; false with a one-line `error` naming the problem. `help` is set by --help.
bool ParseGameOptions(int argc, char** argv, GameOptions& options, bool& help, std::string& error);

}  // namespace vm
