/*
 * These tests cover the storage layer on a real file system: which folders are chosen, atomic file
 * writes, setting damaged files aside, the JSON settings store, and where the graphics level is
 * kept. Each test works below a temporary root that the fixture makes, and most reopen a file with
 * a second store or a raw read to see what really reached the disk. The environment, the
 * configured paths, the injected write fault, the log and the quality level are shared by the
 * whole process. A test that changes one of them must leave it as it was, or rely on TearDown for
 * the first three.
 */
#include "platform/storage.h"
#include "platform/rendering.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/rendering.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, and the environment variables a test changes restored afterwards.
class StorageTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string, and it is copied to root_ only after the call.
        std::string pattern = (fs::temp_directory_path() / "vm-storage-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            const char* value = std::getenv(name);
            // An unset variable is stored as nullopt and an empty one as an empty string, so
            // TearDown can restore the difference.
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        // Several tests count log lines, so each starts with none.
        Log::Clear();
    }

    void TearDown() override {
        // Reset here too, because a failed ASSERT leaves a test before its own reset and the fault
        // would then hit the next test's writes.
        SetAtomicWriteFaultForTesting(AtomicWriteFault::None);
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        // Drops any override a test configured, so later tests choose their folders from the
        // environment again.
        Paths::Configure(std::nullopt);
        std::error_code ec;
        // The error_code overload does not throw, so a folder that can't be removed does not end
        // the run.
        fs::remove_all(root_, ec);
    }

    // A failed read becomes a text with the reason in it, so a comparison fails with a readable
    // message instead of using an empty optional.
    static std::string Read(const fs::path& path) {
        std::string error;
        return ReadFile(path, error).value_or("<missing: " + error + ">");
    }

    // ASSERT needs a function returning void and leaves only this helper: after a failed write the
    // calling test is marked failed but runs on.
    static void Write(const fs::path& path, const std::string& text) {
        std::string error;
        ASSERT_TRUE(WriteFileAtomic(path, text, error)) << error;
    }

    // Everything in the folder, to show that no temporary files are left behind.
    std::vector<std::string> Listing(const fs::path& dir) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator gives entries in no fixed order; sorting makes the list comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(StorageTest, FoldersFollowXdgAndFallBackToHome) {
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "xdg-data").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    setenv("XDG_CACHE_HOME", "relative/cache", 1);  // relative: ignored
    Paths::Configure(std::nullopt);

    EXPECT_EQ(Paths::DataDirectory(), root_ / "xdg-data" / "vantry-mobbel");
    EXPECT_EQ(Paths::ConfigDirectory(), root_ / "home" / ".config" / "vantry-mobbel");
    EXPECT_EQ(Paths::CacheDirectory(), root_ / "home" / ".cache" / "vantry-mobbel");
    // The test made none of these folders itself, so they exist because Paths created them.
    EXPECT_TRUE(fs::is_directory(root_ / "xdg-data" / "vantry-mobbel"));
    EXPECT_TRUE(fs::is_directory(root_ / "home" / ".config" / "vantry-mobbel"));
    // Had the relative cache path been accepted, it would have appeared below the current folder.
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative"));

    // There is no Configure call after this change: the environment is looked at again when the
    // folder is asked for.
    setenv("XDG_DATA_HOME", "", 1);  // empty: default
    EXPECT_EQ(Paths::DataDirectory(), root_ / "home" / ".local" / "share" / "vantry-mobbel");
}

TEST_F(StorageTest, DataDirOverridePutsAllThreeUnderOneAbsoluteFolder) {
    setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
    // The path reduces to root_/dd. Path comparison goes element by element, so the checks below
    // hold only if the dots are resolved before "data" is appended.
    Paths::Configure(root_ / "dd" / "." / "sub" / "..");
    EXPECT_EQ(Paths::DataDirectory(), root_ / "dd" / "data");
    EXPECT_EQ(Paths::ConfigDirectory(), root_ / "dd" / "config");
    EXPECT_EQ(Paths::CacheDirectory(), root_ / "dd" / "cache");
    EXPECT_FALSE(fs::exists(root_ / "xdg"));

    // A relative flag value is pinned to an absolute folder when configured.
    fs::path before = fs::current_path();
    // The current folder is changed around Configure only. If the relative path were resolved
    // later, when the folder is asked for, it would land below the old current folder and the
    // check would fail.
    fs::current_path(root_);
    Paths::Configure(fs::path("rel"));
    fs::current_path(before);
    EXPECT_EQ(Paths::DataDirectory(), root_ / "rel" / "data");
    EXPECT_TRUE(Paths::DataDirectory().is_absolute());
}

