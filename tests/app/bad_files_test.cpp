// Every file the game reads or writes, damaged in each way a player's disk or a curious player can
// damage it: the game says so in one line that names the file, goes on, and loses nothing else.

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../save/save_fixtures.h"
#include "engine/script_runner.h"
#include "flow/SaveDataSerial.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/storage.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

// Crosses a table of game file kinds with the kinds of damage listed here and checks what is said,
// what still works and what is left on disk. Kinds builds the table, with a start and a use for a
// kind as lambdas over one World; the main test damages the file, runs the start, then the use
// twice, and asks Survives for the remains. Further tests cover a full disk, left-over temporary
// files and events waiting in memory. Paths, Log, Services and Localization are process-wide
// state, so a case points them at a fresh folder first and resets them before that folder goes.
enum Damage {
    CutShort,
    RandomBytes,
    WrongTypes,
    Nested,
    OverCap,
    Folder,
    Pipe,
    DanglingLink,
    UnwritableParent,
    NulPadded,
    kDamages
};
// Indexed by the value of Damage, as are the digit strings in FileKind, so a new damage needs an
// entry at the same position in all of them.
const char* const kDamageNames[kDamages] = {"cut short",
                                            "random bytes",
                                            "wrong JSON types",
                                            "nested 20,000 deep",
                                            "over its cap",
                                            "a folder",
                                            "a named pipe",
                                            "a dangling link",
                                            "an unwritable parent",
                                            "padded with NUL bytes"};

constexpr const char* kLocales = R"({"locales": [{"code": "en", "name": "English"}]})";

// A file that cannot be read comes back as an empty string, so callers can compare the result
// without an error path, but they cannot tell a missing file from an empty one. The limit of 64
// MiB leaves room for the over-cap log, which is 4 MiB and one byte.
std::string Slurp(const fs::path& path) {
    std::string error;
    return ReadFile(path, error, 64u << 20).value_or("");
}

// A failed ASSERT here ends this helper, not the test that called it: the failure is recorded and
// the caller runs on.
void Put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(path, text, error)) << error;
}

// Log lines since `from` that name `file`.
std::vector<std::string> LinesNaming(const fs::path& file, size_t from) {
    // The match is on the bare file name, so a line about a file of the same name in another
    // folder counts too, as does one about the name with ".bad" added. `from` is an index into the
    // log, taken before the step under test, and it goes stale if the log is cleared in between.
    std::vector<std::string> out;
    const auto& lines = Log::Lines();
    for (size_t i = from; i < lines.size(); ++i) {
        if (lines[i].text.find(file.filename().string()) != std::string::npos) {
            out.push_back(lines[i].text);
        }
    }
    return out;
}

// A folder that refuses new entries, even to the superuser (immutable) where the system allows
// it, else by its mode; undone when the guard goes.
class Unwritable {
  public:
    // The descriptor stays open for the life of the guard because the destructor needs it to take
    // the flag off again.
    explicit Unwritable(const fs::path& dir) : dir_(dir) {
        fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            // The flag is added to those the folder already has, since the call that sets them
            // replaces the whole set.
            const int immutable = flags | FS_IMMUTABLE_FL;
            immutable_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &immutable) == 0;
        }
        // Read and execute still let files inside be found and opened; without write permission no
        // entry can be added, renamed or removed. The superuser passes over such mode bits, which
        // is why Holds tries for real.
        if (!immutable_) {
            fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        }
    }
    // Has to run before the case's folder is deleted, because entries of an immutable or read-only
    // folder cannot be removed.
    ~Unwritable() {
        if (immutable_) {
            int flags = 0;
            ::ioctl(fd_, FS_IOC_GETFLAGS, &flags);
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        } else {
            fs::permissions(dir_, fs::perms::owner_all);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // False where the folder takes new files all the same.
    bool Holds() const {
        // Tries a real creation instead of reading the mode, so it gives the right answer for the
        // superuser as well. A probe that does get made is removed again and leaves the folder as
        // it was.
        const fs::path probe = dir_ / ".probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            return true;
        }
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }

  private:
    fs::path dir_;
    int fd_ = -1;
    bool immutable_ = false;
};

