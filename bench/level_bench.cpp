// The whole game, headless, as the level and its traffic load it at the highest difficulty: the
// shipped content, the autoplay pilot walking a run, rows growing ahead and switching off behind,
// vehicles spawning from the pools, driving, crashing and going back. Measured after a warm-up
// in which the pools fill and the first rows ahead are laid.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/game_app.h"
#include "bench/alloc_counter.h"
#include "flow/DifficultyController.h"
#include "level/LevelGenerator.h"
#include "level/RoadController.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/storage.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

// Longer than a vehicle takes to cross a road, so that the pools have grown to what the traffic
// at this difficulty keeps out at once.
constexpr int kWarmUpFrames = 2400;
// The grandma's walking pace, units a second.
constexpr float kWalkSpeed = 0.8f;

int LiveCars() {
    LevelGenerator* level = LevelGenerator::instance();
    int cars = 0;
    if (!level) {
        return 0;
    }
    for (const Ref<Transform>& row : level->RoadsList) {
        if (row && row->gameObject().activeSelf()) {
            if (auto* road = row->gameObject().GetComponent<RoadController>()) {
                cars += road->carCount();
            }
        }
    }
    return cars;
}

// Argument 1: the autoplay pilot plays (the full game: runs end, the level is rebuilt). 0: the
// level and its traffic alone: the main screen's level with the difficulty held at the top and
// the hero carried ahead at the grandma's pace, so rows keep growing ahead and switching off
// behind while every road spawns as fast as it can.
void BM_LevelWithTrafficAtMaxDifficulty(benchmark::State& state) {
    const bool pilot = state.range(0) != 0;
    const fs::path dir = fs::temp_directory_path() / "vm-level-bench";
    std::error_code ec;
    fs::remove_all(dir, ec);
    Paths::Configure(dir);
    Random::InitState(20240);
    GameOptions options;
    options.mode = DisplayMode::Headless;
    options.autoplay = pilot;
    options.contentDir = fs::path(VM_SOURCE_DIR) / "content";
    {
        GameApp app(options);
        std::string error;
        if (!app.Load(error)) {
            state.SkipWithError(error.c_str());
            Paths::Configure(std::nullopt);
            return;
        }
        // The first frame builds the level; from then on the clock reads the top difficulty
        // whatever the run's time.
        app.RunFrame();
        DifficultyController* difficulty = DifficultyController::instance();
        if (difficulty) {
            difficulty->difficultyMultiplier = 1e6f;
        }
        LevelGenerator* level = LevelGenerator::instance();
        Transform* hero = level ? level->player.get() : nullptr;
        auto frame = [&] {
            if (!pilot) {
                if (difficulty) {
                    difficulty->difficultyByTime = DifficultyController::kMaxDifficulty;
                }
                if (hero) {
                    hero->setPosition(hero->position() + Vector3(kWalkSpeed / 60.0f, 0, 0));
                }
            }
            app.RunFrame();
        };
        for (int i = 0; i < kWarmUpFrames; ++i) {
            frame();
        }
        uint64_t allocations = 0;
        int64_t frames = 0;
        double cars = 0;
        double active = 0;
        int64_t samples = 0;
        for (auto _ : state) {
            const uint64_t before = bench::AllocationCount();
            frame();
            allocations += bench::AllocationCount() - before;
            ++frames;
            if (frames % 30 == 0) {
                state.PauseTiming();
                cars += LiveCars();
                active += static_cast<double>(app.scene().CountActiveObjects());
                ++samples;
                state.ResumeTiming();
            }
        }
        const double n = static_cast<double>(frames > 0 ? frames : 1);
        const double s = static_cast<double>(samples > 0 ? samples : 1);
        state.counters["allocs_per_frame"] =
            benchmark::Counter(static_cast<double>(allocations) / n);
        state.counters["rows"] = level ? level->roadCount() : 0;
        state.counters["difficulty"] = difficulty ? difficulty->difficultyByTime : 0.0f;
        state.counters["cars_mean"] = cars / s;
        state.counters["active_objects_mean"] = active / s;
        state.counters["objects_end"] = static_cast<double>(app.scene().CountObjects());
    }
    Paths::Configure(std::nullopt);
    fs::remove_all(dir, ec);
}
// One long pass: the game is built once, so the frames are timed one after another.
BENCHMARK(BM_LevelWithTrafficAtMaxDifficulty)
    ->ArgName("pilot")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

// The soak: 20,000 frames (5.5 minutes of play) of the full game with the pilot at the normal
// difficulty clock. What matters is that the counts stay bounded: the active objects by the
// visibility window, the pooled vehicles by the traffic, every object by the run's length.
void BM_Soak20000Frames(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / "vm-soak-bench";
    std::error_code ec;
    fs::remove_all(dir, ec);
    Paths::Configure(dir);
    Random::InitState(3);
    GameOptions options;
    options.mode = DisplayMode::Headless;
    options.autoplay = true;
    options.contentDir = fs::path(VM_SOURCE_DIR) / "content";
    for (auto _ : state) {
        GameApp app(options);
        std::string error;
        if (!app.Load(error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        size_t activeMax = 0;
        size_t objectsMax = 0;
        // The first half's peak against the second's: a leak shows as a second half above.
        size_t objectsMaxFirstHalf = 0;
        int carsMax = 0;
        int rowsMax = 0;
        int runs = 0;
        int lastBuild = 0;
        for (int f = 1; f <= 20000; ++f) {
            app.RunFrame();
            if (f % 60 == 0) {
                activeMax = std::max(activeMax, app.scene().CountActiveObjects());
                objectsMax = std::max(objectsMax, app.scene().CountObjects());
                if (f <= 10000) {
                    objectsMaxFirstHalf = objectsMax;
                }
                carsMax = std::max(carsMax, LiveCars());
                if (LevelGenerator* level = LevelGenerator::instance()) {
                    rowsMax = std::max(rowsMax, level->roadCount());
                    if (level->levelBuildCount() != lastBuild) {
                        lastBuild = level->levelBuildCount();
                        ++runs;
                    }
                }
            }
        }
        state.counters["active_objects_max"] = static_cast<double>(activeMax);
        state.counters["objects_max"] = static_cast<double>(objectsMax);
        state.counters["objects_max_first_half"] = static_cast<double>(objectsMaxFirstHalf);
        state.counters["objects_end"] = static_cast<double>(app.scene().CountObjects());
        state.counters["cars_max"] = carsMax;
        state.counters["rows_max"] = rowsMax;
        state.counters["level_builds"] = runs;
    }
    Paths::Configure(std::nullopt);
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_Soak20000Frames)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vm
