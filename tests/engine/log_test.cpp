/*
 * Checks the log's three outputs: the lines kept in memory, the log file and the terminal.
 * Message, Error and Alert feed them all, but each output marks or filters the levels in its own
 * way. The log is shared by the whole process, so each test clears it first and puts back the
 * flags or files it changed.
 */
#include "platform/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vm {

namespace {

// A file that cannot be opened reads as empty text, so the comparison in the caller fails instead
// of this helper.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(Log, SinkKeepsLinesInOrderWithTheirLevel) {
    Log::Clear();
    Log::Message("Game data loaded!");
    Log::Error("There is no save data!");
    Log::Alert("The save file is kept aside");
    ASSERT_EQ(Log::Lines().size(), 3u);
    EXPECT_EQ(Log::Lines()[0].level, LogLevel::Message);
    EXPECT_EQ(Log::Lines()[1].level, LogLevel::Error);
    // An alert is stored at the Error level; it differs from an error only in what the terminal
    // shows.
    EXPECT_EQ(Log::Lines()[2].level, LogLevel::Error);
    EXPECT_TRUE(Log::Contains("no save"));
    // The search is for plain text: as a pattern, "loaded?" would have matched the first line.
    EXPECT_FALSE(Log::Contains("loaded?"));
}

TEST(Log, TheSinkKeepsTheLatestLinesOfALongSessionInOrder) {
    Log::Clear();
    const int written = 10000;
    // The number of dots varies from 0 to 96, so the lines differ in length and a mixed-up or cut
    // line would show.
    for (int i = 0; i < written; ++i) {
        Log::Message("Current distance road: " + std::to_string(i) + std::string(i % 97, '.'));
    }
    const std::vector<LogLine>& lines = Log::Lines();
    ASSERT_GE(lines.size(), 1000u);
    ASSERT_LT(lines.size(), 4096u);
    EXPECT_FALSE(Log::Contains("road: 0."));
    // The kept lines must be the last ones written, without a gap. With 2000 kept, for instance,
    // the first would be number 8000, ending in 8000 % 97 = 46 dots.
    const int first = written - static_cast<int>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const int n = first + static_cast<int>(i);
        ASSERT_EQ(lines[i].text, "Current distance road: " + std::to_string(n) +
                                     std::string(static_cast<size_t>(n % 97), '.'))
            << i;
    }
    Log::Clear();
    EXPECT_TRUE(Log::Lines().empty());
    Log::Error("after");
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_EQ(Log::Lines()[0].text, "after");
    Log::Clear();
}

TEST(Log, TheFileGetsEveryLineAndTheLastStartsFileIsKept) {
    // Both the folder named after the process and the state folder inside it are absent at first,
    // so OpenFile has to create them.
    const auto dir =
        std::filesystem::temp_directory_path() / ("vm-log-" + std::to_string(getpid())) / "state";
    std::filesystem::remove_all(dir.parent_path());
    std::string error;
    Log::Clear();
    Log::Message("before the file");
    ASSERT_TRUE(Log::OpenFile(dir / "log.txt", error)) << error;
    Log::Error("first start");
    Log::Alert("needs the player");
    // Opening the same path again moves the first start's file to log.1.txt and begins a new one
    // with the lines still held in memory.
    ASSERT_TRUE(Log::OpenFile(dir / "log.txt", error)) << error;
    Log::Message("second start");
    Log::CloseFile();
    Log::Message("after the file");

    EXPECT_EQ(ReadAll(dir / "log.1.txt"),
              "before the file\nerror: first start\nerror: needs the player\n");
    // The sink still held the first start's lines when the second file opened.
    EXPECT_EQ(ReadAll(dir / "log.txt"),
              "before the file\nerror: first start\nerror: needs the player\nsecond start\n");

    // Folders cannot be created under /proc, so opening fails, and the message must name the path.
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
    // Without verbose only the alert is shown. With it all three lines are, and the alert still
    // goes without the error prefix that the file gives it.
    for (const Case& c : {Case{false, "The save file is kept aside\n"},
                          Case{true, "loaded\nerror: no save\nThe save file is kept aside\n"}}) {
        SCOPED_TRACE(c.verbose ? "verbose" : "quiet");
        Log::SetEcho(true);
        Log::SetVerbose(c.verbose);
        testing::internal::CaptureStderr();
        Log::Message("loaded");
        Log::Error("no save");
        Log::Alert("The save file is kept aside");
        const std::string shown = testing::internal::GetCapturedStderr();
        // Both flags are reset before the comparison, so they do not carry over to the next round
        // or to other tests.
        Log::SetVerbose(false);
        Log::SetEcho(false);
        EXPECT_EQ(shown, c.shown);
    }
    Log::Clear();
}

}  // namespace vm