// One kind of file: where it is, what a good one holds, and how a game reads it at its start and
// then uses it.
struct FileKind {
    const char* name;
    fs::path path;
    std::string valid;
    std::string wrongTypes;
    std::uintmax_t cap;  // what "over its cap" means for a file that has none: a large one
    char pad;            // keeps the padded file what it was (JSON spaces, empty lines)
    // The lines the start said about the file.
    std::function<std::vector<std::string>()> start;
    // True when the use reached the file (an event in it, a save in place, a string shown).
    std::function<bool()> use;
    fs::path previous;         // where the kind keeps the file it replaces (the last log)
    bool dropsTornTail;        // an unfinished last line is removed on purpose
    // One digit per Damage, in enum order. "1111111101" has its 0 at index 8, UnwritableParent:
    // the file itself is good there, so its start has nothing to say.
    const char* linesAtStart;  // per damage: how many lines the start says
    // Read the same way. A 1 asks that both uses in a row reach the file; a 0 is met as soon as
    // one of the two does not.
    const char* usesWork;      // per damage: whether the use reaches the file
};

// A game's files under `root`, fresh for one case. State the lambdas share lives in `world`.
struct World {
    fs::path root;
    std::unique_ptr<SaveDataSerial> serial;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Scene> scene;
    GeneralGameData record;
    // Raised by the uses that write, so the second of them stores something other than the first.
    int counter = 0;
};

// Moves the service queue on by 20 steps of 0.1, 2.0 in total, so that answers which services put
// off have arrived before a caller looks at them.
void Pump() {
    for (int i = 0; i < 20; ++i) {
        ServiceQueue::Pump(0.1f);
    }
}

