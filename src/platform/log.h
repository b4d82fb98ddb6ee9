#pragma once
// The log: plain lines, a message or an error, to an in-memory sink that tests and scenario
// scripts read back and, once a run has opened one, to the log file. The terminal shows only
// alerts, the lines a player must act on (a save kept aside, no sound device, broken content),
// unless the run is verbose, which echoes every line.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

enum class LogLevel { Message, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
  public:
    static void Message(std::string_view text);
    static void Error(std::string_view text);
    // An error the player must act on: recorded as an error and always shown on the terminal,
    // as it is written (callers name the game or the file themselves).
    static void Alert(std::string_view text);

    // The latest lines since start-up (or since the last Clear), in order: the last few
    // thousand (the log file has every line).
    static const std::vector<LogLine>& Lines();
    static bool Contains(std::string_view text);
    static void Clear();

    // Starts writing to `file` (log.txt): the file of the previous start is kept as log.1.txt
    // beside it, and the lines already in the sink are written first. False with `error` when
    // the file cannot be opened; the sink and the terminal go on without it.
    static bool OpenFile(const std::filesystem::path& file, std::string& error);
    static void CloseFile();

    // The terminal: alerts only by default, every line when verbose, nothing when muted (tests
    // mute it; the sink and the file still record).
    static void SetVerbose(bool verbose);
    static void SetEcho(bool echo);
};

}  // namespace vm
