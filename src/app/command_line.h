#pragma once

#include <string>

#include "app/game_app.h"

namespace vm {

// The whole executable: parses the flags, runs the game or one of its tools, returns the exit
// status.
int RunGame(int argc, char** argv);

// What the command asks to print instead of playing.
enum class InfoRequest { None, Help, Version, Man };

// The game's flags; false with a one-line `error` naming the problem. `info` is set by --help,
// --version and --man (the manual page in roff).
bool ParseGameOptions(int argc, char** argv, GameOptions& options, InfoRequest& info,
                      std::string& error);

}  // namespace vm