// Paths must be configured first, because the locations are worked out here and stored. Several
// lambdas hold `w` by reference, so the World must outlive the returned list and stay where it is;
// the folders some lambdas need are captured by value, as the locals end with this function.
std::vector<FileKind> Kinds(World& w) {
    const fs::path data = Paths::DataDirectory();
    const fs::path content = w.root / "content";
    std::vector<FileKind> kinds;

    // "1111100001" for the uses: a save can take the place of a damaged plain file, but it is
    // expected to fail on a folder, a pipe, a dangling link or a folder that takes no new entries.
    kinds.push_back({"save",
                     SaveDataSerial::SaveFilePath(),
                     test::ReadText(test::SaveFixturePath("typical", "dat")),
                     "{\"TotalCoins\": \"many\"}\n",
                     kMaxSaveFileBytes,
                     'A',
                     [&w] {
                         const size_t from = Log::Lines().size();
                         w.serial = std::make_unique<SaveDataSerial>();
                         w.serial->LoadGeneralGameData(w.record);
                         return LinesNaming(SaveDataSerial::SaveFilePath(), from);
                     },
                     [&w] {
                         w.record.CountPlayedGamesFromInstallGame = ++w.counter;
                         return w.serial->SaveGeneralGameData(w.record);
                     },
                     {},
                     false,
                     "1111111101",
                     "1111100001"});

    kinds.push_back(
        {"settings",
         Paths::ConfigDirectory() / "settings.json",
         R"({"floats": {"MainCameraFOV": 30.0}, "ints": {"IsSoundMute": 1}, "strings": {}})",
         R"({"floats": {"MainCameraFOV": "wide"}})",
         FileCaps::kSettings,
         ' ',
         [&w] {
             const size_t from = Log::Lines().size();
             w.settings =
                 std::make_unique<SettingsStore>(Paths::ConfigDirectory() / "settings.json");
             w.settings->Load();
             return LinesNaming("settings.json", from);
         },
         [&w] {
             // The key is in neither the valid nor the wrong-types text, so finding it in the file
             // shows that a write got there, whatever the load made of the old content.
             w.settings->SetFloat("MainSoundVolume", static_cast<float>(++w.counter) / 10.0f);
             return Slurp(w.settings->File()).find("MainSoundVolume") != std::string::npos;
         },
         {},
         false,
         "1111111101",
         "1111111101"});

    kinds.push_back(
        {"leaderboards",
         data / "leaderboards.json",
         R"({"achievements": {}, "leaderboards": {"leaderboard_distance_table": 120}})",
         R"({"leaderboards": {"leaderboard_distance_table": "tall"}})",
         FileCaps::kLeaderboards,
         ' ',
         [] {
             const size_t from = Log::Lines().size();
             // Drops what the services hold in memory, so that signing in reads the file again as
             // a new start would.
             Services::ResetForTesting();
             Services::GameServices().Authenticate(SignInInteractivity::CanPromptAlways, nullptr);
             Pump();
             return LinesNaming("leaderboards.json", from);
         },
         [&w] {
             bool ok = false;
             // Posts 1001 and then 1002, both above the 120 in the valid file. The callback writes
             // to `ok` on this stack frame, so it has to run inside the Pump below; if no answer
             // comes, `ok` stays false.
             Services::GameServices().ReportScore(1000 + ++w.counter, "leaderboard_distance_table",
                                                  [&ok](bool posted) { ok = posted; });
             Pump();
             return ok;
         },
         {},
         false,
         "1111111101",
         "1111111101"});

    // This kind is appended to, and that shapes its digits. An existing file can grow in a folder
    // that takes no new entries, so an unwritable parent expects silence and working uses. Lines
    // of JSON that are not events ("wrong JSON types") are not reported, and a dangling link is
    // expected to be quiet and still usable.
    kinds.push_back({"analytics", data / "analytics.jsonl",
                     "{\"event\":\"a\",\"params\":{}}\n{\"event\":\"b\",\"params\":{}}\n",
                     "[1, 2]\n\"x\"\n", FileCaps::kAnalyticsRotation, '\n',
                     [] {
                         const size_t from = Log::Lines().size();
                         Services::ResetForTesting();
                         Services::Analytics().CheckAndFixDependencies(nullptr);
                         // The start writes an event of its own, which the use looks for later: it
                         // shows that events from before the use were not lost.
                         Services::Analytics().LogEvent("started", {});
                         Pump();
                         return LinesNaming("analytics.jsonl", from);
                     },
                     [&w] {
                         const std::string name = "use" + std::to_string(++w.counter);
                         Services::Analytics().LogEvent(name, {});
                         const std::string text = Slurp(Paths::DataDirectory() / "analytics.jsonl");
                         // The new event must be the very last line and complete, which also shows
                         // that it was not glued to an unfinished line before it.
                         return text.ends_with("{\"event\":\"" + name + "\",\"params\":{}}\n") &&
                                text.find("\"started\"") != std::string::npos;
                     },
                     data / "analytics.1.jsonl", true, "1101111001", "1111100111"});

    // The use merely looks a string up, so it works for the one damage that leaves the content
    // good, the unwritable parent at index 8. With the others the lookup must give something other
    // than "value".
    kinds.push_back({"string table",
                     content / "locales" / "en.json",
                     R"({"T": {"k": "value"}})",
                     R"({"T": {"k": 5}})",
                     FileCaps::kStringTable,
                     ' ',
                     [content] {
                         const size_t from = Log::Lines().size();
                         Localization::ResetForTesting();
                         Localization::SetContentDirectory(content);
                         Localization::AvailableLocales();
                         return LinesNaming("en.json", from);
                     },
                     [] { return Localization::GetLocalizedString("T", "k") == "value"; },
                     {},
                     false,
                     "1111111101",
                     "0000000010"});

    kinds.push_back({"scenario script",
                     w.root / "scripts" / "check.vms",
                     "frames 2\nexpect count Transform >= 0\n",
                     "frames \"many\"\n",
                     FileCaps::kScenarioScript,
                     '\n',
                     [&w] {
                         // Kept in the World because the use runs the script again on the same
                         // scene. The script's own check, a count of at least 0, holds for
                         // whatever the scene contains.
                         w.scene = std::make_unique<Scene>();
                         ScriptHost host;
                         host.runFrame = [] {};
                         std::ostringstream out;
                         ScriptRunner runner(*w.scene, host, out);
                         const ScriptResult r = runner.RunFile(w.root / "scripts" / "check.vms");
                         // The runner hands its failure back as text instead of through the log,
                         // so that text stands in for the one line the start says.
                         return r.passed ? std::vector<std::string>{} : std::vector{r.failure};
                     },
                     [&w] {
                         ScriptHost host;
                         host.runFrame = [] {};
                         std::ostringstream out;
                         ScriptRunner runner(*w.scene, host, out);
                         return runner.RunFile(w.root / "scripts" / "check.vms").passed;
                     },
                     {},
                     false,
                     "1111111101",
                     "0000000010"});

    const fs::path log = Paths::StateDirectory() / "log.txt";
    // A log is text that nobody parses, so damaged content expects no line, and the old file may
    // turn up as the previous log. With an unwritable parent the start says one line, yet messages
    // must still reach the file.
    kinds.push_back({"log", log, "an earlier start\n", "{\"not\": \"a log\"}\n", 4u << 20, '\n',
                     [log] {
                         const size_t from = Log::Lines().size();
                         std::string error;
                         std::vector<std::string> lines;
                         if (!Log::OpenFile(log, error)) {
                             // The error is returned to the caller, so it is counted here together
                             // with lines that were logged about the file.
                             lines.push_back(error);
                         }
                         for (std::string& line : LinesNaming(log, from)) {
                             lines.push_back(line);
                         }
                         return lines;
                     },
                     [&w, log] {
                         const std::string line = "playing " + std::to_string(++w.counter);
                         Log::Message(line);
                         // The number makes the text new, "playing 1" and then "playing 2", so a
                         // hit cannot come from an earlier message.
                         return Slurp(log).find(line) != std::string::npos;
                     },
                     Paths::StateDirectory() / "log.1.txt", false, "0000011110", "1111100011"});
    return kinds;
}

