/*
 * Takes one run of the game from its options to an exit status. Run calls Load, which finds the
 * content folder, creates the scene, runs the registered setups and only then reads the content;
 * after that it picks the browser's frames, a script, a window or a counted run. RunFrame is the
 * step they share, and scripts get it through the host's runFrame hook. The loops outside scripts
 * stop on quit_, and Finish then runs the finish hooks and settles the status. The destructor
 * undoes the setups while the scene still exists.
 */
#include "app/game_app.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "engine/browser/browser.h"
#include "engine/content_loader.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/storage.h"
#include "platform/time.h"

namespace vm {

namespace {

constexpr float kHeadlessFrame = 1.0f / 60.0f;
constexpr int64_t kDefaultFrames = 600;  // a headless or offscreen run without --frames

// Setups are registered from static initialisers in other sources, whose order across files is not
// defined. A local static is built on first use, so the list exists whichever registers first.
std::vector<GameApp::Setup>& Setups() {
    static std::vector<GameApp::Setup> setups;
    return setups;
}

std::vector<GameApp::Setup>& LateSetups() {
    static std::vector<GameApp::Setup> setups;
    return setups;
}

// The runner's last line, as a player and the page read it.
std::string ScriptLastLine(const std::string& name, const ScriptResult& result) {
    if (!result.passed) {
        return name + ": " + result.failure;
    }
    return name + ": passed, " + std::to_string(result.lines) + " commands, " +
           std::to_string(result.frames) + " frames";
}

bool HasSceneFile(const std::filesystem::path& dir) {
    std::error_code ec;
    // With an error code the check returns false for a folder it cannot read instead of throwing,
    // so the search goes on upwards.
    return std::filesystem::is_regular_file(dir / "scene.json", ec);
}

}  // namespace

void GameApp::AddSetup(Setup setup) {
    Setups().push_back(std::move(setup));
}

void GameApp::AddLateSetup(Setup setup) {
    LateSetups().push_back(std::move(setup));
}

void GameApp::RequestQuit(int status) {
    quit_ = true;
    // The first non-zero status stays: 3 followed by 0 or 2 remains 3, while 0 followed by 3
    // becomes 3.
    if (quitStatus_ == 0) {
        quitStatus_ = status;
    }
}

std::optional<std::filesystem::path> GameApp::FindContent(
    const std::optional<std::filesystem::path>& override) {
    if (override) {
        // A given folder is taken without looking for scene.json in it, and the search is not
        // tried as a second choice.
        return std::filesystem::absolute(*override);
    }
    if (Browser::active()) {
        // The page's package holds it.
        return std::filesystem::path("/content");
    }
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return std::nullopt;
    }
    // For /usr/bin/game this tries /usr/bin/content, /usr/bin/share/vantry-mobbel/content,
    // /usr/content and then /usr/share/vantry-mobbel/content.
    for (std::filesystem::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (HasSceneFile(dir / "content")) {
            return dir / "content";
        }
        if (HasSceneFile(dir / "share" / "vantry-mobbel" / "content")) {
            return dir / "share" / "vantry-mobbel" / "content";
        }
        // The parent of the root is the root itself, so dir never becomes empty and the loop would
        // not end without this.
        if (dir == dir.root_path()) {
            break;
        }
    }
    return std::nullopt;
}

GameApp::GameApp(GameOptions options) : options_(std::move(options)) {}

GameApp::~GameApp() {
    // Later setups may build on earlier ones, so they are undone first. The hooks may still call
    // scene(), which is why the scene is reset last.
    for (auto it = teardowns_.rbegin(); it != teardowns_.rend(); ++it) {
        (*it)();
    }
    teardowns_.clear();
    scene_.reset();
}

void GameApp::OnShutdown(std::function<void()> teardown) {
    teardowns_.push_back(std::move(teardown));
}

void GameApp::OnFinish(std::function<bool(std::string&)> hook) {
    finishers_.push_back(std::move(hook));
}

