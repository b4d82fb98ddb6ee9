#pragma once
// The log: lines at a level (error, warning, info, debug), each with the seconds since start, to
// an in-memory sink that tests and scenario scripts read back and, once a run has opened one, to
// the log file. The sink keeps every level; the file and the verbose terminal take the lines up
// to the chosen level (info unless set), so the per-frame and per-touch debug lines stay out of
// them by default. The terminal shows only alerts, the lines a player must act on (a save kept
// aside, no sound device, broken content), unless the run is verbose.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

// From the most to the least urgent: a level lets through itself and those before it.
enum class LogLevel { Error, Warning, Info, Debug };

struct LogLine {
    LogLevel level;
    std::string text;
    double seconds = 0;  // since the process started
};

class Log {
  public:
    static void Error(std::string_view text);
    static void Warning(std::string_view text);
    static void Info(std::string_view text);
    // Lines of every frame or every touch: in the sink always, in the file only at debug level.
    static void Debug(std::string_view text);
    // The same as Info.
    static void Message(std::string_view text);
    // An error the player must act on: recorded as an error and always shown on the terminal,
    // as it is written (callers name the game or the file themselves).
    static void Alert(std::string_view text);

    // The latest lines since start-up (or since the last Clear), in order: the last few
    // thousand (the log file has every line).
    static const std::vector<LogLine>& Lines();
    static bool Contains(std::string_view text);
    static void Clear();

    // Starts writing to `file` (log.txt): the file of the previous start is kept as log.1.txt
    // beside it. The file opens with the wall-clock time of the start, then the lines already in
    // the sink. Each line: the seconds since start, the level, the text. False with `error` when
    // the file cannot be opened; the sink and the terminal go on without it.
    static bool OpenFile(const std::filesystem::path& file, std::string& error);
    static void CloseFile();

    // The terminal: alerts only by default, every line when verbose, nothing when muted (tests
    // mute it; the sink and the file still record).
    static void SetVerbose(bool verbose);
    static void SetEcho(bool echo);
    // The least urgent level that reaches the file and the verbose terminal.
    static void SetLevel(LogLevel level);
    static LogLevel Level();

    // "error", "warning", "info", "debug".
    static const char* LevelName(LogLevel level);
    static std::optional<LogLevel> ParseLevel(std::string_view name);
};

}  // namespace vm
