#pragma once
// The debug log: plain lines, a message or an error, to stderr and to an in-memory sink
// that tests and scenario scripts read back.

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

    // Every line since start-up (or since the last Clear), in order.
    static const std::vector<LogLine>& Lines();
    static bool Contains(std::string_view text);
    static void Clear();

    // Lines also go to stderr unless muted (tests mute the echo, the sink still records).
    static void SetEcho(bool echo);
};

}  // namespace vm
