#pragma once
// Runs the game executable (or any shell command) as a child process, for the tests that check
// the game from outside the way a user or a script would.

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vm::test {

struct ProcessOutcome {
    int status = -1;     // the exit status, or -1 when the command could not run or was killed
    std::string output;  // what the command wrote to its standard output
};

// One single-quoted shell word, whatever the text holds.
inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// The game executable followed by each argument as its own quoted word.
inline std::string GameCommand(const std::vector<std::string>& args) {
    std::string command = ShellQuote(VM_GAME_BINARY);
    for (const std::string& a : args) {
        command += ' ';
        command += ShellQuote(a);
    }
    return command;
}

inline ProcessOutcome RunShell(const std::string& command) {
    ProcessOutcome o;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return o;
    }
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) {
        o.output.append(buf, n);
    }
    const int raw = pclose(pipe);
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return o;
}

}  // namespace vm::test
