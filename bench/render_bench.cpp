// Rendered frame time at 540×960 off-screen (llvmpipe where there is no GPU): a level-like field
// of coloured primitives on a ground plane under the game's narrow camera, and the real game in
// the middle of a run.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/game_app.h"
#include "flow/GameManager.h"
#include "platform/random.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/storage.h"

namespace vm {
namespace {

void BuildField(Scene& scene, int count) {
    const PrimitiveType kinds[] = {PrimitiveType::Box,      PrimitiveType::Box,
                                   PrimitiveType::Cylinder, PrimitiveType::Sphere,
                                   PrimitiveType::Capsule,  PrimitiveType::Cone};
    const Color colours[] = {{0.98f, 0.8f, 0.2f, 1},
                             {0.9f, 0.25f, 0.2f, 1},
                             {0.2f, 0.65f, 0.7f, 1},
                             {0.35f, 0.7f, 0.3f, 1},
                             {0.7f, 0.55f, 0.85f, 1}};
    GameObject& cam = scene.CreateObject("Main Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition({-14, 22, 0});
    cam.transform().setEulerAngles({55, 90, 0});
    cam.AddComponent<Camera>()->fieldOfView = 24;
    GameObject& sun = scene.CreateObject("Sun");
    sun.transform().setEulerAngles({50, -30, 0});
    sun.AddComponent<Light>();
    GameObject& ground = scene.CreateObject("Ground");
    ground.transform().setLocalScale({6, 1, 6});
    ground.AddComponent<MeshFilter>()->mesh = Mesh::Primitive(PrimitiveType::Plane);
    ground.AddComponent<MeshRenderer>()->sharedMaterials = {
        std::make_shared<Material>(Color{0.42f, 0.62f, 0.35f, 1})};
    std::vector<MaterialPtr> materials;
    for (const Color& c : colours) {
        materials.push_back(std::make_shared<Material>(c));
    }
    // Rows across the view, like the level's rows along +x.
    const int perRow = 20;
    for (int i = 0; i < count; ++i) {
        GameObject& go = scene.CreateObject("Prop");
        const float x = -2.0f + static_cast<float>(i / perRow) * 1.2f;
        const float z = -9.5f + static_cast<float>(i % perRow);
        go.transform().setPosition({x, 0.4f, z});
        go.transform().setLocalScale({0.7f, 0.7f, 0.7f});
        go.AddComponent<MeshFilter>()->mesh = Mesh::Primitive(kinds[i % 6]);
        go.AddComponent<MeshRenderer>()->sharedMaterials = {materials[static_cast<size_t>(i) % 5]};
    }
}

// What the picture was drawn on, for the label: llvmpipe's speed depends on its threads.
std::string DeviceLabel(const RenderSystem& rs) {
    // llvmpipe rasterises on LP_NUM_THREADS threads, one per CPU when it is unset.
    const char* threads = std::getenv("LP_NUM_THREADS");
    const std::string device = rs.deviceName();
    return device.substr(0, device.find("), ") + 1) +
           ", LP_NUM_THREADS=" + (threads ? threads : "unset");
}

// CPU seconds the whole process has used, the rasteriser's threads included: on a shared
// machine the time a frame takes depends on who else runs, its CPU time much less.
double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Times `frame` per iteration and reports the CPU all threads spent on a frame (ms).
template <class Frame>
void TimeFrames(benchmark::State& state, Frame frame) {
    const double cpu0 = ProcessCpuSeconds();
    int64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.counters["cpu_ms_all_threads"] =
        (ProcessCpuSeconds() - cpu0) * 1e3 / static_cast<double>(frames > 0 ? frames : 1);
}

void RenderedFrame(benchmark::State& state, int count, int quality) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Scene scene;
    std::string error;
    auto rs = RenderSystem::CreateOffscreen(540, 960, error);
    if (!rs) {
        state.SkipWithError(error.c_str());
        return;
    }
    scene.AddSystem(rs.get());
    QualitySettings::SetQualityLevel(quality);
    BuildField(scene, count);
    Texture2D probe(1, 1);
    RenderTexture::active = nullptr;
    for (int i = 0; i < 3; ++i) {
        scene.RunFrame(1.0f / 60);
    }
    TimeFrames(state, [&] {
        scene.RunFrame(1.0f / 60);
        // Reading one pixel back waits for the frame to finish drawing, without the cost of
        // copying the whole picture.
        probe.ReadPixels(270, 480, 1, 1, 0, 0);
        benchmark::DoNotOptimize(probe.data().data());
    });
    state.counters["draws"] = rs->lastStats().drawCalls;
    state.counters["casters"] = rs->lastStats().shadowCasters;
    state.SetLabel(DeviceLabel(*rs));
    if (const char* keep = std::getenv("VM_KEEP_PICTURES")) {
        std::string error;
        rs->SaveScreenshot(std::string(keep) + "/bench_" + std::to_string(count) + "_q" +
                               std::to_string(quality) + ".png",
                           error);
    }
    scene.RemoveSystem(rs.get());
    QualitySettings::SetQualityLevel(2);
}

void BM_RenderFrame300BoxesShadowsHigh(benchmark::State& state) {
    RenderedFrame(state, 300, 2);
}
void BM_RenderFrame2000PrimitivesShadowsHigh(benchmark::State& state) {
    RenderedFrame(state, 2000, 2);
}
void BM_RenderFrame2000PrimitivesShadowsMedium(benchmark::State& state) {
    RenderedFrame(state, 2000, 1);
}
void BM_RenderFrame2000PrimitivesShadowsOff(benchmark::State& state) {
    RenderedFrame(state, 2000, 0);
}

BENCHMARK(BM_RenderFrame300BoxesShadowsHigh)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderFrame2000PrimitivesShadowsHigh)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderFrame2000PrimitivesShadowsMedium)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderFrame2000PrimitivesShadowsOff)->Unit(benchmark::kMillisecond)->UseRealTime();

