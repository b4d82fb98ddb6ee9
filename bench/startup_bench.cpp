// Start-up, stage by stage: the setups and the content loader reading the shipped content, the
// first frame (which builds the level), the level's rebuild between runs, and the whole way to
// the first frame drawn off screen. The game itself logs "Start-up: first frame drawn after N ms"
// for a real start, process and all; the aim there is under 250 ms off screen.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/game_app.h"
#include "level/LevelGenerator.h"
#include "platform/random.h"
#include "platform/storage.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

// A fresh data folder for the benchmark's games, gone again afterwards.
class DataFolder {
  public:
    explicit DataFolder(const char* name) : dir_(fs::temp_directory_path() / name) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        Paths::Configure(dir_);
    }
    ~DataFolder() {
        Paths::Configure(std::nullopt);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

  private:
    fs::path dir_;
};

GameOptions Options(DisplayMode mode) {
    GameOptions options;
    options.mode = mode;
    options.contentDir = fs::path(VM_SOURCE_DIR) / "content";
    return options;
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// GameApp::Load headless: the setups and the content loader on the shipped content.
void BM_ContentLoad(benchmark::State& state) {
    DataFolder data("vm-startup-bench");
    for (auto _ : state) {
        Random::InitState(1);
        auto app = std::make_unique<GameApp>(Options(DisplayMode::Headless));
        std::string error;
        if (!app->Load(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.PauseTiming();  // the teardown is not the load
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ContentLoad)->Iterations(10)->Unit(benchmark::kMillisecond);

// The first frame after the load: the managers start and the level is built.
void BM_FirstFrameBuildsTheLevel(benchmark::State& state) {
    DataFolder data("vm-startup-bench");
    for (auto _ : state) {
        state.PauseTiming();
        Random::InitState(1);
        auto app = std::make_unique<GameApp>(Options(DisplayMode::Headless));
        std::string error;
        if (!app->Load(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.ResumeTiming();
        app->RunFrame();
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstFrameBuildsTheLevel)->Iterations(10)->Unit(benchmark::kMillisecond);

// The level torn down and laid again, as between two runs.
void BM_LevelRebuild(benchmark::State& state) {
    DataFolder data("vm-startup-bench");
    Random::InitState(1);
    GameApp app(Options(DisplayMode::Headless));
    std::string error;
    if (!app.Load(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    app.RunFrame();
    LevelGenerator* level = LevelGenerator::instance();
    if (!level) {
        state.SkipWithError("no level generator in the shipped scene");
        return;
    }
    for (auto _ : state) {
        level->ResetLevel();
        state.PauseTiming();
        app.RunFrame();  // what the rebuild deferred to the frame is not part of it
        state.ResumeTiming();
    }
    state.counters["rows"] = level->roadCount();
}
BENCHMARK(BM_LevelRebuild)->Iterations(20)->Unit(benchmark::kMillisecond);

// The way to the first frame drawn off screen: the GL context, the setups, the content, the
// level and the first picture. The process start (loading the executable and its libraries)
// comes on top; the game's own log line includes it.
void BM_StartUpToFirstDrawnFrameOffscreen(benchmark::State& state) {
    DataFolder data("vm-startup-bench");
    double loadMs = 0;
    for (auto _ : state) {
        Random::InitState(1);
        const auto start = std::chrono::steady_clock::now();
        auto app = std::make_unique<GameApp>(Options(DisplayMode::Offscreen));
        std::string error;
        if (!app->Load(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        loadMs += MsSince(start);
        app->RunFrame();
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    state.counters["load_ms"] = loadMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StartUpToFirstDrawnFrameOffscreen)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vm
