// The full game, headless, played by the autoplay pilot with the difficulty clock at the top:
// runs start, end and start again, rows grow ahead and switch off behind, vehicles come from the
// pools and crash. After a warm-up in which the pools fill, times a fixed number of frames and
// counts the heap allocations they make. Prints:
//
//   game: frames N, per frame U us, allocations per frame A, active objects O, cars C
//   steady frames S with A allocations; other frames T with B
//
// U is over every timed frame; A is per steady frame: a frame of play, which starts and ends
// in the playing state and builds no level. The others (a game over with its picture and
// newspaper, the screens between runs, the level build where the game makes its spare copies,
// analytics and saves) are counted apart.
//
//   game_bench [--frames N] [--warmup N] [--warmup-runs N] [--seed N] [--trace-allocations N]
//
// The warm-up lasts --warmup frames and at least until --warmup-runs runs have ended (at most a
// few minutes of frames more): a level left behind at a game over is what the next level is made
// from, so the pools are full only once a few levels have come and gone.
//
// --trace-allocations prints the call stack of the first N allocations made in the timed frames
// to stderr, each frame that allocated followed by "=== frame K: steady" or "other"
// (build with debug information to read them: RelWithDebInfo).

#include <execinfo.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/game_app.h"
#include "bench/alloc_counter.h"
#include "flow/DifficultyController.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "level/RoadController.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/storage.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

int LiveCars() {
    LevelGenerator* level = LevelGenerator::instance();
    if (!level) {
        return 0;
    }
    int cars = 0;
    for (const Ref<Transform>& row : level->RoadsList) {
        if (row && row->gameObject().activeSelf()) {
            if (auto* road = row->gameObject().GetComponent<RoadController>()) {
                cars += road->carCount();
            }
        }
    }
    return cars;
}

GameState CurrentState() {
    const GameManager* gm = GameManager::instance();
    return gm ? gm->GameState() : GameState::Prepare;
}

// Levels built so far: the first one and one after each game over.
int LevelBuilds() {
    LevelGenerator* level = LevelGenerator::instance();
    return level ? level->levelBuildCount() : 0;
}

int gTraceLeft = 0;
bool gInTrace = false;

void TraceAllocation(std::size_t size) {
    if (gInTrace || gTraceLeft <= 0) {
        return;
    }
    gInTrace = true;
    --gTraceLeft;
    void* frames[40];
    const int depth = backtrace(frames, 40);
    char head[64];
    const int n = std::snprintf(head, sizeof head, "--- allocation of %zu bytes\n", size);
    if (write(STDERR_FILENO, head, static_cast<size_t>(n)) < 0) {
        gTraceLeft = 0;
    }
    backtrace_symbols_fd(frames + 2, depth - 2, STDERR_FILENO);
    gInTrace = false;
}

struct Options {
    int frames = 3600;
    int warmup = 2400;
    int warmupRuns = 2;
    uint32_t seed = 20240;
    int trace = 0;
};