// The damaged thing is still there to rescue: under its name, kept aside, or as the previous one.
bool Survives(const FileKind& kind, Damage damage, const std::string& original,
              const fs::path& root) {
    std::vector<fs::path> places = {kind.path, fs::path(kind.path.string() + ".bad"),
                                    fs::path(kind.path.string() + ".bad.1")};
    if (!kind.previous.empty()) {
        places.push_back(kind.previous);
    }
    for (const fs::path& at : places) {
        std::error_code ec;
        // Looks at the entry itself without following a link, so a dangling link shows up as a
        // link and not as missing. A place that does not exist matches no case and the search
        // moves on.
        const fs::file_status st = fs::symlink_status(at, ec);
        switch (damage) {
            case Folder:
                // The content is checked too, so an empty folder made anew under the same name
                // does not pass for the old one.
                if (fs::is_directory(st) && Slurp(at / "inside") == "kept") {
                    return true;
                }
                break;
            case Pipe:
                // The type is enough; opening a pipe that has no writer would block the test.
                if (fs::is_fifo(st)) {
                    return true;
                }
                break;
            case DanglingLink:
                if (fs::is_symlink(st) && fs::read_symlink(at, ec) == root / "gone") {
                    return true;
                }
                break;
            default: {
                // Keeps up to and including the last line end. The valid analytics text is 52
                // bytes in two lines of 26; cut to 34 it ends in a torn 8-byte piece, and the
                // first 26 bytes must survive. With no line end at all, rfind gives npos, npos + 1
                // wraps to 0, and nothing is required of the content.
                const std::string keep =
                    kind.dropsTornTail ? original.substr(0, original.rfind('\n') + 1) : original;
                // A prefix is asked for, not equality, because the uses may have appended to the
                // file since.
                if (fs::is_regular_file(st) && Slurp(at).starts_with(keep)) {
                    return true;
                }
            }
        }
    }
    return false;
}