void GameApp::RunFrame() {
    // A stall (a dragged window, a breakpoint) counts as one slow frame; a window drawing
    // slowly on purpose still gets the whole time it waited.
    float longest = 0.1f;
    // Waiting 0.5 s on purpose raises the cap to 0.75 s; at 1/60 s the product is only 0.025, so
    // 0.1 stands.
    if (paceFrame) {
        longest = std::max(longest, 1.5f * static_cast<float>(paceFrame()));
    }
    // Pumping after the wait lets this frame see events that came during it. A closed window still
    // gets this one frame, as quit_ is read between frames.
    if (pumpEvents && !pumpEvents()) {
        quit_ = true;
    }
    float delta = kHeadlessFrame;
    // A recorded session keeps the fixed step so that its replay plays the same frames, and so
    // does a scenario in the page, so that it plays as it does headless.
    if (options_.mode == DisplayMode::Windowed && !options_.record && !browserScript_) {
        const auto now = std::chrono::steady_clock::now();
        // The first frame has nothing to measure from and keeps the 1/60 s step.
        if (lastFrame_) {
            delta = std::min(longest, std::chrono::duration<float>(now - *lastFrame_).count());
        }
        lastFrame_ = now;
    }
    scene_->RunFrame(delta);
    if (!firstFrameLogged_) {
        firstFrameLogged_ = true;
        const double ms = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - options_.started)
                              .count();
        char line[96];
        std::snprintf(line, sizeof line, "Start-up: first frame %s after %.1f ms",
                      options_.mode == DisplayMode::Headless ? "run" : "drawn", ms);
        Log::Message(line);
        if (options_.mode != DisplayMode::Headless) {
            Browser::FirstFrameDrawn();
        }
    }
}

bool GameApp::Load(std::string& error) {
    const auto content = FindContent(options_.contentDir);
    if (!content) {
        error =
            "vantry-mobbel: no content folder found next to the executable; "
            "give one with --content DIR";
        return false;
    }
    scene_ = std::make_unique<Scene>();
    // Set before the setups so that a late setup can already wrap it.
    host_.runFrame = [this] { RunFrame(); };
    // Ordinary setups all run before the late ones, whatever order they were registered in. The
    // first failure stops the start; teardowns registered by then still run in the destructor.
    for (const auto* list : {&Setups(), &LateSetups()}) {
        for (const Setup& setup : *list) {
            std::string setupError;
            if (!setup(*this, setupError)) {
                error = "vantry-mobbel: " + setupError;
                return false;
            }
        }
    }

    ContentStats stats;
    const auto loadStart = std::chrono::steady_clock::now();
    if (!ContentLoader::LoadDirectory(*scene_, *content, error, &stats)) {
        return false;
    }
    const double loadMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart)
            .count();
    char line[160];
    std::snprintf(line, sizeof line, "Content loaded: %zu templates, %zu objects in %.1f ms",
                  stats.templates, stats.sceneObjects, loadMs);
    Log::Message(line);
    return true;
}

int GameApp::Run() {
    std::string error;
    if (!Load(error)) {
        Log::Alert(error);
        return 2;
    }
    if (Browser::active()) {
        // The frames go on through a callback that holds this object, so it must outlive Run. The
        // 0 below says nothing about how the run ends.
        RunInBrowser();
        return 0;
    }
    // A script takes precedence over the display mode, so a windowed run with one also goes
    // through RunScript.
    int status = options_.script                          ? RunScript()
                 : options_.mode == DisplayMode::Windowed ? RunWindowed()
                                                          : RunFrames();
    return Finish(status);
}

int GameApp::Finish(int status) {
    // The loop's own status wins, then the one given to RequestQuit, then 2 for a failed hook.
    // After RequestQuit(3) a failing hook is still reported, but the result stays 3.
    if (status == 0) {
        status = quitStatus_;
    }
    for (const auto& finish : finishers_) {
        std::string finishError;
        if (!finish(finishError)) {
            Log::Alert("vantry-mobbel: " + finishError);
            status = status == 0 ? 2 : status;
        }
    }
    return status;
}

