/*
 * Locates the per-user folders, reads and atomically replaces files, and keeps typed settings as
 * JSON on top of both. A lookup goes through the override if one is set, then the XDG variables,
 * then the home folder. A write fills a temporary file beside its target and renames it into
 * place; leftovers of dead writers are swept by name. The two settings stores load on first use
 * and write the whole file after each change. Paths::Configure raises a generation number that
 * makes both stores reload from the new folder at their next access.
 */
#include "platform/storage.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "engine/browser/browser.h"
#include "platform/log.h"
#include "platform/number_text.h"

namespace vm {
namespace fs = std::filesystem;

namespace {

// Appended to XDG and home folders, which are shared with other programs, but not to an override,
// which is taken as ours alone.
constexpr const char* kAppFolder = "vantry-mobbel";

// While this is set, the XDG variables and the home folder play no part in choosing the folders.
std::optional<fs::path> g_override;
// Compared by the settings stores with the value they were built under; a difference means their
// file path may be out of date.
std::uint64_t g_pathsGeneration = 0;
std::atomic<AtomicWriteFault> g_fault{AtomicWriteFault::None};

// Takes the number as an argument so that a caller can save errno before further system calls
// change it.
std::string ErrnoText(int err) {
    return std::error_code(err, std::generic_category()).message();
}

std::string Quoted(const fs::path& path) {
    // Built by appending: g++ 12 warns falsely (-Wrestrict) on "'" + std::string&& at -O3.
    std::string quoted = "'";
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

// XDG: an unset, empty or relative value means "use the default".
std::optional<fs::path> AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    fs::path path(value);
    if (!path.is_absolute()) {
        return std::nullopt;
    }
    return path;
}

fs::path Home() {
    if (auto home = AbsoluteEnv("HOME")) {
        return *home;
    }
    // Reached when HOME is unset, empty or relative; the account database is then the next source.
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        fs::path dir(pw->pw_dir);
        if (dir.is_absolute()) {
            return dir;
        }
    }
    // No home at all (a bare service account): a per-user folder in the system's temp space
    // is still better than the working directory.
    static bool warned = false;
    // Home() runs on many path lookups, so the warning is limited to one per process.
    if (!warned) {
        warned = true;
        Log::Warning("No home folder found; keeping files in the temporary folder");
    }
    std::error_code ec;
    // The error_code overload is used because the other one throws when the temporary folder is
    // unusable.
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec || !tmp.is_absolute()) {
        tmp = "/tmp";
    }
    // The user id keeps accounts apart in a shared folder: user 1000 gets /tmp/vantry-mobbel-1000
    // when the temporary folder is /tmp.
    return tmp / ("vantry-mobbel-" + std::to_string(getuid()));
}

// Works out a path without creating it. For the data folder, an override of /run1 gives
// /run1/data, XDG_DATA_HOME=/srv/d gives /srv/d/vantry-mobbel, and with neither the result is
// .local/share/vantry-mobbel under Home().
fs::path Locate(const char* xdgVariable, const fs::path& homeRelative, const char* overrideSub) {
    if (g_override) {
        return *g_override / overrideSub;
    }
    if (auto base = AbsoluteEnv(xdgVariable)) {
        return *base / kAppFolder;
    }
    return Home() / homeRelative / kAppFolder;
}

// Returns the path even when the folder could not be created, so the caller meets the failure
// again when it opens a file there. Paths::CheckUsable is the way to get such a failure back as a
// result.
fs::path Resolve(const char* xdgVariable, const fs::path& homeRelative, const char* overrideSub) {
    fs::path dir = Locate(xdgVariable, homeRelative, overrideSub);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        Log::Error("Cannot create folder " + Quoted(dir) + ": " + ec.message());
    }
    return dir;
}