TEST(BadFilesTest, EachFileDamagedEachWayIsToldInOneLineAndLosesNothingElse) {
    // Has no bound of its own, as the number of kinds is known once Kinds has run for a fresh
    // World; the first index past the end cleans up and leaves the test.
    for (int kindIndex = 0;; ++kindIndex) {
        for (int d = 0; d < kDamages; ++d) {
            const auto damage = static_cast<Damage>(d);
            World w;
            std::string pattern = (fs::temp_directory_path() / "vm-bad-files-XXXXXX").string();
            // mkdtemp replaces the X characters in the string itself, so `pattern` holds the real
            // folder name from here on.
            ASSERT_NE(mkdtemp(pattern.data()), nullptr);
            w.root = pattern;
            Paths::Configure(w.root);
            Services::ResetForTesting();
            Localization::ResetForTesting();
            std::vector<FileKind> kinds = Kinds(w);
            if (kindIndex >= static_cast<int>(kinds.size())) {
                Paths::Configure(std::nullopt);
                fs::remove_all(w.root);
                return;
            }
            const FileKind& kind = kinds[static_cast<size_t>(kindIndex)];
            SCOPED_TRACE(std::string(kind.name) + ", " + kDamageNames[d]);

            // The other files of a game, which nothing here may touch.
            const fs::path neighbour = kind.path.parent_path() / "neighbour.txt";
            Put(neighbour, "untouched");
            const std::string save = test::ReadText(test::SaveFixturePath("typical", "dat"));
            // For the save kind this path is the file about to be damaged, so it gets no good copy
            // and is left out of the check at the end.
            if (kind.path != SaveDataSerial::SaveFilePath()) {
                Put(SaveDataSerial::SaveFilePath(), save);
            }
            Put(w.root / "content" / "locales" / "locales.json", kLocales);
            if (kind.path.filename() != "en.json") {
                Put(w.root / "content" / "locales" / "en.json", R"({"T": {"k": "value"}})");
            }

            std::string original;
            switch (damage) {
                case CutShort:
                    // Two thirds, rounded down. The 37-byte script becomes 24 bytes: its first
                    // line is whole and the second stops at "expect count Tr".
                    original = kind.valid.substr(0, kind.valid.size() * 2 / 3);
                    break;
                case RandomBytes: {
                    // A fixed seed gives the same 4096 bytes on each run, so a failure can be
                    // repeated.
                    std::mt19937 random(22);
                    for (int i = 0; i < 4096; ++i) {
                        original += static_cast<char>(random() & 0xff);
                    }
                    original.back() = 'x';  // no line end: the last line is unfinished
                    break;
                }
                case WrongTypes:
                    original = kind.wrongTypes;
                    break;
                case Nested:
                    // The brackets balance, so this is well-formed JSON of 40,000 bytes, and its
                    // depth is what a parser has to cope with.
                    original = std::string(20000, '[') + std::string(20000, ']');
                    break;
                case OverCap:
                    original = kind.valid;
                    // One byte past the cap, the smallest size that is over it.
                    original.resize(kind.cap + 1, kind.pad);
                    if (kind.pad == '\n') {
                        original.back() = '\n';
                    }
                    break;
                case UnwritableParent:
                    original = kind.valid;
                    break;
                case NulPadded:
                    original = kind.valid + std::string(64, '\0');
                    break;
                // A folder, a pipe and a link have no text, and Survives does not look at
                // `original` for them.
                default:
                    break;
            }
            fs::create_directories(kind.path.parent_path());
            if (damage == Folder) {
                fs::create_directory(kind.path);
                Put(kind.path / "inside", "kept");
            } else if (damage == Pipe) {
                // No other process holds the far end, so a start that simply opened the pipe for
                // reading would hang here.
                ASSERT_EQ(::mkfifo(kind.path.c_str(), 0600), 0);
            } else if (damage == DanglingLink) {
                fs::create_symlink(w.root / "gone", kind.path);
            } else {
                Put(kind.path, original);
            }

            std::unique_ptr<Unwritable> locked;
            // Locked after the damaged file and its neighbour are in place, since neither could be
            // created afterwards.
            if (damage == UnwritableParent) {
                locked = std::make_unique<Unwritable>(kind.path.parent_path());
                if (!locked->Holds()) {
                    std::printf("[  SKIPPED ] %s, %s: this user writes in any folder\n", kind.name,
                                kDamageNames[d]);
                    // This path leaves the loop body early, so it does the clean-up itself,
                    // unlocking before it deletes.
                    locked.reset();
                    Paths::Configure(std::nullopt);
                    fs::remove_all(w.root);
                    continue;
                }
            }

            // Lines caused by setting up the case must not count as told by the start.
            Log::Clear();
            const std::vector<std::string> said = kind.start();
            const size_t expected = static_cast<size_t>(kind.linesAtStart[d] - '0');
            EXPECT_EQ(said.size(), expected) << ::testing::PrintToString(said);
            for (const std::string& line : said) {
                // Errors returned as text have not been through the log, so a line break inside
                // one would turn it into two lines for the player.
                EXPECT_EQ(line.find('\n'), std::string::npos) << line;
            }
            // The game goes on: twice, and a failure is not told again.
            const size_t before = Log::Lines().size();
            const bool first = kind.use();
            const bool second = kind.use();
            EXPECT_EQ(first && second, kind.usesWork[d] == '1');
            // One line at most for both uses together: a first failure may be told, a repeat of it
            // may not.
            EXPECT_LE(LinesNaming(kind.path, before).size(), 1u)
                << ::testing::PrintToString(LinesNaming(kind.path, before));

            locked.reset();
            EXPECT_EQ(Slurp(neighbour), "untouched");
            if (kind.path != SaveDataSerial::SaveFilePath()) {
                EXPECT_EQ(Slurp(SaveDataSerial::SaveFilePath()), save);
            }
            EXPECT_TRUE(Survives(kind, damage, original, w.root));

            // The log kind leaves its file open inside the folder that is deleted below, and later
            // cases must not write to it.
            Log::CloseFile();
            Services::ResetForTesting();
            Localization::ResetForTesting();
            w.scene.reset();
            Paths::Configure(std::nullopt);
            fs::remove_all(w.root);
        }
    }
}

