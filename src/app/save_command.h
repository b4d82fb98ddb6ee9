#pragma once

namespace vm {

// `save dump FILE` prints the save file as one line of JSON; `save write JSON_FILE FILE` writes
// the record that JSON describes as a save file. argv[0] is "save". Exit status 0 on success,
// 1 when a file cannot be read, decoded or written (with a one-line message on stderr), 2 on bad
// arguments (with the usage line).
int RunSaveCommand(int argc, char** argv);

}  // namespace vm
