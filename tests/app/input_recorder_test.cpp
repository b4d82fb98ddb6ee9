// A session recorded with --record replays, on the same seed and a fresh data folder, to the
// same save: the way a player sends a bug as a file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "game_process.h"

namespace {

namespace fs = std::filesystem;
using vm::test::GameCommand;
using vm::test::RunShell;

// Only the wall clock's time stamps may differ between two plays of one session.
std::string WithoutTimeStamps(const std::string& dump) {
    // The pattern captures the key so that the replacement can put it back, and takes an optional
    // minus sign with the digits. It expects the number straight after the colon, with no space
    // between them.
    static const std::regex kStamp(R"re("(TimePlayToAddGame|TimeLastGame)":-?[0-9]+)re");
    // For example, `"TimeLastGame":1234` becomes `"TimeLastGame":0`, so a stamp that is missing on
    // one side still shows up as a difference.
    return std::regex_replace(dump, kStamp, "\"$1\":0");
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class InputRecorder : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep test processes that run side by side out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              ("vm-record-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have left files here, and an old save would
        // spoil the fresh start.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

// Keys, the pointer, a scripted stick and a game controller start a run and play it until a
// vehicle ends it.
constexpr const char* kSession = R"(frames 1
wait-until GameManager.isLoadingPanelShown == false 5.5
wait 0.5
key Space down
frames 1
key Space up
wait 0.5
key Space down
frames 1
key Space up
key W down
wait 1
key W up
stick move 0.5 -0.5
wait 0.5
stick move release
gamepad connect
gamepad axis LeftX 0.8
wait 0.4
gamepad axis LeftX 0
gamepad button South down
frames 1
gamepad button South up
pointer 0.5 0.35 down
frames 1
pointer 0.5 0.35 up
key "Left Shift" down
frames 3
key "Left Shift" up
wait-until GameManager.GameState == GameOver 90
frames 30
)";

TEST_F(InputRecorder, ARecordedSessionReplaysToTheSameSave) {
    const fs::path session = dir / "session.vms";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the child process reads it.
    std::ofstream(session) << kSession;
    const fs::path recording = dir / "bug.vms";
    const auto played =
        RunShell(GameCommand({"--headless", "--seed", "9", "--data-dir", (dir / "first").string(),
                              "--script", session.string(), "--record", recording.string()}) +
                 " 2>&1");
    ASSERT_EQ(played.status, 0) << played.output;

    const std::string script = ReadAll(recording);
    // The newlines around most entries pin a whole line. `frames 60` stands nowhere in kSession,
    // so the recorder must have produced it.
    for (const char* line :
         {"--seed 9", "\nkey \"Space\" down\n", "\nstick move 0.5 -0.5\n", "\nstick move release\n",
          "\ngamepad connect\n", "\ngamepad axis LeftX 0.8", "\ngamepad button South up\n",
          "\npointer 0.5 0.35 down\n", "\nkey \"Left Shift\" up\n", "\nframes 60\n"}) {
        EXPECT_NE(script.find(line), std::string::npos) << line << " in\n" << script;
    }

    const auto replayed =
        RunShell(GameCommand({"--headless", "--seed", "9", "--data-dir", (dir / "second").string(),
                              "--script", recording.string()}) +
                 " 2>&1");
    ASSERT_EQ(replayed.status, 0) << replayed.output;
    // The replay runs as many frames as the session did.
    const std::regex frames(R"(passed, \d+ commands, (\d+) frames)");
    // The matches point into the two output strings, which must outlive them.
    std::smatch a, b;
    ASSERT_TRUE(std::regex_search(played.output, a, frames)) << played.output;
    ASSERT_TRUE(std::regex_search(replayed.output, b, frames)) << replayed.output;
    EXPECT_EQ(a[1], b[1]);

    // The exit status is dropped here, so a failed dump shows only in its text.
    auto dump = [&](const char* data) {
        return RunShell(
                   GameCommand({"save", "dump", (dir / data / "data" / "General.dat").string()}))
            .output;
    };
    const std::string first = dump("first");
    // Without this check, two empty dumps would compare equal and pass.
    ASSERT_NE(first.find("\"CountPlayedGamesFromInstallGame\":1"), std::string::npos) << first;
    EXPECT_EQ(WithoutTimeStamps(first), WithoutTimeStamps(dump("second")));
}

TEST_F(InputRecorder, AFileThatCannotBeWrittenStopsTheStartWithOneLine) {
    const auto o =
        RunShell(GameCommand({"--headless", "--frames", "1", "--data-dir", (dir / "data").string(),
                              "--record", (dir / "no" / "such" / "folder.vms").string()}) +
                 " 2>&1");
    EXPECT_EQ(o.status, 2) << o.output;
    // Standard error is merged in, so equality also rules out any further output.
    EXPECT_EQ(o.output, "vantry-mobbel: --record: cannot write " +
                            (dir / "no" / "such" / "folder.vms").string() + "\n");
}

}  // namespace
