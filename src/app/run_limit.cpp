#include "app/run_limit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "app/game_app.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "platform/log.h"

namespace vm {

namespace {

// Resident and peak resident megabytes of this process, for watching memory over many runs.
double ResidentMb() {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// The kernel's high-water mark; it reads from counters that may lag behind the resident figure
// just taken, so the caller never reports it below what it has measured itself.
double KernelPeakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

void RunLimit::OnFrameEnd() {
    const GameManager* gm = GameManager::instance();
    if (!gm) {
        return;
    }
    // The game-over screen comes after the save, so the last run is on disk when the game ends.
    const bool over = gm->GameState() == GameState::GameOver;
    if (over && !inGameOver_) {
        ++finished_;
        // The level is still the finished run's: its rows and the objects of the run's end.
        const LevelGenerator* level = LevelGenerator::instance();
        const Scene& scene = app_.scene();
        const double resident = ResidentMb();
        peakMb_ = std::max({peakMb_, KernelPeakMb(), resident});
        char line[200];
        std::snprintf(line, sizeof line,
                      "Run limit: run %d of %d finished, resident %.1f MB, peak %.1f MB, rows %d "
                      "(%d kept), objects %zu (%zu active)",
                      finished_, runs_, resident, peakMb_, level ? level->roadCount() : 0,
                      level ? level->liveRoadCount() : 0, scene.CountObjects(),
                      scene.CountActiveObjects());
        Log::Message(line);
        if (finished_ >= runs_) {
            app_.RequestQuit();
        }
    }
    inGameOver_ = over;
}

namespace {

const bool kRegistered = [] {
    GameApp::AddSetup([](GameApp& app, std::string&) {
        if (!app.options().runs) {
            return true;
        }
        auto limit = std::make_shared<RunLimit>(app, *app.options().runs);
        app.scene().AddSystem(limit.get());
        GameApp* appPtr = &app;
        app.OnShutdown([appPtr, limit] { appPtr->scene().RemoveSystem(limit.get()); });
        return true;
    });
    return true;
}();

}  // namespace
}  // namespace vm
