// The executable as a tester runs it: exit status and output for scripts, content and flags.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game_process.h"

namespace {

namespace fs = std::filesystem;

using Outcome = vm::test::ProcessOutcome;  // output: stdout and stderr together

// The redirection is appended after the quoting, so the shell reads it as an operator and not as
// an argument. RunShell's pipe carries only standard output; without it the error messages the
// tests look for would be missing from the outcome.
Outcome RunGame(const std::vector<std::string>& args) {
    return vm::test::RunShell(vm::test::GameCommand(args) + " 2>&1");
}

// Each test works in a folder of its own, and Headless puts the game's data below it, so a save or
// log left by one test never shapes another.
class GameBinary : public ::testing::Test {
  protected:
    // The process id and the test's name keep tests running side by side apart. An id can come
    // round again, so whatever an earlier run left under the same name is cleared before the
    // folder is made.
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("vm-binary-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The name may hold subfolders, as "content/scene.json" does, so the parent is created first.
    // Writing the same name again replaces the old text.
    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // child process finds the whole text on disk.
        std::ofstream(p) << text;
        return p;
    }
    // The data folder is named but not created here, so the first start in a test meets none.
    // Further starts in the same test share it, which the log test relies on. Tests needing
    // another seed or data folder spell out their arguments instead.
    std::vector<std::string> Headless(std::vector<std::string> more) {
        std::vector<std::string> args = {"--headless", "--seed", "1", "--data-dir",
                                         (dir / "data").string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    fs::path dir;
};

TEST_F(GameBinary, AFailingScriptExitsOneNamingItsLine) {
    const fs::path script = Write("fail.vms",
                                  "# the beacon turns a quarter turn a second\n"
                                  "frames 60\n"
                                  "expect Spinner.turnedDegrees ~= 90\n"
                                  "\n"
                                  "expect Spinner.degreesPerSecond == 91\n"
                                  "frames 600\n");
    const Outcome o = RunGame(Headless({"--script", script.string()}));
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_NE(o.output.find("fail.vms: line 5: expect Spinner.degreesPerSecond == 91: actual 90"),
              std::string::npos)
        << o.output;
}

TEST_F(GameBinary, ScriptsFailAtTheLineOfAMemberOrButtonTheGameCannotGive) {
    struct Case {
        std::string script;
        std::string failure;
    };
    // The first two scripts run a frame before the failing line, the third fails at once. RoadList
    // is a near miss of the real member RoadsList, and ScoreManager.score exists but holds no
    // button, so the two messages must differ.
    const std::vector<Case> cases = {
        {"frames 1\nexpect LevelGenerator.RoadList.count == 11\n",
         "line 2: LevelGenerator.RoadList.count: LevelGenerator has no member RoadList"},
        // The pause button is hidden on the main screen.
        {"frames 1\n# hidden\npress UIManager.btnPause\n",
         "line 3: press UIManager.btnPause: Pause is not active"},
        {"press ScoreManager.score\n",
         "line 1: press ScoreManager.score: ScoreManager.score is not a reference to a button"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const fs::path script = Write("reach.vms", c.script);
        const Outcome o = RunGame(Headless({"--script", script.string()}));
        EXPECT_EQ(o.status, 1) << o.output;
        EXPECT_NE(o.output.find("reach.vms: " + c.failure), std::string::npos) << o.output;
    }
}

TEST_F(GameBinary, APassingScriptExitsZero) {
    const fs::path script = Write("ok.vms", "frames 3\nprint Spinner.name\n");
    const Outcome o = RunGame(Headless({"--script", script.string()}));
    EXPECT_EQ(o.status, 0) << o.output;
    // NumberAfter relies on this same "member = value" form when it reads a distance from a
    // script's output.
    EXPECT_NE(o.output.find("Spinner.name = Beacon\n"), std::string::npos) << o.output;
}

TEST_F(GameBinary, BrokenContentExitsTwoWithOneLine) {
    const fs::path content = dir / "content";
    Write("content/scene.json",
          R"({"objects": [{"name": "Manager", "components": [{"type": "NoSuchThing"}]}]})");
    const Outcome o = RunGame(Headless({"--content", content.string()}));
    EXPECT_EQ(o.status, 2) << o.output;
    // The whole output is compared, not searched: one extra log line, or the temporary folder's
    // path in front of "content/", fails the test. The pointer /objects/0/components/0/type leads
    // to the bad value by its zero-based indices.
    EXPECT_EQ(o.output,
              "content/scene.json: /objects/0/components/0/type: unknown component type "
              "\"NoSuchThing\"\n");

    const Outcome missing = RunGame(Headless({"--content", (dir / "nowhere").string()}));
    EXPECT_EQ(missing.status, 2) << missing.output;
    EXPECT_NE(missing.output.find("scene.json"), std::string::npos) << missing.output;
}

TEST_F(GameBinary, AnUnusableDataFolderStopsStartUpWithOneLine) {
    const fs::path file = Write("a-file", "not a folder");
    const fs::path locked = dir / "locked";
    fs::create_directories(locked / "data");
    // Read and execute without write: the folder can be entered and listed, but nothing can be
    // created in it.
    fs::permissions(locked / "data", fs::perms::owner_read | fs::perms::owner_exec);
    std::vector<std::string> dirs = {file.string(), "/dev/null", (file / "below").string()};
    // The superuser writes into any folder; the case then shows nothing.
    if (access((locked / "data").c_str(), W_OK) != 0) {
        // The folder handed over is itself writable; only its subfolder "data" is not. The game
        // has to notice that at start-up as well, not just a bad top folder.
        dirs.push_back(locked.string());
    }
    for (const std::string& d : dirs) {
        SCOPED_TRACE(d);
        // Headless is not used here because it would add a --data-dir of its own beside the one
        // under test.
        const Outcome o = RunGame({"--headless", "--frames", "1", "--data-dir", d});
        EXPECT_EQ(o.status, 2) << o.output;
        EXPECT_EQ(std::count(o.output.begin(), o.output.end(), '\n'), 1) << o.output;
        EXPECT_TRUE(o.output.starts_with("vantry-mobbel: --data-dir: ")) << o.output;
    }
    // TearDown could not delete anything inside a folder without write permission. The loop uses
    // EXPECT and not ASSERT, so a failed case still gets here.
    fs::permissions(locked / "data", fs::perms::owner_all);
    EXPECT_EQ(fs::file_size(file), 12u) << "the file named as a folder is untouched";
}

TEST_F(GameBinary, FlagsAndTheirMistakes) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string output;  // a part of it
    };
    const std::string script = Write("s.vms", "frames 1\n").string();
    // A position out of a float's range reads as infinite.
    const std::string overflow =
        Write("inf.vms", "frames 1\nset /Beacon.position 0 1e39 0\nframes 3\n").string();
    // Status 0 is a good end, 2 a mistake in the arguments and 3 a transform that is not finite.
    // The values sit at the edges of parsing: "2.5" must not pass as 2, and "nan" compares false
    // with both bounds, so a plain test for below 0 or above 1 would let it in. In the last case
    // 1e39 exceeds the largest float, about 3.4e38; it is set after frame 1, so the check names
    // frame 2. Two cases share their arguments to look for two parts of one output.
    const std::vector<Case> cases = {
        {Headless({"--frames", "5"}), 0, "headless: frames 5, objects "},
        {{"--help"}, 0, "usage: vantry-mobbel"},
        {{"--headless", "--frames"}, 2, "vantry-mobbel: --frames needs a value\n"},
        {{"--headless", "--frames", "ten"}, 2, "--frames takes a whole number"},
        {{"--headless", "--frames", "-1"}, 2, "--frames takes a whole number"},
        {{"--headless", "--seed", "-3"}, 2, "--seed takes a number"},
        {{"--headless", "--speed"}, 2, "unknown option --speed"},
        {{"--headless", "extra"}, 2, "unexpected argument \"extra\""},
        {{"--headless", "--offscreen"}, 2, "exclude each other"},
        {Headless({"--autoplay", "--frames", "60"}), 0, "autoplay: runs 1, mean distance "},
        {Headless({"--autoplay", "--frames", "60"}), 0, ", mean score 0, mean coins "},
        {Headless({"--screenshot", "x.png"}), 2, "--screenshot needs a picture"},
        {Headless({"--script", (dir / "missing.vms").string()}), 2, "--script: "},
        {Headless({"--script", script}), 0, "s.vms: passed"},
        {{"--headless", "--runs", "0"}, 2, "--runs takes a whole number of runs from 1, got \"0\""},
        {{"--headless", "--runs", "2.5"}, 2, "--runs takes a whole number"},
        {{"--headless", "--pilot-skill", "1.5"}, 2, "--pilot-skill takes a number from 0 to 1"},
        {{"--headless", "--pilot-skill", "nan"}, 2, "--pilot-skill takes a number from 0 to 1"},
        {{"--headless", "--pilot-skill"}, 2, "--pilot-skill needs a value"},
        {{"--headless", "--size", "540"}, 2, "--size takes WIDTHxHEIGHT in pixels"},
        {{"--headless", "--size", "0x960"}, 2, "--size takes WIDTHxHEIGHT in pixels"},
        {{"--headless", "--size", "540x9000"}, 2, "--size takes WIDTHxHEIGHT in pixels"},
        {Headless({"--size", "540x1170", "--frames", "2"}), 0, "headless: frames 2, objects "},
        // Without a frame limit the pilot that takes no chance plays until its run is over.
        {Headless({"--autoplay", "--runs", "1", "--pilot-skill", "0"}), 0, "autoplay: runs 1, "},
        {Headless({"--check-transforms", "--script", overflow}), 3,
         "vantry-mobbel: transform not finite at frame 2: /Beacon: position (0, inf, 0)\n"},
    };
    for (const Case& c : cases) {
        // The joined arguments only label a failure; they are not quoted, while the command itself
        // is built from the separate words.
        std::string shown;
        for (const auto& a : c.args) {
            shown += a + " ";
        }
        SCOPED_TRACE(shown);
        const Outcome o = RunGame(c.args);
        EXPECT_EQ(o.status, c.status) << o.output;
        EXPECT_NE(o.output.find(c.output), std::string::npos) << o.output;
    }
}

}  // namespace

namespace {

// The number printed after `key` in the output, or -1.
double NumberAfter(const std::string& output, const std::string& key) {
    // The first occurrence of the key counts, and atof stops at the first character that is no
    // part of a number. A key followed by no number gives 0, so callers that need a real figure
    // must rule out 0 as well as -1.
    const size_t at = output.find(key);
    return at == std::string::npos ? -1.0 : std::atof(output.c_str() + at + key.size());
}

}  // namespace

// The memory line of a finished run: its peak is never below the resident figure beside it.
TEST_F(GameBinary, TheRunLimitLinesPeakIsNotBelowItsResidentMemory) {
    // No frame limit is given, so the two runs end the program. The lines looked for are log
    // lines, which reach the terminal only with --verbose.
    const Outcome o =
        RunGame(Headless({"--autoplay", "--runs", "2", "--pilot-skill", "0", "--verbose"}));
    ASSERT_EQ(o.status, 0) << o.output;
    const std::regex line(
        "Run limit: run [0-9]+ of 2 finished, resident ([0-9.]+) MB, peak "
        "([0-9.]+) MB");
    // Without the count, output holding no such line would skip the loop and pass; one line for
    // each of the two runs is required.
    int seen = 0;
    for (auto m = std::sregex_iterator(o.output.begin(), o.output.end(), line);
         m != std::sregex_iterator(); ++m, ++seen) {
        EXPECT_GE(std::stod((*m)[2]), std::stod((*m)[1])) << m->str();
    }
    EXPECT_EQ(seen, 2) << o.output;
}

// Nobody steering, a car meets the walking grandma and the run ends; the pilot, on the same
// seed, keeps her walking to well past that spot.
TEST_F(GameBinary, AutoplayOutlastsTheStandingGrandma) {
    const std::string struck = VM_SOURCE_DIR "/tests/scripts/grandma_struck.vms";
    // Seed 2 is spelled out because Headless fixes seed 1. The two starts get separate data
    // folders, so the best distance of the piloted one cannot come from a save of the first.
    std::vector<std::string> standing = {
        "--headless", "--seed", "2", "--data-dir", (dir / "standing").string(), "--script", struck};
    const Outcome alone = RunGame(standing);
    ASSERT_EQ(alone.status, 0) << alone.output;
    const double standingDistance = NumberAfter(alone.output, "ScoreManager.distance = ");
    // This rejects both a missing key (-1) and an unreadable number (0), either of which would
    // make the frame count below meaningless.
    ASSERT_GT(standingDistance, 0) << alone.output;

    // Long enough for her to walk twice as far at her pace of 0.8 m/s, after the start-up.
    const int frames = static_cast<int>((2.0 * standingDistance / 0.8 + 3.0) * 60.0);
    // If she was struck at 20 m, the pilot gets (2 * 20 / 0.8 + 3) * 60 = 3180 frames, enough for
    // 40 m at her pace, and has to reach more than 30 m.
    const Outcome piloted =
        RunGame({"--headless", "--seed", "2", "--data-dir", (dir / "piloted").string(),
                 "--autoplay", "--frames", std::to_string(frames)});
    ASSERT_EQ(piloted.status, 0) << piloted.output;
    const double best = NumberAfter(piloted.output, "best distance ");
    std::printf("standing grandma %.1f m, autoplay best %.1f m\n", standingDistance, best);
    EXPECT_GT(best, 1.5 * standingDistance) << piloted.output;
}

namespace {

// A first start on a fresh data folder has nothing for the player to act on: the terminal stays
// quiet while the log file gets the lines down to info, each with its time and level, under a
// head with the wall-clock time; the next start keeps it as log.1.txt, and --verbose shows the
// lines on the terminal as well, with the per-frame debug lines in the file too.
TEST_F(GameBinary, TheLogGoesToItsFileAndTheTerminalOnlyWhenVerbose) {
    const fs::path err = dir / "stderr.txt";
    // Here the two streams stay apart: standard output comes back in the outcome, errors go to a
    // file. The shell truncates that file at each start, so it holds the latest start's lines
    // only.
    auto start = [&](std::vector<std::string> more) {
        return vm::test::RunShell(vm::test::GameCommand(Headless(std::move(more))) + " 2>" +
                                  vm::test::ShellQuote(err.string()));
    };
    auto read = [](const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const fs::path state = dir / "data" / "state";

    const Outcome first = start({"--frames", "3"});
    ASSERT_EQ(first.status, 0) << read(err);
    EXPECT_EQ(read(err), "");
    EXPECT_NE(first.output.find("headless: frames 3"), std::string::npos) << first.output;
    // The text is kept in memory because the next start moves this file to log.1.txt, where it is
    // compared byte for byte.
    const std::string log = read(state / "log.txt");
    EXPECT_NE(log.find("Content loaded: "), std::string::npos) << log;
    EXPECT_NE(log.find("Start-up: first frame run after "), std::string::npos) << log;
    // No save yet is how every first start begins, not a fault.
    EXPECT_NE(log.find(" info    There is no save data!\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("error"), std::string::npos) << log;
    EXPECT_EQ(log.find("OnTriggerEnter"), std::string::npos) << log;
    EXPECT_EQ(log.find("debug"), std::string::npos) << log;
    std::istringstream lines(log);
    std::string line;
    // The head line has no time or level, so it is taken off before the loop checks the rest.
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_TRUE(
        std::regex_match(line, std::regex("Log of the start at 2[0-9]{3}-[01][0-9]-[0-3][0-9] "
                                          "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [-+][0-9]{4}; .*")))
        << line;
    int timed = 0;
    double last = 0;
    while (std::getline(lines, line)) {
        std::smatch m;
        // Levels are padded to seven characters, so the messages line up. "debug" is left out of
        // the choices, so a debug line fails here too.
        ASSERT_TRUE(std::regex_match(
            line, m, std::regex(" *([0-9]+\\.[0-9]{3}) (error  |warning|info   ) .+")))
            << line;
        const double seconds = std::stod(m[1]);
        // Equal times are allowed, since several lines can fall within the same millisecond.
        EXPECT_GE(seconds, last) << line;
        last = seconds;
        ++timed;
    }
    // The three messages searched for above are three timed lines; an empty log would otherwise
    // pass the loop unchecked.
    EXPECT_GE(timed, 3);

    const Outcome verbose = start({"--frames", "3", "--verbose"});
    ASSERT_EQ(verbose.status, 0) << read(err);
    EXPECT_NE(read(err).find("Content loaded: "), std::string::npos) << read(err);
    EXPECT_NE(read(err).find(" debug   OnTriggerEnter: "), std::string::npos) << read(err);
    EXPECT_EQ(read(state / "log.1.txt"), log);
    EXPECT_NE(read(state / "log.txt").find("Content loaded: "), std::string::npos);
    EXPECT_NE(read(state / "log.txt").find(" debug   OnTriggerEnter: "), std::string::npos);

    // The level alone lets the debug lines into the file, and keeps the terminal quiet.
    const Outcome debug = start({"--frames", "3", "--log-level", "debug"});
    ASSERT_EQ(debug.status, 0) << read(err);
    EXPECT_EQ(read(err), "");
    EXPECT_NE(read(state / "log.txt").find(" debug   OnTriggerEnter: "), std::string::npos);
    // Here the file itself is filtered: an info line such as "Content loaded" is dropped at this
    // level.
    const Outcome quiet = start({"--frames", "3", "--log-level", "warning"});
    ASSERT_EQ(quiet.status, 0) << read(err);
    EXPECT_EQ(read(state / "log.txt").find("Content loaded"), std::string::npos);

    const Outcome refused = start({"--log-level", "loud"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(read(err).find("--log-level takes error, warning, info or debug, got \"loud\""),
              std::string::npos)
        << read(err);
}

}  // namespace