// The XDG_PICTURES_DIR line of user-dirs.dirs: "$HOME/yyy" or "/absolute/path", the last
// line winning as in the shell that normally reads the file. Anything else is not trusted.
std::optional<fs::path> UserPicturesDir() {
    const fs::path config = AbsoluteEnv("XDG_CONFIG_HOME").value_or(Home() / ".config");
    std::string error;
    // The file is optional: a failed read drops the error text, and the caller falls back to
    // Pictures under the home folder.
    std::optional<std::string> text = ReadFile(config / "user-dirs.dirs", error);
    if (!text) {
        return std::nullopt;
    }
    std::optional<fs::path> found;
    std::string_view rest(*text);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        // Without a final newline end is npos, and substr then takes all that remains, so the last
        // line is parsed too.
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
        if (!line.starts_with(kKey)) {
            continue;
        }
        line.remove_prefix(kKey.size());
        while (!line.empty() &&
               (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        // The length test must come first: a lone quote would pass as both front and back, and
        // size() - 2 below would wrap around.
        if (line.size() < 2 || line.front() != '"' || line.back() != '"') {
            continue;
        }
        line = line.substr(1, line.size() - 2);
        if (line.find_first_of("\"\\`") != std::string_view::npos) {
            continue;  // shell quoting we do not interpret
        }
        fs::path dir;
        constexpr std::string_view kHome = "$HOME";
        // The character after $HOME must be a slash or the end, so that "$HOMEWORK/a" is not read
        // as a folder under the home folder.
        if (line.starts_with(kHome) && (line.size() == kHome.size() || line[kHome.size()] == '/')) {
            line.remove_prefix(kHome.size());
            // Joining an absolute path with operator/ would discard Home(), so the leading slashes
            // have to go: "$HOME/Bilder" is joined as "Bilder".
            while (line.starts_with('/')) {
                line.remove_prefix(1);
            }
            dir = Home() / std::string(line);
        } else if (line.starts_with('/') && line.find('$') == std::string_view::npos) {
            dir = std::string(line);
        } else {
            continue;
        }
        // Each usable line overwrites the one before. A later line that was skipped above leaves
        // the earlier result standing.
        found = dir.lexically_normal();
    }
    return found;
}

// Writes all the bytes or returns false with the cause in reason. After a failure the file may
// hold part of the contents, so the caller has to discard it.
bool WriteAll(int fd, std::string_view bytes, std::string& reason) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    bool faultInjected = g_fault.load() == AtomicWriteFault::OnWrite;
    if (faultInjected) {
        left /= 2;  // a torn write: half the contents, then the device fails
    }
    while (left > 0) {
        // write() may take fewer bytes than offered: if 4 of 10 are taken, data moves on by 4 and
        // the next round offers the other 6.
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            // A signal arrived before anything was written, so the same range is offered again.
            if (errno == EINTR) {
                continue;
            }
            reason = ErrnoText(errno);
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // The shortened write itself succeeded, so the failure is made here: of 9 bytes, 4 are in the
    // file by now.
    if (faultInjected) {
        reason = ErrnoText(EIO) + " (injected)";
        return false;
    }
    return true;
}

// Both the writer and the sweep build on this prefix, so the two agree on which files are
// temporary. For settings.json it is ".settings.json.tmp.".
std::string TempPrefixFor(const fs::path& target) {
    return "." + target.filename().string() + ".tmp.";
}

// A name nobody else uses in that folder: hidden, with the process id and a counter.
fs::path TempNameFor(const fs::path& target, unsigned attempt) {
    // Atomic, so two threads writing the same target get different names. The process id comes
    // first after the prefix because WriterIsGone reads the digits up to the first dot, as in
    // ".settings.json.tmp.4242.0.0".
    static std::atomic<unsigned> counter{0};
    std::string name = TempPrefixFor(target) + std::to_string(getpid()) + "." +
                       std::to_string(counter++) + "." + std::to_string(attempt);
    // The same folder as the target, since rename() cannot move a file between file systems.
    return target.parent_path() / name;
}

// Whether the process that named a temporary file is gone. A name that does not parse is not
// ours to remove.
bool WriterIsGone(std::string_view rest) {
    // rest is what follows the prefix, such as "4242.0.0"; here the process id would be 4242.
    const size_t dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0) {
        return false;
    }
    long pid = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + dot, pid);
    // Parsing must stop exactly at the dot, so "42x.0.0" is refused. Zero and negative numbers are
    // refused because kill() takes them to mean groups of processes.
    if (ec != std::errc() || end != rest.data() + dot || pid <= 0) {
        return false;
    }
    // Another thread of this process may be in the middle of writing that file.
    if (pid == static_cast<long>(getpid())) {
        return false;
    }
    // Signal 0 delivers nothing and only tests whether the process exists. EPERM means it exists
    // under another user, so only ESRCH counts as gone. If the number has since been reused, the
    // file simply stays.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The rename is an entry in the folder, so the folder needs its own flush after the file's for the