int Run(const Options& opt) {
    const fs::path dir = fs::temp_directory_path() / ("vm-game-bench-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(dir, ec);
    Paths::Configure(dir);
    Random::InitState(opt.seed);
    GameOptions options;
    options.mode = DisplayMode::Headless;
    options.autoplay = true;
    options.seed = opt.seed;
    options.contentDir = fs::path(VM_SOURCE_DIR) / "content";
    int status = 0;
    {
        GameApp app(options);
        std::string error;
        if (!app.Load(error)) {
            std::fprintf(stderr, "game_bench: %s\n", error.c_str());
            status = 2;
        } else {
            // The first frame builds the level; from then on the clock reads the top difficulty
            // whatever the run's time.
            app.RunFrame();
            if (DifficultyController* difficulty = DifficultyController::instance()) {
                difficulty->difficultyMultiplier = 1e6f;
            }
            for (int i = 0; i < opt.warmup; ++i) {
                app.RunFrame();
            }
            // The level keeps rows behind as well as ahead, so a run reaches the level's full
            // depth only after a while, and rare rows come now and then: the pools hold what
            // the level needs once a run as long as the timed one has been played and a whole
            // run has gone by without building a copy (a game makes its spare copies at the
            // level builds between runs).
            constexpr int kMaxExtraWarmup = 90000;  // twenty-five minutes of play
            int builds = LevelBuilds();
            size_t copies = app.scene().builtCopies();
            int runFrames = 0;
            bool longRunSeen = false;
            bool settledRunSeen = false;
            for (int i = 0; i < kMaxExtraWarmup &&
                            (LevelBuilds() <= opt.warmupRuns || !longRunSeen || !settledRunSeen);
                 ++i) {
                app.RunFrame();
                ++runFrames;
                if (LevelBuilds() != builds) {
                    longRunSeen = longRunSeen || runFrames >= opt.frames;
                    settledRunSeen = settledRunSeen || app.scene().builtCopies() == copies;
                    builds = LevelBuilds();
                    copies = app.scene().builtCopies();
                    runFrames = 0;
                }
            }
            // A first backtrace loads the unwinder, which allocates: done before the count.
            if (opt.trace > 0) {
                void* frames[4];
                backtrace(frames, 4);
                gTraceLeft = opt.trace;
                bench::SetAllocationHook(&TraceAllocation);
            }
            uint64_t allocations = 0;
            uint64_t otherAllocations = 0;
            int others = 0;
            double seconds = 0;
            double active = 0;
            double cars = 0;
            int samples = 0;
            for (int i = 0; i < opt.frames; ++i) {
                const GameState state = CurrentState();
                const int buildsBefore = LevelBuilds();
                const uint64_t before = bench::AllocationCount();
                const auto start = std::chrono::steady_clock::now();
                app.RunFrame();
                seconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                const uint64_t made = bench::AllocationCount() - before;
                const bool steadyFrame = state == GameState::Playing &&
                                         CurrentState() == GameState::Playing &&
                                         LevelBuilds() == buildsBefore;
                if (steadyFrame) {
                    allocations += made;
                } else {
                    ++others;
                    otherAllocations += made;
                }
                if (opt.trace > 0 && made > 0) {
                    bench::SetAllocationHook(nullptr);
                    std::fprintf(stderr, "=== frame %d: %s\n", i, steadyFrame ? "steady" : "other");
                    bench::SetAllocationHook(&TraceAllocation);
                }
                if (i % 30 == 0) {
                    bench::SetAllocationHook(nullptr);
                    active += static_cast<double>(app.scene().CountActiveObjects());
                    cars += LiveCars();
                    ++samples;
                    if (opt.trace > 0) {
                        bench::SetAllocationHook(&TraceAllocation);
                    }
                }
            }
            bench::SetAllocationHook(nullptr);
            const int steady = opt.frames - others;
            const double n = opt.frames > 0 ? opt.frames : 1;
            const double ns = steady > 0 ? steady : 1;
            const double s = samples > 0 ? samples : 1;
            std::printf(
                "game: frames %d, per frame %.1f us, allocations per frame %.2f, active objects "
                "%.0f, cars %.1f\n",
                opt.frames, seconds / n * 1e6, static_cast<double>(allocations) / ns, active / s,
                cars / s);
            std::printf("steady frames %d with %llu allocations; other frames %d with %llu\n",
                        steady, static_cast<unsigned long long>(allocations), others,
                        static_cast<unsigned long long>(otherAllocations));
        }
    }
    Paths::Configure(std::nullopt);
    fs::remove_all(dir, ec);
    return status;
}

}  // namespace
}  // namespace vm

int main(int argc, char** argv) {
    vm::Options opt;
    for (int i = 1; i + 1 < argc; i += 2) {
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--frames") == 0) {
            opt.frames = static_cast<int>(value);
        } else if (std::strcmp(argv[i], "--warmup") == 0) {
            opt.warmup = static_cast<int>(value);
        } else if (std::strcmp(argv[i], "--warmup-runs") == 0) {
            opt.warmupRuns = static_cast<int>(value);
        } else if (std::strcmp(argv[i], "--seed") == 0) {
            opt.seed = static_cast<uint32_t>(value);
        } else if (std::strcmp(argv[i], "--trace-allocations") == 0) {
            opt.trace = static_cast<int>(value);
        } else {
            std::fprintf(stderr,
                         "usage: game_bench [--frames N] [--warmup N] [--warmup-runs N] "
                         "[--seed N] [--trace-allocations N]\n");
            return 2;
        }
    }
    if (argc % 2 == 0) {
        std::fprintf(stderr, "game_bench: %s needs a value\n", argv[argc - 1]);
        return 2;
    }
    vm::Log::SetEcho(false);
    return vm::Run(opt);
}