// The real game in the middle of a run: the shipped content, the autoplay pilot, and the frame it
// reached after a minute of play. The simulation runs undrawn up to there; then the same frame
// is drawn again and again, so the figure is the renderer's alone and every run draws the same
// picture.
constexpr int kMidRunFrame = 3600;

void BM_RenderMidRunShadows(benchmark::State& state) {
    namespace fs = std::filesystem;
    setenv("ALSOFT_DRIVERS", "null", 1);
    const fs::path dir = fs::temp_directory_path() / "vm-render-bench";
    std::error_code ec;
    fs::remove_all(dir, ec);
    Paths::Configure(dir);
    Random::InitState(static_cast<uint32_t>(state.range(0)));
    GameOptions options;
    options.mode = DisplayMode::Offscreen;
    options.autoplay = true;
    options.contentDir = fs::path(VM_SOURCE_DIR) / "content";
    {
        GameApp app(options);
        std::string error;
        if (!app.Load(error)) {
            state.SkipWithError(error.c_str());
            Paths::Configure(std::nullopt);
            return;
        }
        RenderSystem* rs = RenderSystem::Instance();
        if (!rs || !rs->hasContext()) {
            state.SkipWithError("no off-screen context");
            Paths::Configure(std::nullopt);
            return;
        }
        rs->setSuspended(true);
        for (int i = 0; i < kMidRunFrame; ++i) {
            app.RunFrame();
        }
        rs->setSuspended(false);
        Texture2D probe(1, 1);
        for (int i = 0; i < 3; ++i) {
            rs->RenderFrame();
        }
        TimeFrames(state, [&] {
            rs->RenderFrame();
            probe.ReadPixels(270, 480, 1, 1, 0, 0);
            benchmark::DoNotOptimize(probe.data().data());
        });
        state.counters["draws"] = rs->lastStats().drawCalls;
        state.counters["casters"] = rs->lastStats().shadowCasters;
        state.counters["quality"] = QualitySettings::GetQualityLevel();
        state.counters["shadows"] = QualitySettings::shadowsEnabled() ? 1 : 0;
        const GameManager* game = GameManager::instance();
        state.counters["playing"] = game && game->GameState() == GameState::Playing ? 1 : 0;
        state.SetLabel(DeviceLabel(*rs));
        if (const char* keep = std::getenv("VM_KEEP_PICTURES")) {
            rs->SaveScreenshot(
                std::string(keep) + "/bench_midrun_seed" + std::to_string(state.range(0)) + ".png",
                error);
        }
    }
    Paths::Configure(std::nullopt);
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_RenderMidRunShadows)
    ->ArgName("seed")
    ->Arg(1)
    ->Arg(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace vm