// new name to survive a power loss. One that cannot be opened is passed over silently.
void SyncDirectory(const fs::path& dir) {
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) {
        return;
    }
    // The new file is already in place; a folder that cannot be flushed only weakens the
    // guarantee against power loss, so this is logged rather than reported as a failed write.
    if (::fsync(dfd) != 0 && errno != EINVAL && errno != EROFS) {
        Log::Error("Cannot flush folder " + Quoted(dir) + ": " + ErrnoText(errno));
    }
    ::close(dfd);
}

}  // namespace

// Call this while no other thread is looking up folders, as the override and the generation have
// no lock.
void Paths::Configure(std::optional<fs::path> dataDirOverride) {
    if (dataDirOverride) {
        std::error_code ec;
        // Made absolute now, so that a later change of working directory does not move the
        // folders: "out/./run" set in /work stays /work/out/run.
        fs::path absolute = fs::absolute(*dataDirOverride, ec);
        g_override = ec ? *dataDirOverride : absolute.lexically_normal();
    } else {
        g_override.reset();
    }
    // Raised even when the folder is the same as before. The next access to a settings store then
    // destroys the old object, so a SettingsStore reference must not be kept across this call.
    ++g_pathsGeneration;
}

fs::path Paths::DataDirectory() {
    return Resolve("XDG_DATA_HOME", ".local/share", "data");
}
fs::path Paths::ConfigDirectory() {
    return Resolve("XDG_CONFIG_HOME", ".config", "config");
}
fs::path Paths::CacheDirectory() {
    return Resolve("XDG_CACHE_HOME", ".cache", "cache");
}
fs::path Paths::StateDirectory() {
    return Resolve("XDG_STATE_HOME", ".local/state", "state");
}

// The pictures folder has no XDG environment variable here but a line in a file. With
// XDG_PICTURES_DIR="$HOME/Bilder" the result is Bilder/vantry-mobbel under the home folder. As in
// Resolve, a failed creation is logged and the path still returned.
fs::path Paths::PicturesDirectory() {
    fs::path dir = g_override ? *g_override / "pictures"
                              : UserPicturesDir().value_or(Home() / "Pictures") / kAppFolder;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        Log::Error("Cannot create folder " + Quoted(dir) + ": " + ec.message());
    }
    return dir;
}

// Uses Locate rather than Resolve so that a creation failure goes into error instead of the log.
// It stops at the first unusable folder, and the pictures folder is not tested.
bool Paths::CheckUsable(std::string& error) {
    const fs::path dirs[] = {Locate("XDG_DATA_HOME", ".local/share", "data"),
                             Locate("XDG_CONFIG_HOME", ".config", "config"),
                             Locate("XDG_CACHE_HOME", ".cache", "cache"),
                             Locate("XDG_STATE_HOME", ".local/state", "state")};
    for (const fs::path& dir : dirs) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        // is_directory resets ec, so a path that exists as something else can arrive here without
        // an error; ENOTDIR then supplies the text.
        if (ec || !fs::is_directory(dir, ec)) {
            error = "cannot use " + Quoted(dir) +
                    " as a folder: " + (ec ? ec.message() : ErrnoText(ENOTDIR));
            return false;
        }
        // Permission bits do not tell everything (a read-only mount, an ACL): try it.
        const fs::path probe = dir / (".probe." + std::to_string(getpid()));
        // O_EXCL makes the test prove that a new entry can be created, which is what writing a
        // temporary file needs.
        int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = "cannot write in " + Quoted(dir) + ": " + ErrnoText(errno);
            return false;
        }
        ::close(fd);
        ::unlink(probe.c_str());
    }
    return true;
}

