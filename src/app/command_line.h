#pragma once

namespace vm {

// The whole executable: parses the flags, runs the game or one of its tools, returns the exit status.
int RunGame(int argc, char** argv);

}  // namespace vm