// A disk that fills up: for real on a small tmpfs where this process may mount one (in a child
// with its own mount namespace), else through the file size limit, which fails writes the same way
// a full disk does. The save keeps its previous file; analytics lose nothing once space returns.
class FullDisk {
  public:
    // In the child. False when neither way is open here.
    bool Mount(const fs::path& dir) {
        fs::create_directories(dir);
        // The new namespace keeps the mount to this process, and marking the tree private stops it
        // from spreading back to the parent. The mount goes when the child ends, so nothing
        // unmounts it. If one of the calls is refused, the size limit is used instead.
        if (::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") == 0) {
            tmpfs_ = true;
        }
        filler_ = dir / "filler";
        return true;
    }
    const char* How() const { return tmpfs_ ? "tmpfs" : "file size limit"; }

    void Fill() {
        if (!tmpfs_) {
            // No file may grow past what it holds now, nor a new one be written.
            ::signal(SIGXFSZ, SIG_IGN);
            // Passing the limit raises SIGXFSZ, which ends a process by default; with the signal
            // ignored, the write fails with an error the code can handle.
            struct rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &saved_);
            limit.rlim_cur = 1;
            // The hard limit stays as it was, because an unprivileged process could not raise it
            // again and Free would have no way back.
            limit.rlim_max = saved_.rlim_max;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return;
        }
        const int fd = ::open(filler_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block(4096, 'f');
        // Whole blocks first, then single bytes, so that the filler's last block has no room left
        // either.
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, block.data(), 1) > 0) {
        }
        ::close(fd);
    }
    // Relies on an earlier Fill, which stores the limit to go back to. On tmpfs the filler's
    // descriptor is already closed, so removing the name gives the space back.
    void Free() {
        if (!tmpfs_) {
            ::setrlimit(RLIMIT_FSIZE, &saved_);
            return;
        }
        ::unlink(filler_.c_str());
    }

  private:
    bool tmpfs_ = false;
    fs::path filler_;
    struct rlimit saved_ {};
};