// Follows the links one at a time because the final target need not exist yet: a link to a missing
// file yields the missing file's path, and the write then creates it there. A path that is no link
// comes back as it is.
fs::path WriteTarget(const fs::path& path) {
    fs::path at = path;
    // As many hops as the system itself follows; a longer chain is written over like a file.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) {
            return at;
        }
        fs::path next = fs::read_symlink(at, ec);
        if (ec) {
            return at;
        }
        // A relative link counts from the folder holding the link: /a/cfg/s.json pointing to
        // ../real/s.json leads to /a/real/s.json.
        at = next.is_absolute() ? next : (at.parent_path() / next).lexically_normal();
    }
    return at;
}

namespace {

// Temporary files of writers killed mid-write, swept the first time this process writes there.
void SweepOnce(const fs::path& target) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    const std::lock_guard lock(mutex);
    // insert() reports true only for a path not seen before. The lock is held during the sweep, so
    // other threads wait until it has finished.
    if (swept.insert(target.string()).second) {
        RemoveStaleTemporaryFiles(target);
    }
}

}  // namespace

// The fault stays in force for later writes until it is set back to None.
void SetAtomicWriteFaultForTesting(AtomicWriteFault fault) {
    g_fault.store(fault);
}

// Replaces the file as a whole: another process opening the path gets either the old contents or
// the new, not a mixture. The order is what ensures this: write, flush, close, rename, then flush
// the folder. On false, error holds the full message.
bool WriteFileAtomic(const fs::path& path, std::string_view bytes, std::string& error) {
    // Catches an empty path and one ending in a slash, neither of which names a file.
    if (path.filename().empty()) {
        error = "Cannot write " + Quoted(path) + ": not a file name";
        return false;
    }
    // Through a link to its target, so that the rename below replaces the target, not the link.
    const fs::path target = WriteTarget(path);
    fs::path dir = target.parent_path();
    // A bare name such as "a.txt" has an empty parent, which open() in SyncDirectory could not
    // use.
    if (dir.empty()) {
        dir = ".";
    }
    SweepOnce(target);

    fs::path temp;
    int fd = -1;
    // Only a name already taken is worth another try, and each try gets a fresh name. Other
    // errors, such as a missing folder, end the loop at once with errno still set for the message.
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TempNameFor(target, attempt);
        // O_EXCL guarantees that the file is new and that no existing file or link is written
        // through. The mode is narrowed by the process's umask.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        error = "Cannot write " + Quoted(path) + ": cannot create a temporary file in " +
                Quoted(dir) + ": " + ErrnoText(errno);
        return false;
    }

    // Common exit for failures before the rename has taken effect. The reason arrives as finished
    // text because close() and unlink() here may change errno.
    auto fail = [&](const std::string& stage, const std::string& reason) {
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(temp.c_str());
        error = "Cannot write " + Quoted(path) + ": " + stage + ": " + reason +
                "; the previous file is unchanged";
        return false;
    };

    std::string reason;
    if (!WriteAll(fd, bytes, reason)) {
        return fail("writing failed", reason);
    }
    // Has to precede the rename: otherwise, after a power loss, the name could already lead to the
    // new file while its contents had not reached the disk.
    if (::fsync(fd) != 0) {
        return fail("flushing to disk failed", ErrnoText(errno));
    }
    int closeResult = ::close(fd);
    // Cleared before the result is looked at: the descriptor must not be closed again in fail, as
    // another thread may have been given the same number.
    fd = -1;
    if (closeResult != 0) {
        return fail("closing failed", ErrnoText(errno));
    }
    // At this point the temporary file is complete and closed, so this fault exercises the case
    // where only the replacement is missing.
    if (g_fault.load() == AtomicWriteFault::BeforeRename) {
        return fail("renaming into place failed", ErrnoText(EIO) + " (injected)");
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        return fail("renaming into place failed", ErrnoText(errno));
    }
    SyncDirectory(dir);
    Browser::FilesChanged();
    return true;
}

