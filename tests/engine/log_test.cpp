/*
 * Drives the process-wide log through its static calls: lines go into an in-memory sink and,
 * filtered by level or verbosity, on to a file and to stderr. The sink takes lines of every level,
 * while the file takes those down to the current level, and opening one first copies the fitting
 * lines the sink already holds. Since all of this is shared state, tests that count lines clear
 * the sink first, and those that change the level, echo or verbosity put it back before they end.
 */
#include "platform/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace vm {

namespace {

// A file that can't be opened gives an empty string instead of an error, so it shows up as a
// failed comparison in the caller.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(Log, SinkKeepsLinesOfEveryLevelInOrderWithTheirTimes) {
    Log::Clear();
    Log::Message("Game data loaded!");
    Log::Error("Localization: no locale list");
    Log::Alert("The save file is kept aside");
    Log::Warning("text: a label runs past its box");
    Log::Info("There is no save data!");
    Log::Debug("Current distance road: 12.00");
    // Message logs at Info and Alert at Error, so the six calls above give Info, Error, Error,
    // Warning, Info, Debug.
    const std::vector<LogLevel> levels = {LogLevel::Info,    LogLevel::Error, LogLevel::Error,
                                          LogLevel::Warning, LogLevel::Info,  LogLevel::Debug};
    ASSERT_EQ(Log::Lines().size(), levels.size());
    double last = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(Log::Lines()[i].level, levels[i]) << i;
        // Neighbouring lines may carry the same time, but time must not run backwards.
        EXPECT_GE(Log::Lines()[i].seconds, last) << i;
        last = Log::Lines()[i].seconds;
    }
    EXPECT_GT(last, 0.0);
    EXPECT_TRUE(Log::Contains("no save"));
    EXPECT_TRUE(Log::Contains("distance road"));
    // As a regular expression this would match the logged "loaded!"; the miss shows that the
    // search takes its text literally.
    EXPECT_FALSE(Log::Contains("loaded?"));
    Log::Clear();
}

TEST(Log, LevelsHaveTheirNames) {
    for (LogLevel level : {LogLevel::Error, LogLevel::Warning, LogLevel::Info, LogLevel::Debug}) {
        EXPECT_EQ(Log::ParseLevel(Log::LevelName(level)), level);
    }
    EXPECT_STREQ(Log::LevelName(LogLevel::Warning), "warning");
    // Parsing wants the exact name: a capital, a trailing space, a number or an empty text gives
    // no value instead of a nearest guess.
    for (const char* refused : {"", "Info", "verbose", "debug ", "3"}) {
        EXPECT_FALSE(Log::ParseLevel(refused).has_value()) << refused;
    }
}

TEST(Log, TheSinkKeepsTheLatestLinesOfALongSessionInOrder) {
    Log::Clear();
    const int written = 10000;
    for (int i = 0; i < written; ++i) {
        // The number of dots changes from line to line, so an entry that kept the tail of an older
        // text would not compare equal.
        Log::Message("Current distance road: " + std::to_string(i) + std::string(i % 97, '.'));
    }
    const std::vector<LogLine>& lines = Log::Lines();
    // Any size in this window will do; the checks below work from the actual count, not from a
    // fixed capacity.
    ASSERT_GE(lines.size(), 1000u);
    ASSERT_LT(lines.size(), 4096u);
    EXPECT_FALSE(Log::Contains("road: 0."));
    // The lines held must be the last ones written. With 3000 held, the first is number 7000,
    // which ends in 7000 % 97 = 16 dots.
    const int first = written - static_cast<int>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const int n = first + static_cast<int>(i);
        ASSERT_EQ(lines[i].text, "Current distance road: " + std::to_string(n) +
                                     std::string(static_cast<size_t>(n % 97), '.'))
            << i;
    }
    // Clearing a sink that has already dropped lines must also reset where it starts, so the next
    // line is found at index 0.
    Log::Clear();
    EXPECT_TRUE(Log::Lines().empty());
    Log::Error("after");
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_EQ(Log::Lines()[0].text, "after");
    Log::Clear();
}

