#pragma once
// Where the game keeps its files, how it writes them without ever leaving a torn file behind,
// and the small persistent key-value settings store.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vm {

// The per-user folders. By default they follow the XDG base directory rules
// ($XDG_DATA_HOME/vantry-mobbel, $XDG_CONFIG_HOME/vantry-mobbel, $XDG_CACHE_HOME/vantry-mobbel,
// $XDG_STATE_HOME/vantry-mobbel, falling back to ~/.local/share, ~/.config, ~/.cache and
// ~/.local/state; a relative XDG value is ignored). With an override (the --data-dir flag) all
// of them live under that one folder as DIR/data, DIR/config, DIR/cache and DIR/state. Every getter
// creates its folder when it is missing and always returns an absolute path, so nothing depends on
// the working directory.
class Paths {
  public:
    // nullopt returns to the XDG folders. A relative override is made absolute once, here.
    // Also makes the shared settings store reload from the new config folder on next use.
    static void Configure(std::optional<std::filesystem::path> dataDirOverride);

    static std::filesystem::path DataDirectory();
    static std::filesystem::path ConfigDirectory();
    static std::filesystem::path CacheDirectory();

    // Creates the four folders (data, config, cache, state) and proves each can hold a new file.
    // False, with one line in `error` naming the folder and the system's reason, when one cannot
    // (the override is a file, /dev/null, a folder without write permission).
    static bool CheckUsable(std::string& error);

    // The log files.
    static std::filesystem::path StateDirectory();

    // Pictures the player keeps (screenshots): the desktop's pictures folder as
    // ~/.config/user-dirs.dirs names it (XDG_PICTURES_DIR, read as xdg-user-dir reads it but
    // without a shell), else ~/Pictures, with vantry-mobbel/ below it; DIR/pictures with the
    // override. Created when missing.
    static std::filesystem::path PicturesDirectory();
};

// The largest file of each kind the game reads, in one place. A file above its cap is never read
// into memory; the writers of the game's own files refuse to write one above it, so the game
// never leaves a file it would refuse at the next start.
struct FileCaps {
    static constexpr std::uintmax_t kSave = 16u << 20;
    static constexpr std::uintmax_t kSettings = 1u << 20;
    // 100,000 boards with short names, written indented, are about 2.6 MB.
    static constexpr std::uintmax_t kLeaderboards = 4u << 20;
    static constexpr std::uintmax_t kStringTable = 16u << 20;
    static constexpr std::uintmax_t kScenarioScript = 16u << 20;
    // Analytics are appended; at this size the file becomes analytics.1.jsonl and a new one
    // starts, so at most twice this is kept.
    static constexpr std::uintmax_t kAnalyticsRotation = 8u << 20;
    // Events kept in memory while the file cannot be appended to.
    static constexpr std::size_t kAnalyticsPendingEvents = 10000;
    // Content, sounds, pictures: anything else the game reads.
    static constexpr std::uintmax_t kAnyFile = 256u << 20;
};

// Replaces `path` with `bytes` so that a crash at any moment leaves either the old file or the
// new one, never a mix: a uniquely named temporary file in the same folder is written, flushed
// to disk, renamed over the target, and the folder is flushed. On failure the temporary file is
// removed, the old file is untouched, `error` says what failed (with the system's reason) and
// the result is false. A `path` that is a symbolic link is written through it: the link stays and
// its target is replaced (a player may keep a file in a synced folder). The first write to a
// target in a process sweeps the temporary files a killed writer left beside it.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// The whole file, or nullopt with `error` set (a missing file is an error too; ask FileExists
// first when absence is normal). Only a regular file is read: a named pipe, a device or a folder
// is refused without waiting on it, and so is a file of more than `maxBytes`, unread.
std::optional<std::string> ReadFile(const std::filesystem::path& path, std::string& error,
                                    std::uintmax_t maxBytes = FileCaps::kAnyFile);

// What is at `path`, in words for a log line ("a folder", "a named pipe", "a link to a missing
// file"), or empty for a regular file or nothing at all.
std::string NotARegularFile(const std::filesystem::path& path);

// Where a write to `path` lands: `path` itself, or the file a chain of symbolic links ends at.
std::filesystem::path WriteTarget(const std::filesystem::path& path);

// True for an existing regular file (a folder of that name is not a file).
bool FileExists(const std::filesystem::path& path);

// True when anything at all is at `path`: a file, a folder, a device, a link even if broken.
bool PathExists(const std::filesystem::path& path);

// Removes the temporary files that WriteFileAtomic left next to `target` when its process was
// killed mid-write. Files of a writer that is still running are left alone. Returns how many
// were removed.
int RemoveStaleTemporaryFiles(const std::filesystem::path& target);

// Moves a file that could not be decoded out of the way so a later write cannot destroy it:
// `path` becomes `path.bad`, or `path.bad.1`, `path.bad.2`, ... when those exist already.
// Returns the new name, or nullopt with `error` set when the file could not be moved. Through a
// symbolic link, the link's target is moved (beside itself) and the link stays.
std::optional<std::filesystem::path> KeepFileAside(const std::filesystem::path& path,
                                                   std::string& error);

// Lets tests make WriteFileAtomic fail at a chosen stage. Stays in effect until set back to
// None.
enum class AtomicWriteFault {
    None,
    OnWrite,       // the write of the contents fails half way
    BeforeRename,  // everything is written and flushed, then the rename fails
};
void SetAtomicWriteFaultForTesting(AtomicWriteFault fault);

// The persistent key-value store for the player's settings, like the one phone engines offer.
// Each key holds one value of one type: float, int or string. Types are kept apart: reading a
// key with another type's getter returns the default, and setting a key with another type
// replaces its value and type.
//
// Every change (Set*, DeleteKey) is written to disk at once, atomically, so the game only has to
// set keys and a crash never loses a setting. The file is settings.json in the config folder:
//   {"floats": {"MainCameraFOV": 24.0}, "ints": {"IsSoundMute": 0}, "strings": {...}}
// A file that cannot be read or decoded is logged as an error naming it, kept aside (see
// KeepFileAside) and the store starts empty; if it cannot even be moved aside, the store stays
// empty and refuses to write so the old file survives for the player to rescue.
class SettingsStore {
  public:
    // The game's store: settings.json in Paths::ConfigDirectory(), loaded on first use and
    // reloaded after Paths::Configure.
    static SettingsStore& Instance();
    // The engine's own settings (the graphics quality level): engine.json beside settings.json,
    // so that the game's store holds only the game's keys. Loaded and reloaded as Instance().
    static SettingsStore& EngineInstance();

    // A store backed by any file (tests, tools). Nothing is read until Load().
    explicit SettingsStore(std::filesystem::path file);

    // Replaces the contents with the file's. A missing file gives an empty store and true; an
    // unreadable or corrupt file gives an empty store and false (see above).
    bool Load();
    // Writes the whole store now. False (and an error in the log) when the write failed.
    bool Save();

    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    int GetInt(std::string_view key, int defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    void SetFloat(std::string_view key, float value);
    void SetInt(std::string_view key, int value);
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    const std::filesystem::path& File() const { return file_; }

  private:
    using Value = std::variant<float, int, std::string>;

    void Put(std::string_view key, Value value);

    std::filesystem::path file_;
    std::map<std::string, Value, std::less<>> values_;
    bool writable_ = true;
    bool failureLogged_ = false;
};

}  // namespace vm