int GameApp::RunWindowed() {
    for (int64_t i = 0; !quit_ && (!options_.frames || i < *options_.frames); ++i) {
        RunFrame();
    }
    return 0;
}

int GameApp::RunFrames() {
    // A run count alone plays until the runs are done.
    const std::optional<int64_t> limit =
        options_.frames ? options_.frames
                        : (options_.runs ? std::nullopt : std::optional<int64_t>(kDefaultFrames));
    const auto start = std::chrono::steady_clock::now();
    int64_t frames = 0;
    // Without --frames or a run count the limit is 600 frames, 10 s of game time at the fixed
    // step. With both given, whichever is reached first ends the loop.
    for (; !quit_ && (!limit || frames < *limit); ++frames) {
        RunFrame();
    }
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: frames %lld, objects %zu, simulated %.1f s, wall %.0f ms\n",
                options_.mode == DisplayMode::Offscreen ? "offscreen" : "headless",
                static_cast<long long>(frames), scene_->CountObjects(),
                static_cast<double>(Time::unscaledTime()), wallMs);
    return 0;
}

int GameApp::RunScript() {
    // The script decides when the game ends; a failed transform check still shows in the exit
    // status.
    std::string error;
    const auto text = ReadFile(*options_.script, error, FileCaps::kScenarioScript);
    if (!text) {
        Log::Alert("vantry-mobbel: --script: " + error);
        return 2;
    }
    std::cout.flush();
    ScriptRunner runner(*scene_, host_, std::cout);
    const ScriptResult result = runner.Run(*text);
    // The runner writes through std::cout and the result goes out through stdio, perhaps on
    // stderr; flushing first keeps them in order.
    std::cout.flush();
    const std::string name = options_.script->filename().string();
    if (!result.passed) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), result.failure.c_str());
        return 1;
    }
    std::printf("%s\n", ScriptLastLine(name, result).c_str());
    return 0;
}

void GameApp::RunInBrowser() {
    if (options_.script) {
        std::string error;
        const auto text = ReadFile(*options_.script, error, FileCaps::kScenarioScript);
        // Created before any frame runs, because RunFrame checks this pointer to choose the fixed
        // step.
        browserScript_ = std::make_unique<ScriptRunner>(*scene_, host_, std::cout);
        if (!text) {
            const std::string line = "vantry-mobbel: --script: " + error;
            Log::Alert(line);
            Browser::ScriptEnded(line);
            return;
        }
        browserScript_->Start(*text);
    }
    Browser::RunFrames([this] { return BrowserFrame(); });
}

bool GameApp::BrowserFrame() {
    bool more = true;
    if (browserScript_) {
        // With a script only Step decides whether another frame follows; quit_ counts only without
        // one.
        more = browserScript_->Step();
    } else {
        RunFrame();
        more = !quit_;
    }
    ReportState();
    if (more) {
        return true;
    }
    int status = 0;
    if (browserScript_) {
        std::cout.flush();
        const ScriptResult& result = browserScript_->result();
        const std::string line = ScriptLastLine(options_.script->filename().string(), result);
        std::fprintf(result.passed ? stdout : stderr, "%s\n", line.c_str());
        status = result.passed ? 0 : 1;
        Browser::ScriptEnded(line);
    }
    // Called for its hooks alone: Run has already returned, so the status it gives back is
    // dropped.
    Finish(status);
    return false;
}

void GameApp::ReportState() {
    // The page's tests wait on the game state's name; the game's manager answers it by name.
    const TypeInfo* type = TypeRegistry::Find("GameManager");
    const Component* manager = type ? scene_->FindObjectOfType(*type) : nullptr;
    const PropertyInfo* state = type ? type->FindProperty("GameState") : nullptr;
    if (!manager || !state) {
        return;
    }
    const Json value = state->get(*manager);
    const std::string name = value.is_string() ? value.get<std::string>() : value.dump();
    // This runs after every browser frame, so the page is told only when the name differs from the
    // last one sent.
    if (name != reportedState_) {
        reportedState_ = name;
        Browser::SetState(name);
    }
}

}  // namespace vm
