#include "platform/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>

namespace vm {
namespace {

// The sink keeps the latest lines only: the game logs as it plays (every row, every crash), and
// a long session must not grow with it. The log file keeps them all.
constexpr size_t kKeptLines = 2048;
constexpr size_t kUsualLineLength = 80;

struct LogState {
    std::mutex mutex;  // sound and storage may log from their own threads
    std::vector<LogLine> lines;
    // Texts of dropped lines, whose room the next lines take.
    std::vector<std::string> spare;
    bool echo = true;
    bool verbose = false;
    LogLevel level = LogLevel::Info;
    std::FILE* file = nullptr;
    // Line times count from here; the file's head gives the wall-clock time of the same moment.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::time_t startedWall = std::time(nullptr);
};

LogState& State() {
    static LogState state;
    return state;
}

// The start is taken when the program loads, not when the first line comes.
const bool kStarted = (State(), true);

bool Shown(const LogState& s, LogLevel level) {
    return static_cast<int>(level) <= static_cast<int>(s.level);
}

void WriteLine(std::FILE* to, const LogLine& line) {
    std::fprintf(to, "%8.3f %-7s %.*s\n", line.seconds, Log::LevelName(line.level),
                 static_cast<int>(line.text.size()), line.text.data());
}

void WriteHead(std::FILE* to, const LogState& s) {
    std::tm local{};
    localtime_r(&s.startedWall, &local);
    char when[64];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S %z", &local);
    std::fprintf(to, "Log of the start at %s; each line: seconds since then, level, text\n", when);
}

void Write(LogLevel level, std::string_view text, bool alert) {
    LogState& s = State();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - s.started).count();
    const std::lock_guard lock(s.mutex);
    if (s.lines.capacity() < kKeptLines) {
        // The sink's room is made with its first line: the lines of a long session then take
        // the room of the ones they push out, and a line written in play allocates nothing.
        s.lines.reserve(kKeptLines);
        s.spare.reserve(kKeptLines);
        while (s.spare.size() < kKeptLines) {
            s.spare.emplace_back().reserve(kUsualLineLength);
        }
    }
    if (s.lines.size() >= kKeptLines) {
        const size_t drop = kKeptLines / 4;
        for (size_t i = 0; i < drop; ++i) {
            s.spare.push_back(std::move(s.lines[i].text));
        }
        s.lines.erase(s.lines.begin(), s.lines.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    if (s.spare.empty()) {
        s.lines.push_back({level, std::string(text), seconds});
    } else {
        std::string room = std::move(s.spare.back());
        s.spare.pop_back();
        room.assign(text);
        s.lines.push_back({level, std::move(room), seconds});
    }
    const LogLine& line = s.lines.back();
    const bool shown = Shown(s, level);
    if (s.file && shown) {
        WriteLine(s.file, line);
        // A crash should still leave the lines before it.
        std::fflush(s.file);
    }
    if (s.echo && alert) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    } else if (s.echo && s.verbose && shown) {
        WriteLine(stderr, line);
    }
}

}  // namespace

void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text, false);
}
void Log::Warning(std::string_view text) {
    Write(LogLevel::Warning, text, false);
}
void Log::Info(std::string_view text) {
    Write(LogLevel::Info, text, false);
}
void Log::Debug(std::string_view text) {
    Write(LogLevel::Debug, text, false);
}
void Log::Message(std::string_view text) {
    Write(LogLevel::Info, text, false);
}
void Log::Alert(std::string_view text) {
    Write(LogLevel::Error, text, true);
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
    LogState& s = State();
    const std::lock_guard lock(s.mutex);
    for (LogLine& line : s.lines) {
        s.spare.push_back(std::move(line.text));
    }
    s.lines.clear();
}

namespace {

std::string KindOf(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        return "a link to a missing file";
    }
    if (S_ISDIR(st.st_mode)) {
        return "a folder";
    }
    if (S_ISFIFO(st.st_mode)) {
        return "a named pipe";
    }
    return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device" : "something else";
}

// Only a regular file is written to; O_NONBLOCK so that a named pipe in its place cannot hold the
// start up.
std::FILE* OpenRegular(const std::filesystem::path& file, bool append, std::string& reason) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : O_TRUNC);
    int fd = ::open(file.c_str(), flags, 0666);
    if (fd < 0) {
        reason = std::generic_category().message(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        reason = "it is not a regular file";
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, append ? "a" : "w");
    if (!f) {
        reason = std::generic_category().message(errno);
        ::close(fd);
    }
    return f;
}

}  // namespace

bool Log::OpenFile(const std::filesystem::path& file, std::string& error) {
    CloseFile();
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path previous =
        file.parent_path() / (file.stem().string() + ".1" + file.extension().string());
    const auto status = std::filesystem::symlink_status(file, ec);
    if (std::filesystem::exists(status) &&
        !std::filesystem::is_regular_file(std::filesystem::status(file, ec))) {
        // A pipe, a folder or a link is not a log; moved to log.1.txt it would cost the last
        // start's log.
        error = "the log file " + file.string() + " is " + KindOf(file) + ", not a regular file";
        return false;
    }
    // The previous start's log is never truncated: when it cannot become log.1.txt (a folder in
    // that place), this start's lines follow it in the same file.
    std::string rotation;
    bool append = false;
    if (std::filesystem::exists(status)) {
        std::filesystem::rename(file, previous, ec);
        if (ec) {
            append = true;
            rotation = "The previous log could not be kept as " + previous.string() + " (" +
                       ec.message() + "); this start's lines follow it in " + file.string();
        }
    }
    std::string reason;
    std::FILE* f = OpenRegular(file, append, reason);
    if (!f) {
        error = "cannot write the log file " + file.string() + ": " + reason;
        return false;
    }
    {
        LogState& s = State();
        const std::lock_guard lock(s.mutex);
        WriteHead(f, s);
        for (const LogLine& line : s.lines) {
            if (Shown(s, line.level)) {
                WriteLine(f, line);
            }
        }
        std::fflush(f);
        s.file = f;
    }
    if (!rotation.empty()) {
        Error(rotation);
    }
    return true;
}

void Log::CloseFile() {
    LogState& s = State();
    const std::lock_guard lock(s.mutex);
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
}

void Log::SetVerbose(bool verbose) {
    State().verbose = verbose;
}
void Log::SetEcho(bool echo) {
    State().echo = echo;
}
void Log::SetLevel(LogLevel level) {
    LogState& s = State();
    const std::lock_guard lock(s.mutex);
    s.level = level;
}
LogLevel Log::Level() {
    return State().level;
}

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return "error";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Info:
            return "info";
        case LogLevel::Debug:
            return "debug";
    }
    return "info";
}

std::optional<LogLevel> Log::ParseLevel(std::string_view name) {
    for (LogLevel level : {LogLevel::Error, LogLevel::Warning, LogLevel::Info, LogLevel::Debug}) {
        if (name == LevelName(level)) {
            return level;
        }
    }
    return std::nullopt;
}

}  // namespace vm