namespace {

// The phrases carry their own article because ReadFile places them after "it is ".
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

std::string SizeText(std::uintmax_t bytes) {
    return std::to_string(bytes) + " bytes";
}

}  // namespace

// An empty result means either a regular file or nothing that can be named, such as a missing
// path, so it is no proof that the file exists.
std::string NotARegularFile(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        return S_ISREG(st.st_mode) ? std::string() : KindOf(st.st_mode);
    }
    // Saved because lstat() below may overwrite it, and it tells the two kinds of broken link
    // apart: ENOENT for a missing target, something else such as ELOOP for links that go in a
    // circle.
    const int err = errno;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        return err == ENOENT ? "a link to a missing file" : "a link that cannot be followed";
    }
    return {};
}

// An empty file gives an empty string, not nullopt, so callers must test the optional and not the
// text. The error is written only on failure.
std::optional<std::string> ReadFile(const fs::path& path, std::string& error,
                                    std::uintmax_t maxBytes) {
    auto refuse = [&](const std::string& why) -> std::optional<std::string> {
        error = "Cannot read " + Quoted(path) + ": " + why;
        return std::nullopt;
    };
    // Looked at before opening: a device is never opened, and a named pipe is opened without
    // waiting for a writer (O_NONBLOCK) in case it appears between the two calls.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Kept because NotARegularFile makes system calls of its own before the text is built.
        const int err = errno;
        const std::string kind = NotARegularFile(path);
        return refuse(kind.empty() ? ErrnoText(err) : "it is " + kind);
    }
    if (!S_ISREG(st.st_mode)) {
        return refuse("it is " + KindOf(st.st_mode) + ", not a regular file");
    }
    // Refuses an oversized file before reading any of it. A file of exactly maxBytes is accepted.
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        return refuse("it is " + SizeText(static_cast<std::uintmax_t>(st.st_size)) +
                      ", more than such a file may be (" + SizeText(maxBytes) +
                      "), and was not read");
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return refuse(ErrnoText(errno));
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse("it is " + KindOf(st.st_mode) + ", not a regular file");
    }
    std::string contents;
    // Only saves reallocations; the loop reads until the end whatever size was reported.
    if (st.st_size > 0) {
        contents.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int err = errno;
            ::close(fd);
            return refuse(ErrnoText(err));
        }
        if (n == 0) {
            break;
        }
        // The size was within maxBytes before this append, so contents exceeds the limit by at
        // most one buffer, 16384 bytes, before the test below ends the read.
        contents.append(buffer, static_cast<std::size_t>(n));
        // A file that grows while it is read (or reports no size, as /proc does) is still capped.
        if (contents.size() > maxBytes) {
            ::close(fd);
            return refuse("it is more than such a file may be (" + SizeText(maxBytes) +
                          "), and was not read");
        }
    }
    ::close(fd);
    return contents;
}