// The lines of a file without the head and the times: "LEVEL TEXT" each.
std::string LevelsAndTexts(const std::string& file) {
    std::istringstream in(file);
    std::string line;
    std::string out;
    std::getline(in, line);
    EXPECT_TRUE(line.starts_with("Log of the start at ")) << line;
    // Time with three decimals, level, padding, text: "  0.012 debug   a frame" becomes "debug a
    // frame".
    const std::regex timed(" *[0-9]+\\.[0-9]{3} ([a-z]+) +(.*)");
    while (std::getline(in, line)) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, timed)) << line;
        out += m[1].str() + " " + m[2].str() + "\n";
    }
    return out;
}

TEST(Log, TheFileGetsTheLinesDownToItsLevelAndTheLastStartsFileIsKept) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vm-log-" + std::to_string(getpid())) / "state";
    // Removing the parent leaves no folder at all, so the first opening has to create both levels
    // itself.
    std::filesystem::remove_all(dir.parent_path());
    std::string error;
    Log::Clear();
    Log::Message("before the file");
    Log::Debug("a frame before the file");
    ASSERT_TRUE(Log::OpenFile(dir / "log.txt", error)) << error;
    Log::Error("first start");
    Log::Alert("needs the player");
    Log::Debug("a frame");
    // Opening the same path again moves the first start's file to log.1.txt and begins a new
    // log.txt.
    ASSERT_TRUE(Log::OpenFile(dir / "log.txt", error)) << error;
    Log::Warning("second start");
    // A level change applies to the next line at once, in both directions, with the file still
    // open.
    Log::SetLevel(LogLevel::Debug);
    Log::Debug("a frame at debug level");
    Log::SetLevel(LogLevel::Warning);
    Log::Info("not at warning level");
    Log::SetLevel(LogLevel::Info);
    Log::CloseFile();
    Log::Message("after the file");

    EXPECT_EQ(LevelsAndTexts(ReadAll(dir / "log.1.txt")),
              "info before the file\nerror first start\nerror needs the player\n");
    // The sink still held the first start's lines when the second file opened.
    EXPECT_EQ(LevelsAndTexts(ReadAll(dir / "log.txt")),
              "info before the file\nerror first start\nerror needs the player\n"
              "warning second start\ndebug a frame at debug level\n");
    // A debug level at the opening takes the sink's debug lines too.
    Log::SetLevel(LogLevel::Debug);
    ASSERT_TRUE(Log::OpenFile(dir / "log.txt", error)) << error;
    Log::SetLevel(LogLevel::Info);
    Log::CloseFile();
    EXPECT_NE(ReadAll(dir / "log.txt").find(" debug   a frame before the file\n"),
              std::string::npos);

    // Folders can't be created under /proc, so the opening fails, and the error has to name the
    // path.
    EXPECT_FALSE(Log::OpenFile("/proc/no-such-folder/log.txt", error));
    EXPECT_NE(error.find("/proc/no-such-folder/log.txt"), std::string::npos) << error;
    std::filesystem::remove_all(dir.parent_path());
    Log::Clear();
}

TEST(Log, TheTerminalShowsAlertsUnlessVerbose) {
    struct Case {
        bool verbose;
        std::string shown;
    };
    for (const Case& c :
         {Case{false, "The save file is kept aside\n"},
          Case{true, "info loaded\nerror no save\nThe save file is kept aside\n"}}) {
        SCOPED_TRACE(c.verbose ? "verbose" : "quiet");
        // Echo is switched on only inside this loop and off again before the comparison, so other
        // tests print nothing.
        Log::SetEcho(true);
        Log::SetVerbose(c.verbose);
        testing::internal::CaptureStderr();
        Log::Message("loaded");
        Log::Debug("a frame");
        Log::Error("no save");
        Log::Alert("The save file is kept aside");
        std::string shown = testing::internal::GetCapturedStderr();
        Log::SetVerbose(false);
        Log::SetEcho(false);
        // Without the times, which vary.
        shown = std::regex_replace(shown, std::regex(" *[0-9]+\\.[0-9]{3} ([a-z]+) +"), "$1 ");
        // Quiet shows the alert alone; verbose adds Info and Error but still no Debug. The alert
        // is printed bare in both, so the pattern leaves it as it is.
        EXPECT_EQ(shown, c.shown);
    }
    Log::Clear();
}

}  // namespace vm
