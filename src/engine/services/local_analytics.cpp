// Analytics kept on the device: one JSON object a line in analytics.jsonl in the data folder,
// {"event": NAME, "params": {NAME: VALUE, ...}} with the parameters in the order they were given.
//
// Nothing is lost to a full disk or a bad file: an append that fails is told once, its events
// wait in memory (the oldest dropped past FileCaps::kAnalyticsPendingEvents) and go out with the
// next append that works. A last line cut short by a crash or a full disk is removed at the first
// append, so that no event is glued onto it. Past FileCaps::kAnalyticsRotation the file becomes
// analytics.1.jsonl (replacing the one before) and a new file starts.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/browser/browser.h"
#include "engine/services/local_services.h"
#include "engine/services/stand_ins.h"
#include "platform/log.h"
#include "platform/storage.h"

namespace vm::detail {

namespace {

std::string ErrnoText(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// The file descriptor of an open append, closed on every way out.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Opens for appending only a regular file; O_NONBLOCK so that a named pipe without a reader
// fails at once instead of holding the game up.
int OpenForAppend(const std::filesystem::path& path, struct stat& st, std::string& reason) {
    const std::string kind = NotARegularFile(path);
    if (!kind.empty() && kind != "a link to a missing file") {
        reason = "it is " + kind + ", not a regular file";
        return -1;
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        reason = ErrnoText(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        reason = "it is not a regular file";
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, std::string_view bytes, std::string& reason) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            reason = ErrnoText(errno);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

class LocalAnalytics final : public AnalyticsService {
  public:
    ~LocalAnalytics() override {
        // What a full disk held back gets one more chance at the end (quietly: the log may be
        // gone by now).
        if (ready_ && !pending_.empty()) {
            std::string reason;
            Append(FilePath(), reason);
        }
    }

    void CheckAndFixDependencies(std::function<void()> onDone) override {
        ServiceQueue::Post(
            [this, onDone = std::move(onDone)] {
                ready_ = true;
                Flush();
                if (onDone) {
                    onDone();
                }
            },
            LocalServices::Current().analyticsCheckSeconds);
    }

    void LogEvent(std::string_view name, std::vector<AnalyticsParameter> parameters) override {
        nlohmann::ordered_json params = nlohmann::ordered_json::object();
        for (AnalyticsParameter& p : parameters) {
            std::visit([&](auto& value) { params[p.name] = std::move(value); }, p.value);
        }
        nlohmann::ordered_json event;
        event["event"] = std::string(name);
        event["params"] = std::move(params);
        // A parameter string that is not UTF-8 must not lose the whole event.
        pending_.push_back(event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        if (pending_.size() > FileCaps::kAnalyticsPendingEvents) {
            pending_.pop_front();
            if (!dropLogged_) {
                dropLogged_ = true;
                Log::Error("Analytics: more than " +
                           std::to_string(FileCaps::kAnalyticsPendingEvents) +
                           " events wait to be written; the oldest are dropped");
            }
        }
        if (ready_) {
            Flush();
        }
    }

  private:
    static std::filesystem::path FilePath() { return Paths::DataDirectory() / "analytics.jsonl"; }

    void Flush() {
        if (pending_.empty()) {
            return;
        }
        const std::filesystem::path path = FilePath();
        std::string reason;
        if (!Append(path, reason)) {
            if (!failureLogged_) {
                failureLogged_ = true;
                Log::Error("Analytics: cannot append to " + path.string() + ": " + reason +
                           "; events are kept in memory and written when it works again");
            }
            return;
        }
        if (failureLogged_) {
            failureLogged_ = false;
            Log::Message("Analytics: " + path.string() + " takes events again");
        }
        dropLogged_ = false;
        Browser::FilesChanged();
    }

    // Every waiting event, or none: a write cut short is taken back.
    bool Append(const std::filesystem::path& path, std::string& reason) {
        struct stat st {};
        Fd fd(OpenForAppend(path, st, reason));
        if (fd.get() < 0) {
            return false;
        }
        if (!checked_ && !RepairLastLine(path, fd.get(), st, reason)) {
            return false;
        }
        checked_ = true;
        std::string text;
        for (const std::string& line : pending_) {
            text += line;
            text += '\n';
        }
        if (st.st_size > 0 && !rotationRefused_ &&
            static_cast<std::uintmax_t>(st.st_size) + text.size() > FileCaps::kAnalyticsRotation) {
            return Rotate(path, text, reason);
        }
        if (!WriteAll(fd.get(), text, reason)) {
            // Half a line left behind would swallow the next event; when even that fails, the
            // next append starts by checking the last line again.
            if (::ftruncate(fd.get(), st.st_size) != 0) {
                checked_ = false;
            }
            return false;
        }
        pending_.clear();
        return true;
    }

    // The previous file is kept as analytics.1.jsonl; the waiting events start the new one.
    bool Rotate(const std::filesystem::path& path, const std::string& text, std::string& reason) {
        const std::filesystem::path previous = path.parent_path() / "analytics.1.jsonl";
        if (::rename(WriteTarget(path).c_str(), previous.c_str()) != 0) {
            // Events matter more than the size: they go on into the same file.
            rotationRefused_ = true;
            Log::Error("Analytics: " + path.string() + " is past " +
                       std::to_string(FileCaps::kAnalyticsRotation) + " bytes but cannot become " +
                       previous.string() + " (" + ErrnoText(errno) +
                       "); events go on into the same file");
            return Append(path, reason);
        }
        Log::Message("Analytics: " + path.string() + " is kept as " + previous.string() +
                     " and a new file started");
        struct stat st {};
        Fd fd(OpenForAppend(path, st, reason));
        if (fd.get() < 0 || !WriteAll(fd.get(), text, reason)) {
            if (fd.get() >= 0 && ::ftruncate(fd.get(), 0) != 0) {
                checked_ = false;
            }
            return false;
        }
        pending_.clear();
        return true;
    }

    // A last line without its line end was cut short (a crash, a full disk): it is removed.
    bool RepairLastLine(const std::filesystem::path& path, int appendFd, struct stat& st,
                        std::string& reason) {
        if (st.st_size == 0) {
            return true;
        }
        Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (fd.get() < 0) {
            reason = ErrnoText(errno);
            return false;
        }
        const off_t end = st.st_size;
        char last = 0;
        if (::pread(fd.get(), &last, 1, end - 1) != 1) {
            reason = ErrnoText(errno);
            return false;
        }
        if (last == '\n') {
            return true;
        }
        char buffer[4096];
        off_t keep = 0;
        for (off_t at = end; at > 0 && keep == 0;) {
            const off_t from =
                at > static_cast<off_t>(sizeof buffer) ? at - static_cast<off_t>(sizeof buffer) : 0;
            const auto want = static_cast<std::size_t>(at - from);
            if (::pread(fd.get(), buffer, want, from) != static_cast<ssize_t>(want)) {
                reason = "its last line cannot be read back: " + ErrnoText(errno);
                return false;
            }
            for (std::size_t i = want; i > 0; --i) {
                if (buffer[i - 1] == '\n') {
                    keep = from + static_cast<off_t>(i);
                    break;
                }
            }
            at = from;
        }
        if (::ftruncate(appendFd, keep) != 0) {
            reason = "its last line is cut short and cannot be removed: " + ErrnoText(errno);
            return false;
        }
        Log::Message("Analytics: the last line of " + path.string() + " was cut short (" +
                     std::to_string(end - keep) + " bytes); it is removed");
        st.st_size = keep;
        return true;
    }

    bool ready_ = false;
    // The last line of the file has been checked since this process started.
    bool checked_ = false;
    bool failureLogged_ = false;
    bool dropLogged_ = false;
    // The file could not be rotated this session: it grows instead.
    bool rotationRefused_ = false;
    std::deque<std::string> pending_;
};

}  // namespace

std::unique_ptr<AnalyticsService> MakeLocalAnalytics() {
    return std::make_unique<LocalAnalytics>();
}

}  // namespace vm::detail
