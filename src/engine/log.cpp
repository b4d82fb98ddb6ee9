#include "platform/log.h"

#include <cstdio>

namespace vm {
namespace {

struct LogState {
    std::vector<LogLine> lines;
    bool echo = true;
};

LogState& State() {
    static LogState state;
    return state;
}

void Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    s.lines.push_back({level, std::string(text)});
    if (s.echo) {
        std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Error ? "error: " : "",
                     static_cast<int>(text.size()), text.data());
    }
}

}  // namespace

void Log::Message(std::string_view text) {
    Write(LogLevel::Message, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}
const std::vector<LogLine>& Log::Lines() {
    return State().lines;
}

bool Log::Contains(std::string_view text) {
    for (const LogLine& line : State().lines) {
        if (line.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void Log::Clear() {
    State().lines.clear();
}
void Log::SetEcho(bool echo) {
    State().echo = echo;
}

}  // namespace vm