// What the child found wrong, or empty.
std::string FullDiskRun(const fs::path& dir, std::string& how) {
    // Meant for a child process: the mount, the ignored signal and the configured paths are not
    // put back. It stops at the first problem, since the later steps build on the earlier ones.
    FullDisk disk;
    disk.Mount(dir);
    how = disk.How();
    Paths::Configure(dir);
    Log::Clear();
    Services::ResetForTesting();
    const fs::path savePath = SaveDataSerial::SaveFilePath();
    const fs::path events = Paths::DataDirectory() / "analytics.jsonl";

    SaveDataSerial serial;
    GeneralGameData old;
    {
        std::string error;
        const auto text = ReadFile(test::SaveFixturePath("typical", "dat"), error);
        // A fixture that could not be read decodes as an empty text and ends in the same message.
        SaveFileDecode d = DecodeSaveFile(text.value_or(""), true);
        if (!d.ok) {
            return "the typical save does not decode";
        }
        old = d.record;
    }
    if (!serial.SaveGeneralGameData(old)) {
        return "the first save failed";
    }
    const std::string before = Slurp(savePath);
    Services::Analytics().CheckAndFixDependencies(nullptr);
    Pump();
    auto event = [](int i) {
        Services::Analytics().LogEvent("event_" + std::to_string(i), {{"N", int64_t{i}}});
    };
    // Written while there is room, so the event file exists and holds part of a block before the
    // disk fills.
    event(0);

    disk.Fill();
    GeneralGameData newer = old;
    // Makes the new save longer than the old one, and different from it, so that loading the wrong
    // one would show.
    for (int i = 0; i < 200; ++i) {
        newer.UnlockedCharactersID.push_back("ID_Hero" + std::to_string(i));
    }
    if (serial.SaveGeneralGameData(newer)) {
        return "a save on a full disk reported success";
    }
    // More than the part of a block the file already has can take.
    for (int i = 1; i <= 400; ++i) {
        // Events 1 to 400 take 37 to 41 bytes as lines, 16,184 in total, or nearly four blocks of
        // 4096. The ones that do not fit have to wait in memory, and the final comparison allows
        // none to be dropped.
        event(i);
    }
    if (Slurp(savePath) != before) {
        return "the save changed on a full disk";
    }
    GeneralGameData loaded;
    // A fresh object has to read the file, so nothing held by `serial` can answer for it.
    if (!SaveDataSerial().LoadGeneralGameData(loaded) || !(loaded == old)) {
        return "the previous save does not load after a failed save";
    }

    disk.Free();
    // Nothing is sent when the space returns; this next event is what brings the waiting ones out.
    // The file must then hold events 0 to 401, 402 lines in order.
    event(401);
    std::string expected;
    for (int i = 0; i <= 401; ++i) {
        expected += "{\"event\":\"event_" + std::to_string(i) +
                    "\",\"params\":{\"N\":" + std::to_string(i) + "}}\n";
    }
    if (Slurp(events) != expected) {
        return "analytics after the disk had room again:\n" + Slurp(events);
    }
    if (!serial.SaveGeneralGameData(newer)) {
        return "the save failed once there was room again";
    }
    int told = 0;
    for (const LogLine& line : Log::Lines()) {
        // Adds 1 for a line that has both texts. Hundreds of events failed to go out, and the
        // whole stretch may be told once.
        told += line.text.find("analytics.jsonl") != std::string::npos &&
                line.text.find("cannot append") != std::string::npos;
    }
    if (told != 1) {
        return "the failed appends were told " + std::to_string(told) + " times";
    }
    Services::ResetForTesting();
    return {};
}

TEST(BadFilesTest, AFullDiskKeepsThePreviousSaveAndAnalyticsLoseNothingOnceSpaceReturns) {
    std::string pattern = (fs::temp_directory_path() / "vm-full-disk-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = fs::path(pattern) / "disk";
    // Made before the fork so that both processes hold it; it carries the child's findings back.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        std::string how;
        const std::string problem = FullDiskRun(dir, how);
        // The way the disk was made goes on the first line and the problem after it. A problem can
        // itself contain line breaks, so the parent splits at the first one.
        const std::string text = how + "\n" + problem;
        [[maybe_unused]] ssize_t n = ::write(report[1], text.data(), text.size());
        // _exit skips the exit handlers and stream flushes inherited from the test program, which
        // would otherwise run a second time in the child.
        _exit(problem.empty() ? 0 : 1);
    }
    ::close(report[1]);
    std::string text;
    char buffer[4096];
    // Reads to the end before waiting for the child: a long report could fill the pipe and block
    // the child while the parent waited. The end comes because the parent has closed its own
    // writing side.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string how = text.substr(0, text.find('\n'));
    std::printf("[  INFO    ] full disk made with a %s\n", how.c_str());
    // A child killed by a signal fails here too, with whatever it managed to report.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    fs::remove_all(pattern);
}

