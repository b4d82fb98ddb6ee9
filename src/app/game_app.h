#pragma once
// One run of the game: the scene, its content and the frame loop. Windowed and offscreen play,
// input, audio and rendering join through the setup hooks below, so the loop itself stays in
// one place.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/script_runner.h"
#include "platform/log.h"

namespace vm {

class Scene;

enum class DisplayMode { Windowed, Headless, Offscreen };

struct GameOptions {
    DisplayMode mode = DisplayMode::Windowed;
    // Ends a run without a script after this many frames (headless: 600 when not given; a window
    // runs until it is closed).
    std::optional<int64_t> frames;
    std::optional<uint32_t> seed;
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> contentDir;  // else found next to the executable
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> screenshot;
    bool autoplay = false;
    bool verbose = false;  // every log line on the terminal too
    // The least urgent level in the log file (and on the verbose terminal): when not given,
    // debug for a verbose run, else info.
    std::optional<LogLevel> logLevel;
    // Ends the game once this many runs have reached the game-over screen (a run without a
    // script then has no frame limit unless --frames gives one).
    std::optional<int> runs;
    // The share of its chances the pilot takes: 1 takes every one, 0.7 lets 30 % of the
    // vehicles it could punch go by. Its misses follow the seed.
    float pilotSkill = 1.0f;
    // Checks every object's transform after each frame; a value that is not finite ends the
    // game with exit status 3 naming the object.
    bool checkTransforms = false;
    // Writes the player's input with its frames to this file as a scenario script.
    std::optional<std::filesystem::path> record;
    // The screen in pixels: the window's first size, the off-screen picture's size, the size the
    // interface lays itself out for headless.
    int width = 540;
    int height = 960;
    // When the process started, for the start-up time.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

class GameApp {
  public:
    explicit GameApp(GameOptions options);
    ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // Loads the content and runs the frames or the script. The exit status: 0 after a clean
    // run or a passing script, 1 when a script fails, 2 when the content is broken (with one
    // line on stderr naming the file and the path).
    int Run();
    // The start of Run on its own: the setups, then the content. False with `error` set (the
    // message Run prints) when the content folder is missing, a setup fails or the content is
    // broken. Benchmarks and soak runs load once and then call RunFrame themselves.
    bool Load(std::string& error);

    // One frame: exactly 1/60 s of unscaled time headless and offscreen, the real time since
    // the last frame in a window (where it first waits until the frame is due).
    void RunFrame();

    const GameOptions& options() const { return options_; }
    // Valid from the setups on (the scene exists before content is loaded).
    Scene& scene() { return *scene_; }
    // The script commands' hooks into input, the interface and the renderer; setups fill them.
    ScriptHost& scriptHost() { return host_; }
    // Runs when the run ends, before the scene goes, in reverse order of registration.
    void OnShutdown(std::function<void()> teardown);
    // Runs after the last frame, in order of registration (saving --screenshot); a hook that
    // returns false with `error` set makes the exit status 2 unless it is already non-zero.
    void OnFinish(std::function<bool(std::string& error)> hook);
    // Windowed play: waits until the next frame is due (returning the seconds it meant to leave
    // between frames), then handles the window's events; false once the player closed the
    // window, which ends the run.
    std::function<double()> paceFrame;
    std::function<bool()> pumpEvents;

    // Subsystems that belong to every run (physics, input, audio, rendering) register a setup
    // once, before Run (a static initialiser in their source is fine). Each setup runs after the
    // scene exists and before content loads: it may add EngineSystems to the scene, fill script
    // hooks and register a teardown. A setup that returns false with `error` set stops the start
    // with exit status 2.
    using Setup = std::function<bool(GameApp& app, std::string& error)>;
    static void AddSetup(Setup setup);
    // Runs after every setup, before content loads: for what wraps the hooks setups filled.
    static void AddLateSetup(Setup setup);

    // Ends the run after the current frame (the frame loop stops; a script is not cut short),
    // with `status` as the exit status unless one is already non-zero.
    void RequestQuit(int status = 0);

    // The content folder: `override` if given, else the first "content" folder with a
    // scene.json found walking up from the executable (the source tree or a build inside it),
    // or its share/vantry-mobbel/content (an installed game). Never the working directory.
    static std::optional<std::filesystem::path> FindContent(
        const std::optional<std::filesystem::path>& override);

  private:
    int RunFrames();
    int RunWindowed();
    int RunScript();
    // The finish hooks after the last frame; the exit status they leave.
    int Finish(int status);
    // The browser owns the frame loop: Run hands it one frame at a time and returns at once.
    void RunInBrowser();
    bool BrowserFrame();
    void ReportState();

    GameOptions options_;
    std::unique_ptr<Scene> scene_;
    ScriptHost host_;
    std::vector<std::function<void()>> teardowns_;
    std::vector<std::function<bool(std::string&)>> finishers_;
    bool quit_ = false;
    int quitStatus_ = 0;
    bool firstFrameLogged_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastFrame_;
    std::unique_ptr<ScriptRunner> browserScript_;
    std::string reportedState_;
};

}  // namespace vm