TEST_F(StorageTest, PicturesGoWhereUserDirsSaysOrToPicturesAndNeverWhereAShellWouldGo) {
    const fs::path home = root_ / "home";
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    Paths::Configure(std::nullopt);
    EXPECT_EQ(Paths::PicturesDirectory(), home / "Pictures" / "vantry-mobbel") << "no user-dirs";
    EXPECT_TRUE(fs::is_directory(home / "Pictures" / "vantry-mobbel"));
    fs::create_directories(home / ".config");
    fs::create_directories(root_ / "cfg");

    struct Case {
        std::string line;
        fs::path folder;
    };
    // Only a quoted value that is absolute or starts with $HOME as a whole name counts, and
    // leading spaces are fine. The others fall back to Pictures: a shell command, a bare word, a
    // commented line, and $HOMEWARD, which plain text replacement would turn into a folder called
    // homeWARD.
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"", home / "Bilder"},
        {"  XDG_PICTURES_DIR=\"" + (root_ / "abs").string() + "\"", root_ / "abs"},
        {"XDG_PICTURES_DIR=\"$(touch " + (root_ / "ran").string() + ")\"", home / "Pictures"},
        {"XDG_PICTURES_DIR=\"$HOMEWARD/x\"", home / "Pictures"},
        {"XDG_PICTURES_DIR=Pics", home / "Pictures"},
        {"# XDG_PICTURES_DIR=\"$HOME/Commented\"", home / "Pictures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The unrelated first line shows that the search goes on past other entries. The file is
        // rewritten for each case without a new Configure, so it must be read again on each
        // request.
        Write(home / ".config" / "user-dirs.dirs",
              "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" + c.line + "\n");
        EXPECT_EQ(Paths::PicturesDirectory(), c.folder / "vantry-mobbel");
    }
    // This file would exist if the $(touch ...) value had been run by a shell.
    EXPECT_FALSE(fs::exists(root_ / "ran"));

    // XDG_CONFIG_HOME holds the file when set.
    setenv("XDG_CONFIG_HOME", (root_ / "cfg").c_str(), 1);
    // The file in home/.config is still there with its last case, so getting Fotos proves which of
    // the two was read.
    Write(root_ / "cfg" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n");
    EXPECT_EQ(Paths::PicturesDirectory(), home / "Fotos" / "vantry-mobbel");

    // The override wins over user-dirs.dirs as well, and its folder is a plain "pictures" without
    // the application's name below it.
    Paths::Configure(root_ / "dd");
    EXPECT_EQ(Paths::PicturesDirectory(), root_ / "dd" / "pictures");
}

TEST_F(StorageTest, AtomicWriteReplacesAndReadsBack) {
    fs::path file = root_ / "General.dat";
    std::string error;
    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(ReadFile(file, error).has_value());
    EXPECT_NE(error.find("General.dat"), std::string::npos) << error;

    // The explicit length keeps all five bytes; without it the string would end at the zero byte
    // and hold just "a".
    std::string binary("a\0b\n\xff", 5);
    Write(file, binary);
    EXPECT_TRUE(FileExists(file));
    EXPECT_EQ(Read(file), binary);
    // The sizes go from 5 to 100000 to 0 bytes, so leftovers of an earlier content would show
    // after the shorter write.
    Write(file, std::string(100000, 'x'));
    EXPECT_EQ(Read(file), std::string(100000, 'x'));
    Write(file, "");
    EXPECT_EQ(Read(file), "");
    EXPECT_EQ(Listing(root_), std::vector<std::string>{"General.dat"});
    EXPECT_FALSE(FileExists(root_));  // a folder is not a file
}