// Follows links, so a link to a regular file counts, while a folder, a dangling link or a failed
// lookup gives false.
bool FileExists(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Looks at the entry itself without following it, so a dangling link counts here although
// FileExists says false.
bool PathExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Deletes temporary files of this target whose writer has died and returns how many went. The
// target itself need not exist, and a folder that cannot be read ends the scan without an error.
int RemoveStaleTemporaryFiles(const fs::path& target) {
    const std::string prefix = TempPrefixFor(target);
    fs::path dir = target.parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // A name must be longer than the prefix, so there is something left for WriterIsGone to
        // parse.
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            !it->is_regular_file(typeError)) {
            continue;
        }
        if (WriterIsGone(std::string_view(name).substr(prefix.size())) &&
            ::unlink(it->path().c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

// rename() that fails with EEXIST rather than replace `to`; ENOSYS where the system has none (the
// browser's file system).
int RenameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef __EMSCRIPTEN__
    (void)from;
    (void)to;
    // This error sends KeepFileAside to its branch that checks first and then renames.
    errno = ENOSYS;
    return -1;
#else
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
#endif
}

// Renames the file to the first free name and returns that name: settings.json becomes
// settings.json.bad, then .bad.1 and so on up to .bad.999. On nullopt the file is still where it
// was.
std::optional<fs::path> KeepFileAside(const fs::path& link, std::string& error) {
    // Through a link its target is kept aside, beside itself: the link stays for the next write.
    // A link to nothing is itself kept aside, still pointing where it did.
    std::error_code statusError;
    const fs::path path = fs::exists(fs::status(link, statusError)) ? WriteTarget(link) : link;
    for (unsigned n = 0; n < 1000; ++n) {
        fs::path aside = path;
        aside += n == 0 ? std::string(".bad") : ".bad." + std::to_string(n);
        // Never replace an earlier kept-aside file: it may be the only copy of the player's data.
        if (RenameNoReplace(path, aside) == 0) {
            return aside;
        }
        if (errno == EEXIST) {
            continue;
        }
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without no-replace renames: check, then rename.
            std::error_code ec;
            // Looks at the entry without following it, so a dangling link under that name also
            // counts as taken and is not replaced.
            if (fs::exists(fs::symlink_status(aside, ec))) {
                continue;
            }
            if (::rename(path.c_str(), aside.c_str()) == 0) {
                return aside;
            }
        }
        // Any failure other than a taken name would meet the next name too, so the search stops
        // here.
        error =
            "Cannot move " + Quoted(path) + " aside to " + Quoted(aside) + ": " + ErrnoText(errno);
        return std::nullopt;
    }
    error = "Cannot move " + Quoted(path) + " aside: too many kept-aside copies";
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Settings store

namespace {

// JSON has no NaN or infinities; they are written as these strings.
nlohmann::json FloatToJson(float value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    // Through the float's shortest decimal form, so 0.1f is stored as 0.1, not
    // 0.10000000149011612; it reads back as the same float.
    char buffer[64];
    // The text ends at result.ptr; copying it into a string gives strtod the terminator it needs.
    auto result = NumberText::ToChars(buffer, buffer + sizeof buffer, value);
    return std::strtod(std::string(buffer, result.ptr).c_str(), nullptr);
}

// Accepts any JSON number, so an integer 3 reads as 3.0f, and of strings only the three that
// FloatToJson writes. For anything else nullopt makes Load reject the file.
std::optional<float> FloatFromJson(const nlohmann::json& j) {
    if (j.is_number()) {
        return static_cast<float>(j.get<double>());
    }
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "nan") {
            return std::nanf("");
        }
        if (s == "inf") {
            return INFINITY;
        }
        if (s == "-inf") {
            return -INFINITY;
        }
    }
    return std::nullopt;
}

}  // namespace

// Builds the store on first use and again after Paths::Configure. The result of Load is not needed
// here: after a failure the store is empty but still works in memory.
SettingsStore& SettingsStore::Instance() {
    static std::unique_ptr<SettingsStore> store;
    static std::uint64_t generation = 0;
    if (!store || generation != g_pathsGeneration) {
        store = std::make_unique<SettingsStore>(Paths::ConfigDirectory() / "settings.json");
        generation = g_pathsGeneration;
        store->Load();
    }
    return *store;
}