// Temporary files of leaderboard and settings writes killed half way go at the next start; those
// of a writer still running stay.
TEST(BadFilesTest, TemporaryFilesOfKilledWritesGoAtTheNextStart) {
    std::string pattern = (fs::temp_directory_path() / "vm-temp-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Paths::Configure(fs::path(pattern));
    // Gives a process number that was real and is now free. The wait below matters, since a child
    // that has ended but was not waited for still counts as existing.
    const pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) {
        _exit(0);
    }
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    const std::string gone = std::to_string(dead);
    // The parent of the test process stands for a writer that is still running.
    const std::string alive = std::to_string(getppid());
    const fs::path data = Paths::DataDirectory();
    const fs::path config = Paths::ConfigDirectory();
    // The first two differ in the number after the process number, so a clean-up that knew just
    // one fixed name would leave one behind.
    const std::vector<fs::path> killed = {data / (".leaderboards.json.tmp." + gone + ".0.0"),
                                          data / (".leaderboards.json.tmp." + gone + ".7.0"),
                                          config / (".settings.json.tmp." + gone + ".0.0")};
    const fs::path running = data / (".leaderboards.json.tmp." + alive + ".0.0");
    for (const fs::path& p : killed) {
        Put(p, "{\"leaderboards\": {");
    }
    Put(running, "{\"leaderboards\": {");

    Services::ResetForTesting();
    // The leaderboard's left-overs are expected to go during sign-in, and those of the settings
    // when Load runs below.
    Services::GameServices().Authenticate(SignInInteractivity::CanPromptAlways, nullptr);
    Pump();
    SettingsStore settings(config / "settings.json");
    settings.Load();
    for (const fs::path& p : killed) {
        EXPECT_FALSE(fs::exists(p)) << p;
    }
    EXPECT_TRUE(fs::exists(running));
    Services::ResetForTesting();
    Paths::Configure(std::nullopt);
    fs::remove_all(pattern);
}

// Events wait in memory while their file cannot take them, the latest FileCaps::
// kAnalyticsPendingEvents of them, and go out in order with the first append that works.
TEST(BadFilesTest, AnalyticsWaitingForTheirFileKeepTheLatestEventsInOrder) {
    std::string pattern = (fs::temp_directory_path() / "vm-analytics-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Paths::Configure(fs::path(pattern));
    const fs::path file = Paths::DataDirectory() / "analytics.jsonl";
    // A folder under the file's name makes the appends fail. It stays empty, so the plain remove
    // further down is enough to clear the way.
    fs::create_directory(file);
    Services::ResetForTesting();
    Services::Analytics().CheckAndFixDependencies(nullptr);
    Pump();
    Log::Clear();
    const int cap = static_cast<int>(FileCaps::kAnalyticsPendingEvents);
    // Goes six past what memory holds, so e1 to e6 have been dropped by the end of the loop.
    for (int i = 1; i <= cap + 6; ++i) {
        Services::Analytics().LogEvent("e" + std::to_string(i), {});
    }
    EXPECT_EQ(Log::Lines().size(), 2u);  // the failed append, and the first dropped event
    fs::remove(file);
    Services::Analytics().LogEvent("e" + std::to_string(cap + 7), {});
    std::string expected;
    // The event that finds the way clear pushes out one more, e7. With a cap of 10, 17 events are
    // logged and e8 to e17 are expected, exactly the cap.
    for (int i = 8; i <= cap + 7; ++i) {
        expected += "{\"event\":\"e" + std::to_string(i) + "\",\"params\":{}}\n";
    }
    EXPECT_EQ(Slurp(file), expected);
    Services::ResetForTesting();
    Paths::Configure(std::nullopt);
    fs::remove_all(pattern);
}

}  // namespace
}  // namespace vm
