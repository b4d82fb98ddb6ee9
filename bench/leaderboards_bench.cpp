// The local leaderboards with a large file: what a game over costs (a new best posted to the
// overall board and to the location's board) and what the first read at start costs, with
// 100,000 boards in leaderboards.json.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/log.h"
#include "platform/services.h"
#include "platform/storage.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

constexpr int kBoards = 100000;

fs::path BenchFolder() {
    return fs::temp_directory_path() / "vm-leaderboards-bench";
}

// A file of kBoards boards, as the game writes it, and a signed-in player.
void Prepare() {
    fs::remove_all(BenchFolder());
    Paths::Configure(BenchFolder());
    std::string text = "{\n  \"achievements\": {},\n  \"leaderboards\": {\n";
    for (int i = 0; i < kBoards; ++i) {
        text += "    \"b" + std::to_string(i) + "\": " + std::to_string(i) + ",\n";
    }
    text += "    \"leaderboard_distance_table\": 0\n  },\n  \"signInDeclined\": false\n}\n";
    std::string error;
    WriteFileAtomic(Paths::DataDirectory() / "leaderboards.json", text, error);
    Services::ResetForTesting();
    bool signedIn = false;
    Services::GameServices().Authenticate(
        SignInInteractivity::CanPromptAlways,
        [&](SignInStatus s) { signedIn = s == SignInStatus::Success; });
    for (int i = 0; i < 100 && !signedIn; ++i) {
        ServiceQueue::Pump(0.1f);
    }
    Log::Clear();
}

void Finish() {
    Services::ResetForTesting();
    Paths::Configure(std::nullopt);
    fs::remove_all(BenchFolder());
}

void BM_LeaderboardsGameOver100k(benchmark::State& state) {
    Prepare();
    int64_t best = 1;
    for (auto _ : state) {
        ++best;
        Services::GameServices().ReportScore(best, "leaderboard_distance_table", nullptr);
        Services::GameServices().ReportScore(best, "leaderboard_location_basic", nullptr);
    }
    Finish();
}
BENCHMARK(BM_LeaderboardsGameOver100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first read, as at a start: the stand-ins are new and read the file once.
void BM_LeaderboardsFirstRead100k(benchmark::State& state) {
    Prepare();
    for (auto _ : state) {
        state.PauseTiming();
        Services::ResetForTesting();
        bool signedIn = false;
        state.ResumeTiming();
        Services::GameServices().Authenticate(
            SignInInteractivity::CanPromptAlways,
            [&](SignInStatus s) { signedIn = s == SignInStatus::Success; });
        for (int i = 0; i < 100 && !signedIn; ++i) {
            ServiceQueue::Pump(0.1f);
        }
    }
    Finish();
}
BENCHMARK(BM_LeaderboardsFirstRead100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vm