SettingsStore& SettingsStore::EngineInstance() {
    // These statics are separate from those in Instance(), so each store notices a new generation
    // by itself.
    static std::unique_ptr<SettingsStore> store;
    static std::uint64_t generation = 0;
    if (!store || generation != g_pathsGeneration) {
        store = std::make_unique<SettingsStore>(Paths::ConfigDirectory() / "engine.json");
        generation = g_pathsGeneration;
        store->Load();
    }
    return *store;
}

// Only remembers the path. Nothing is read until Load, and saving before that would replace the
// file with whatever was set so far.
SettingsStore::SettingsStore(fs::path file) : file_(std::move(file)) {}

// All or nothing: entries gather in a local map and replace values_ only if the whole file is
// good. A missing file is a normal first start and returns true; false means the file was unusable
// and the store starts empty.
bool SettingsStore::Load() {
    values_.clear();
    writable_ = true;
    // Temporary files lie beside the real file, so a link has to be followed to find their folder.
    RemoveStaleTemporaryFiles(WriteTarget(file_));
    std::error_code ec;
    auto status = fs::symlink_status(file_, ec);
    // The link itself is examined, so a dangling one does not pass for a first start: ReadFile
    // then refuses it and it is kept aside.
    if (!fs::exists(status)) {
        return true;
    }

    std::string problem;
    std::string error;
    std::map<std::string, Value, std::less<>> loaded;
    if (auto text = ReadFile(file_, error, FileCaps::kSettings)) {
        // With exceptions off, broken text gives a discarded value that is tested below.
        nlohmann::json root = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
        if (text->find('\0') != std::string::npos) {
            problem = "it holds NUL bytes";
        } else if (root.is_discarded()) {
            problem = "not valid JSON";
        } else if (!root.is_object()) {
            problem = "not a JSON object";
        }
        // Testing problem here keeps the body from running on a root that is no object, and also
        // ends this loop after a break from the inner one.
        for (auto it = root.begin(); problem.empty() && it != root.end(); ++it) {
            const std::string& section = it.key();
            // Save writes only these three sections, so a member accepted and ignored here would
            // be lost at the next save.
            if (section != "floats" && section != "ints" && section != "strings") {
                problem = "unknown member '" + section + "'";
                break;
            }
            if (!it->is_object()) {
                problem = "'" + section + "' is not an object";
                break;
            }
            for (auto entry = it->begin(); entry != it->end(); ++entry) {
                std::optional<Value> value;
                if (section == "floats") {
                    if (auto f = FloatFromJson(*entry)) {
                        value = *f;
                    }
                } else if (section == "ints") {
                    // Non-negative numbers are held as unsigned. The range is tested before
                    // narrowing: 2147483647 is accepted, while 3000000000 is reported as a wrong
                    // type instead of wrapping to a negative setting.
                    if (entry->is_number_unsigned()) {
                        if (entry->get<std::uint64_t>() <= INT32_MAX) {
                            value = entry->get<int>();
                        }
                    } else if (entry->is_number_integer()) {
                        // Only negative numbers are left here: -5 is accepted and -3000000000 is
                        // refused. A value written as 5.0 is no integer and matches neither
                        // branch.
                        auto wide = entry->get<std::int64_t>();
                        if (wide >= INT32_MIN && wide <= INT32_MAX) {
                            value = static_cast<int>(wide);
                        }
                    }
                } else if (entry->is_string()) {
                    value = entry->get<std::string>();
                }
                if (!value) {
                    problem = "'" + section + "." + entry.key() + "' has the wrong type";
                    break;
                }
                // The sections share one key space in values_, so "volume" under both "floats" and
                // "ints" makes the second insertion fail.
                if (!loaded.emplace(entry.key(), std::move(*value)).second) {
                    problem = "key '" + entry.key() + "' appears twice";
                    break;
                }
            }
        }
    } else {
        problem = error;
    }

    if (problem.empty()) {
        values_ = std::move(loaded);
        return true;
    }

    std::string message = "Settings file " + Quoted(file_) + " is unusable (" + problem + ")";
    // error can be reused because the cause of the failure is already part of message.
    if (auto aside = KeepFileAside(file_, error)) {
        message += "; kept aside as " + Quoted(*aside) + ", starting with empty settings";
    } else {
        // Saving now would overwrite the only copy; stay empty in memory instead.
        writable_ = false;
        message += "; " + error + "; settings will not be saved this session";
    }
    Log::Alert(message);
    return false;
}