TEST_F(StorageTest, FailedAtomicWriteLeavesOldFileAndNoTemporary) {
    fs::path file = root_ / "General.dat";
    Write(file, "old save");
    // Both injected faults, one while writing and one just before the rename, must look the same
    // to the caller: false, an error naming the file, the old content intact and no extra file in
    // the folder.
    for (AtomicWriteFault fault : {AtomicWriteFault::OnWrite, AtomicWriteFault::BeforeRename}) {
        SetAtomicWriteFaultForTesting(fault);
        std::string error;
        EXPECT_FALSE(WriteFileAtomic(file, "new save that is long", error));
        EXPECT_NE(error.find("General.dat"), std::string::npos) << error;
        EXPECT_NE(error.find("Input/output error"), std::string::npos) << error;
        EXPECT_EQ(Read(file), "old save");
        EXPECT_EQ(Listing(root_), std::vector<std::string>{"General.dat"});
    }
    SetAtomicWriteFaultForTesting(AtomicWriteFault::None);
    Write(file, "new save");
    EXPECT_EQ(Read(file), "new save");

    // A real failure: the folder does not exist.
    std::string error;
    // The parent folder is not created on demand, so the system's own error text comes back.
    EXPECT_FALSE(WriteFileAtomic(root_ / "missing" / "x.dat", "x", error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST_F(StorageTest, KeepFileAsideNeverOverwritesEarlierCopies) {
    fs::path file = root_ / "General.dat";
    for (std::string content : {"first", "second", "third"}) {
        // The file has to be written anew each round because KeepFileAside moves it away rather
        // than copying it.
        Write(file, content);
        std::string error;
        ASSERT_TRUE(KeepFileAside(file, error).has_value()) << error;
    }
    EXPECT_FALSE(FileExists(file));
    // The oldest copy keeps the plain .bad name and later ones get .1, .2 and so on, so the
    // numbers follow the order of the calls.
    EXPECT_EQ(Read(root_ / "General.dat.bad"), "first");
    EXPECT_EQ(Read(root_ / "General.dat.bad.1"), "second");
    EXPECT_EQ(Read(root_ / "General.dat.bad.2"), "third");
}

TEST_F(StorageTest, SettingsRoundTripThroughTheFile) {
    fs::path file = root_ / "settings.json";
    {
        SettingsStore store(file);
        EXPECT_TRUE(store.Load());  // no file yet: empty, fine
        EXPECT_FALSE(store.HasKey("MainCameraFOV"));
        EXPECT_EQ(store.GetFloat("MainCameraFOV", 24.0f), 24.0f);
        store.SetFloat("MainCameraFOV", 31.7f);
        store.SetFloat("MainCameraAngle", 0.1f);
        // JSON has no number for NaN or infinity, so these two check that the store has its own
        // way to write them and read them back.
        store.SetFloat("Odd", NAN);
        store.SetFloat("Big", -INFINITY);
        store.SetString("LanguageID", "Russian (ru) \"ё\"");
        store.SetInt("IsSoundMute", 1);
        store.SetInt("Min", INT32_MIN);
        store.SetInt("Gone", 5);
        store.DeleteKey("Gone");
    }
    // Written on every change: a new store sees everything without an explicit Save.
    SettingsStore again(file);
    ASSERT_TRUE(again.Load());
    // Exact equality is meant: a float must come back as the same value, with no rounding on the
    // way through text.
    EXPECT_EQ(again.GetFloat("MainCameraFOV"), 31.7f);
    EXPECT_EQ(again.GetFloat("MainCameraAngle"), 0.1f);
    EXPECT_TRUE(std::isnan(again.GetFloat("Odd")));
    EXPECT_EQ(again.GetFloat("Big"), -INFINITY);
    EXPECT_EQ(again.GetString("LanguageID"), "Russian (ru) \"ё\"");
    EXPECT_EQ(again.GetInt("IsSoundMute"), 1);
    EXPECT_EQ(again.GetInt("Min"), INT32_MIN);
    EXPECT_FALSE(again.HasKey("Gone"));
    EXPECT_NE(Read(file).find("\"MainCameraAngle\": 0.1"), std::string::npos) << Read(file);
    // Neither the missing file at the first Load nor any of the writes may log something.
    EXPECT_TRUE(Log::Lines().empty());
}

TEST_F(StorageTest, SettingsTypesAreKeptApart) {
    SettingsStore store(root_ / "settings.json");
    store.SetFloat("Volume", 0.5f);
    // A value of another type is not converted, the caller's default is returned. With -1 as
    // default, a 0.5 cut down to 0 would be noticed.
    EXPECT_EQ(store.GetInt("Volume", -1), -1);
    EXPECT_EQ(store.GetString("Volume", "none"), "none");
    EXPECT_TRUE(store.HasKey("Volume"));
    store.SetInt("Volume", 2);  // a set with another type replaces the value and its type
    EXPECT_EQ(store.GetFloat("Volume", -1.0f), -1.0f);
    EXPECT_EQ(store.GetInt("Volume"), 2);

    // The file must have dropped the float entry too: a key present in two sections makes Load
    // fail, as the "key twice" case below shows.
    SettingsStore reloaded(root_ / "settings.json");
    ASSERT_TRUE(reloaded.Load());
    EXPECT_EQ(reloaded.GetInt("Volume"), 2);
    EXPECT_EQ(reloaded.GetFloat("Volume", -1.0f), -1.0f);
}

TEST_F(StorageTest, CorruptSettingsAreLoggedKeptAsideAndStartEmpty) {
    struct Case {
        const char* what;
        const char* text;
    };
    // Each text breaks one rule of the format, from the JSON syntax to the type of a single value.
    // For example 4294967296 is 2^32, which would wrap to 0 in 32 bits if the range were not
    // checked.
    const Case cases[] = {
        {"bad JSON", "{\"floats\": {\"MainCameraFOV\": 24"},
        {"binary", "\x01\x02\xff\xfe"},
        {"not an object", "[1, 2]"},
        {"unknown member", "{\"colours\": {}}"},
        {"section not an object", "{\"floats\": 3}"},
        {"float as string", "{\"floats\": {\"MainCameraFOV\": \"wide\"}}"},
        {"int out of range", "{\"ints\": {\"IsSoundMute\": 4294967296}}"},
        {"int as float", "{\"ints\": {\"IsSoundMute\": 1.5}}"},
        {"string as number", "{\"strings\": {\"LanguageID\": 7}}"},
        {"key twice", "{\"floats\": {\"A\": 1}, \"ints\": {\"A\": 1}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so its copy is named .bad without a number.
        fs::path dir = root_ / c.what;
        fs::create_directories(dir);
        fs::path file = dir / "settings.json";
        Write(file, c.text);
        Log::Clear();

        SettingsStore store(file);
        EXPECT_FALSE(store.Load());
        // A refused file leaves nothing behind, not even entries that were valid, such as A in the
        // "key twice" case.
        EXPECT_FALSE(store.HasKey("MainCameraFOV"));
        EXPECT_FALSE(store.HasKey("A"));
        // ASSERT rather than EXPECT, since the next lines index the first log line.
        ASSERT_EQ(Log::Lines().size(), 1u);
        EXPECT_EQ(Log::Lines()[0].level, LogLevel::Error);
        EXPECT_NE(Log::Lines()[0].text.find(file.string()), std::string::npos)
            << Log::Lines()[0].text;
        EXPECT_EQ(Read(dir / "settings.json.bad"), c.text);

        // The store stays usable after a failed Load: this set writes a new file, and the damaged
        // copy beside it must not change.
        store.SetFloat("MainCameraFOV", 30.0f);
        SettingsStore reloaded(file);
        EXPECT_TRUE(reloaded.Load());
        EXPECT_EQ(reloaded.GetFloat("MainCameraFOV"), 30.0f);
        EXPECT_EQ(Read(dir / "settings.json.bad"), c.text);
    }
}

TEST_F(StorageTest, SecondCorruptSettingsFileDoesNotReplaceTheFirst) {
    fs::path file = root_ / "settings.json";
    Write(file, "broken once");
    // Load moves the broken file away, so the next Write creates a new one and the second Load has
    // to find a free name.
    SettingsStore(file).Load();
    Write(file, "broken twice");
    SettingsStore(file).Load();
    EXPECT_EQ(Read(root_ / "settings.json.bad"), "broken once");
    EXPECT_EQ(Read(root_ / "settings.json.bad.1"), "broken twice");
}

TEST_F(StorageTest, FailedSettingsSaveKeepsThePreviousFile) {
    fs::path file = root_ / "settings.json";
    SettingsStore store(file);
    store.SetFloat("MainSoundVolume", 0.25f);
    Log::Clear();
    // SetFloat saves by itself, so the fault hits that save: the file keeps 0.25 while memory
    // holds 0.75.
    SetAtomicWriteFaultForTesting(AtomicWriteFault::BeforeRename);
    store.SetFloat("MainSoundVolume", 0.75f);
    EXPECT_TRUE(Log::Contains("Settings not saved"));
    EXPECT_EQ(store.GetFloat("MainSoundVolume"), 0.75f);  // memory still has the new value
    SetAtomicWriteFaultForTesting(AtomicWriteFault::None);

    SettingsStore reloaded(file);
    ASSERT_TRUE(reloaded.Load());
    EXPECT_EQ(reloaded.GetFloat("MainSoundVolume"), 0.25f);
    // The value was not lost with the failed save, so an explicit Save writes it once the fault is
    // gone.
    EXPECT_TRUE(store.Save());
    ASSERT_TRUE(reloaded.Load());
    EXPECT_EQ(reloaded.GetFloat("MainSoundVolume"), 0.75f);
}

// A settings file the next start would refuse is never written; the previous one stays, and
// the refusal is told once however many changes follow.
TEST_F(StorageTest, SettingsAboveTheirCapAreNotWrittenAndThePreviousFileStays) {
    fs::path file = root_ / "settings.json";
    SettingsStore store(file);
    store.SetFloat("MainSoundVolume", 0.25f);
    const std::string before = Read(file);
    Log::Clear();
    // The string alone is as long as the cap, so with the JSON around it the file is too big. The
    // next one is a byte longer and is refused as well, yet only one log line may result.
    store.SetString("LanguageID", std::string(FileCaps::kSettings, 'x'));
    store.SetString("LanguageID", std::string(FileCaps::kSettings + 1, 'y'));
    EXPECT_EQ(Read(file), before);
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_NE(Log::Lines()[0].text.find("more than a settings file may be"), std::string::npos)
        << Log::Lines()[0].text;
    // A short value brings the content below the cap again, and saving resumes without any reset.
    store.SetString("LanguageID", "English (en)");
    SettingsStore reloaded(file);
    ASSERT_TRUE(reloaded.Load());
    EXPECT_EQ(reloaded.GetString("LanguageID"), "English (en)");
}

TEST_F(StorageTest, SharedStoreLivesInTheConfigFolderAndFollowsConfigure) {
    Paths::Configure(root_ / "one");
    SettingsStore::Instance().SetString("LanguageID", "English (en)");
    EXPECT_EQ(SettingsStore::Instance().File(), root_ / "one" / "config" / "settings.json");
    EXPECT_TRUE(FileExists(root_ / "one" / "config" / "settings.json"));

    Paths::Configure(root_ / "two");
    // The shared store now belongs to the folder "two", where nothing was stored. Going back to
    // "one" finds the value again because it was saved there.
    EXPECT_FALSE(SettingsStore::Instance().HasKey("LanguageID"));
    Paths::Configure(root_ / "one");
    EXPECT_EQ(SettingsStore::Instance().GetString("LanguageID"), "English (en)");
}

// The graphics level is stored only once the application asks for it (tests and tools that set
// a level write nothing), and then in the engine's own file, never in the game's.
TEST_F(StorageTest, TheQualityLevelIsKeptInTheEnginesOwnSettingsOnlyWhenAsked) {
    Paths::Configure(root_ / "dd");
    const fs::path engineFile = root_ / "dd" / "config" / "engine.json";
    // Keeping is still off, so this changes the level in memory only.
    QualitySettings::SetQualityLevel(1);
    EXPECT_FALSE(FileExists(engineFile));

    QualitySettings::KeepAcrossStarts(true);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1) << "nothing stored yet: the level stays";
    QualitySettings::SetQualityLevel(0);
    EXPECT_EQ(SettingsStore::EngineInstance().File(), engineFile);
    SettingsStore reread(engineFile);
    ASSERT_TRUE(reread.Load());
    // The default of -1 tells a stored level 0 from a missing entry.
    EXPECT_EQ(reread.GetInt(QualitySettings::kStoreKey, -1), 0);
    EXPECT_FALSE(SettingsStore::Instance().HasKey(QualitySettings::kStoreKey));

    // The next start: memory holds another level until the stored one is read.
    QualitySettings::KeepAcrossStarts(false);
    // Keeping was turned off first, otherwise this 2 would replace the stored 0 and the reading
    // back would prove nothing.
    QualitySettings::SetQualityLevel(2);
    QualitySettings::KeepAcrossStarts(true);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);

    // A level of another type is no level.
    SettingsStore::EngineInstance().SetString(QualitySettings::kStoreKey, "Ultra");
    // Off again before the level changes, because a kept SetQualityLevel would overwrite the
    // "Ultra" text with a number.
    QualitySettings::KeepAcrossStarts(false);
    QualitySettings::SetQualityLevel(2);
    QualitySettings::KeepAcrossStarts(true);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
    // The switch outlives the test and TearDown does not touch it, so it is turned off here to
    // keep later tests from writing levels.
    QualitySettings::KeepAcrossStarts(false);
}

}  // namespace
}  // namespace vm
