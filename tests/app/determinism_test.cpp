// Headless runs are repeatable: the shipped game, piloted on one seed, plays the same game every
// time - the same traffic, the same moves of the hero and the grandma, the same score and save.
// Only the local clock's time stamps in the save may differ.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "game_process.h"

namespace {

namespace fs = std::filesystem;

using vm::test::ShellQuote;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Capture(const std::string& command) {
    return vm::test::RunShell(command + " 2>&1").output;
}

// Checkpoints through a piloted run at the top traffic density, a run ended by hand, and the
// next run on the rebuilt level (pooled cars and their bodies come back into the world).
constexpr const char* kScript = R"(frames 1
set DifficultyController.difficultyMultiplier 1000000
frames 400
print ScoreManager.score
print PlayerController.position
print GrandMaController.position
frames 400
print ScoreManager.score
print PlayerController.position
print GrandMaController.position
frames 400
print ScoreManager.score
print ScoreManager.distance
print PlayerController.position
print GrandMaController.position
print LevelGenerator.roadCount
call GameManager.GameOver
frames 400
print LevelGenerator.levelBuildCount
print PlayerController.position
print GrandMaController.position
frames 500
print ScoreManager.score
print ScoreManager.distance
print PlayerController.position
print GrandMaController.position
print LevelGenerator.roadCount
)";

struct Trial {
    fs::path dir;
    std::string environment;  // assignments put before the command
    std::string output;       // stdout and stderr, wall-clock figures taken out
    std::string save;         // `save dump` of the save, time stamps taken out
    int status = -1;
};

std::string WithoutWallClock(const std::string& output) {
    static const std::regex kLoadTime(R"((Content loaded: [^\n]*) in [0-9.]+ ms)");
    static const std::regex kStartUp(R"((Start-up: first frame [a-z]+) after [0-9.]+ ms)");
    // The seconds since start that open every verbose log line.
    static const std::regex kLineTime(R"((^|\n) *[0-9]+\.[0-9]{3} )");
    return std::regex_replace(
        std::regex_replace(std::regex_replace(output, kLoadTime, "$1"), kStartUp, "$1"), kLineTime,
        "$1");
}

std::string WithoutTimeStamps(const std::string& dump) {
    static const std::regex kStamp(R"re("(TimePlayToAddGame|TimeLastGame)":-?[0-9]+)re");
    return std::regex_replace(dump, kStamp, "\"$1\":_");
}

// The number after the last `key` in the output, or -1.
double LastNumberAfter(const std::string& output, const std::string& key) {
    const size_t at = output.rfind(key);
    return at == std::string::npos ? -1.0 : std::atof(output.c_str() + at + key.size());
}

// The first line where two texts part, for a readable failure.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream sa(a), sb(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool ha = static_cast<bool>(std::getline(sa, la));
        const bool hb = static_cast<bool>(std::getline(sb, lb));
        if (!ha && !hb) {
            return "no difference";
        }
        if (!ha || !hb || la != lb) {
            return "line " + std::to_string(line) + ":\n  first:  " + (ha ? la : "(end)") +
                   "\n  second: " + (hb ? lb : "(end)");
        }
    }
}

// Both runs go at once, each in a fresh data folder.
void RunBoth(Trial& a, Trial& b, const fs::path& script) {
    std::string command;
    for (Trial* t : {&a, &b}) {
        fs::create_directories(t->dir);
        command += "{ " + t->environment + " " + ShellQuote(VM_GAME_BINARY) +
                   " --headless --autoplay --verbose --seed 3 --data-dir " +
                   ShellQuote(t->dir / "data") + " --script " + ShellQuote(script.string()) + " >" +
                   ShellQuote(t->dir / "out.txt") + " 2>&1; echo $? >" +
                   ShellQuote(t->dir / "status") + "; } & ";
    }
    command += "wait";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (Trial* t : {&a, &b}) {
        t->output = WithoutWallClock(ReadAll(t->dir / "out.txt"));
        t->status = std::atoi(ReadAll(t->dir / "status").c_str());
        for (const auto& entry : fs::recursive_directory_iterator(t->dir / "data")) {
            if (entry.path().filename() == "General.dat") {
                t->save = WithoutTimeStamps(Capture(ShellQuote(VM_GAME_BINARY) + " save dump " +
                                                    ShellQuote(entry.path().string())));
            }
        }
    }
}

TEST(HeadlessDeterminism, TwoRunsOnOneSeedPlayTheSameGame) {
    const fs::path root =
        fs::temp_directory_path() / ("vm-determinism-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path script = root / "digest.vms";
    std::ofstream(script) << kScript;

    // The second run gets another memory layout. Address-space randomisation moves whole pages
    // and the address sanitizer's heap does not move at all, so an order or a choice taken from
    // pointers would otherwise come out the same in both runs. Hence a wider heap red zone under
    // the sanitizer, glibc's allocator without its thread cache, and fresh allocations filled
    // with a byte pattern, so that a field read before it is written differs too.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = std::string(asan && *asan ? std::string(asan) + ":" : "") +
                                    "redzone=64:malloc_fill_byte=90";
    Trial first{root / "first", "ALSOFT_DRIVERS=null"};
    Trial second{root / "second-with-a-longer-folder-name",
                 "ALSOFT_DRIVERS=null ASAN_OPTIONS=" + ShellQuote(asanOptions) +
                     " GLIBC_TUNABLES=glibc.malloc.tcache_count=0:glibc.malloc.perturb=90"};
    RunBoth(first, second, script);

    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(second.status, 0) << second.output;
    // The digest is worth comparing only when the pilot really played: points scored, a run
    // ended, the level rebuilt for the next one, and the save written.
    EXPECT_NE(first.output.find("autoplay: run 1 ended at"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("LevelGenerator.levelBuildCount = 2"), std::string::npos)
        << first.output;
    EXPECT_GT(LastNumberAfter(first.output, "ScoreManager.score = "), 0) << first.output;
    EXPECT_NE(first.save.find("\"TotalBestDistance\":"), std::string::npos) << first.save;

    EXPECT_TRUE(first.output == second.output) << FirstDifference(first.output, second.output);
    EXPECT_TRUE(first.save == second.save) << FirstDifference(first.save, second.save);
    fs::remove_all(root);
}

}  // namespace