// Writes the complete set of values each time. It returns false on failure, and the values in
// memory stay as they are.
bool SettingsStore::Save() {
    if (!writable_) {
        Log::Error("Settings not saved: " + Quoted(file_) + " could not be moved aside");
        return false;
    }
    // Created as objects up front: a null value would be written for an empty section, and Load
    // would refuse it as not an object.
    nlohmann::json floats = nlohmann::json::object();
    nlohmann::json ints = nlohmann::json::object();
    nlohmann::json strings = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        if (const float* f = std::get_if<float>(&value)) {
            floats[key] = FloatToJson(*f);
        } else if (const int* i = std::get_if<int>(&value)) {
            ints[key] = *i;
        } else {
            strings[key] = std::get<std::string>(value);
        }
    }
    nlohmann::json root = {{"floats", floats}, {"ints", ints}, {"strings", strings}};
    // Replace invalid UTF-8 in strings rather than throwing: a setting must never crash the game.
    std::string text = root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    // Settings change with every slider step: a failure is told once, until a save works again.
    auto fail = [&](const std::string& why) {
        if (!failureLogged_) {
            failureLogged_ = true;
            Log::Error("Settings not saved: " + why);
        }
        return false;
    };
    if (text.size() > FileCaps::kSettings) {
        // Written, it would be refused at the next start.
        return fail(Quoted(file_) + " would be " + std::to_string(text.size()) +
                    " bytes, more than a settings file may be (" +
                    std::to_string(FileCaps::kSettings) + "); the previous file is unchanged");
    }
    std::error_code ec;
    // Its error is ignored because a folder that is still missing makes WriteFileAtomic fail with
    // a message of its own.
    fs::create_directories(file_.parent_path(), ec);
    std::string error;
    if (!WriteFileAtomic(file_, text, error)) {
        return fail(error);
    }
    // Rearms the message, so a failure after this success is logged again.
    failureLogged_ = false;
    return true;
}

// The stored type has to match: a key set as int 3 gives defaultValue here, not 3.0.
float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return defaultValue;
    }
    const float* f = std::get_if<float>(&it->second);
    return f != nullptr ? *f : defaultValue;
}

// Does not convert either: a key stored as float 2.0 gives defaultValue.
int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return defaultValue;
    }
    const int* i = std::get_if<int>(&it->second);
    return i != nullptr ? *i : defaultValue;
}

// Returns a copy, so the result stays valid when the setting is later changed or deleted.
std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (const std::string* s = std::get_if<std::string>(&it->second)) {
            return *s;
        }
    }
    return std::string(defaultValue);
}

// Stores the value and saves at once. The comparison covers the type as well, so float 1.0 over
// int 1 counts as a change and replaces the entry's type.
void SettingsStore::Put(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else if (it->second == value) {
        return;  // unchanged: no need to touch the disk
    } else {
        it->second = std::move(value);
    }
    // The result is not passed on: if saving fails, the new value still applies for this session.
    Save();
}

void SettingsStore::SetFloat(std::string_view key, float value) {
    Put(key, value);
}
void SettingsStore::SetInt(std::string_view key, int value) {
    Put(key, value);
}
void SettingsStore::SetString(std::string_view key, std::string_view value) {
    Put(key, std::string(value));
}

// True whatever the type, so a getter for another type may still return its default.
bool SettingsStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void SettingsStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    // Deleting an absent key causes no write.
    if (it != values_.end()) {
        values_.erase(it);
        Save();
    }
}

// The file is not removed but rewritten with three empty sections.
void SettingsStore::DeleteAll() {
    values_.clear();
    Save();
}

}  // namespace vm
