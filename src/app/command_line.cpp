#include "app/command_line.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>
#include <type_traits>

#include "app/save_command.h"
#include "engine/browser/browser.h"
#include "platform/log.h"
#include "platform/number_text.h"
#include "platform/random.h"
#include "platform/storage.h"

namespace vm {

namespace {

constexpr const char* kUsage =
    "usage: vantry-mobbel [--headless|--offscreen] [--frames N] [--seed N] [--data-dir DIR]\n"
    "                     [--content DIR] [--autoplay] [--script FILE] [--screenshot PATH]\n"
    "                     [--verbose] [--runs N] [--pilot-skill F] [--check-transforms]\n"
    "                     [--record FILE] [--size WxH] [--log-level L]\n"
    "       vantry-mobbel save dump FILE\n"
    "       vantry-mobbel save write JSON_FILE FILE\n"
    "\n"
    "  --headless         no window, no sound: the whole simulation at 1/60 s a frame\n"
    "  --offscreen        render without a window (for screenshots)\n"
    "  --frames N         stop after N frames (headless default 600; a window runs until closed)\n"
    "  --seed N           seed of the shared random generator (default: random)\n"
    "  --data-dir DIR     keep the save, the settings and the cache under DIR\n"
    "  --content DIR      read the scene and templates from DIR instead of the shipped ones\n"
    "  --autoplay         let the pilot play\n"
    "  --script FILE      run a scenario script; exit 1 when one of its expectations fails\n"
    "  --screenshot PATH  save a PNG of the last frame\n"
    "  --verbose          show every log line on the terminal, not only what needs you\n"
    "  --log-level L      the log's least urgent level: error, warning, info or debug\n"
    "                     (default info; debug with --verbose)\n"
    "  --runs N           end the game after N runs reached the game-over screen\n"
    "  --pilot-skill F    share of its chances the pilot takes, 0 to 1 (default 1)\n"
    "  --check-transforms end with status 3 when an object's transform is not finite\n"
    "  --record FILE      write what the player does as a scenario script to replay\n"
    "  --size WxH         the screen in pixels (default 540x960): the window, the off-screen\n"
    "                     picture, the layout headless\n"
    "\n"
    "Exit status: 0 on a clean end, 1 when a script fails, 2 on bad arguments or content,\n"
    "3 when --check-transforms found a transform that is not finite.\n";

template <class T>
bool ParseWhole(std::string_view s, T& out) {
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>) {
        r = NumberText::FromChars(s.data(), s.data() + s.size(), out);
    } else {
        r = std::from_chars(s.data(), s.data() + s.size(), out);
    }
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

bool ParseGameOptions(int argc, char** argv, GameOptions& options, bool& help, std::string& error) {
    help = false;
    bool headless = false;
    bool offscreen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string_view v;
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--headless") {
            headless = true;
        } else if (arg == "--offscreen") {
            offscreen = true;
        } else if (arg == "--autoplay") {
            options.autoplay = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--log-level") {
            if (!value(v)) {
                return false;
            }
            options.logLevel = Log::ParseLevel(v);
            if (!options.logLevel) {
                error = "--log-level takes error, warning, info or debug, got \"" + std::string(v) +
                        "\"";
                return false;
            }
        } else if (arg == "--check-transforms") {
            options.checkTransforms = true;
        } else if (arg == "--runs") {
            if (!value(v)) {
                return false;
            }
            int runs = 0;
            if (!ParseWhole(v, runs) || runs < 1) {
                error =
                    "--runs takes a whole number of runs from 1, got \"" + std::string(v) + "\"";
                return false;
            }
            options.runs = runs;
        } else if (arg == "--pilot-skill") {
            if (!value(v)) {
                return false;
            }
            float skill = 0;
            if (!ParseWhole(v, skill) || !(skill >= 0.0f && skill <= 1.0f)) {
                error = "--pilot-skill takes a number from 0 to 1, got \"" + std::string(v) + "\"";
                return false;
            }
            options.pilotSkill = skill;
        } else if (arg == "--frames") {
            if (!value(v)) {
                return false;
            }
            int64_t frames = 0;
            if (!ParseWhole(v, frames) || frames < 0) {
                error = "--frames takes a whole number of frames, got \"" + std::string(v) + "\"";
                return false;
            }
            options.frames = frames;
        } else if (arg == "--size") {
            if (!value(v)) {
                return false;
            }
            const size_t x = v.find('x');
            int w = 0, h = 0;
            // Beyond 8192 a side no GL context of ours gives a target.
            if (x == std::string_view::npos || !ParseWhole(v.substr(0, x), w) ||
                !ParseWhole(v.substr(x + 1), h) || w < 64 || h < 64 || w > 8192 || h > 8192) {
                error = "--size takes WIDTHxHEIGHT in pixels, each from 64 to 8192, got \"" +
                        std::string(v) + "\"";
                return false;
            }
            options.width = w;
            options.height = h;
        } else if (arg == "--seed") {
            uint32_t seed = 0;
            if (!value(v)) {
                return false;
            }
            if (!ParseWhole(v, seed)) {
                error =
                    "--seed takes a number from 0 to 4294967295, got \"" + std::string(v) + "\"";
                return false;
            }
            options.seed = seed;
        } else if (arg == "--data-dir" || arg == "--content" || arg == "--script" ||
                   arg == "--screenshot" || arg == "--record") {
            if (!value(v)) {
                return false;
            }
            if (v.empty()) {
                error = std::string(arg) + " needs a non-empty path";
                return false;
            }
            const std::filesystem::path p(v);
            (arg == "--data-dir"     ? options.dataDir
             : arg == "--content"    ? options.contentDir
             : arg == "--script"     ? options.script
             : arg == "--screenshot" ? options.screenshot
                                     : options.record) = p;
        } else if (arg.starts_with("-")) {
            error = "unknown option " + std::string(arg) + " (see --help)";
            return false;
        } else {
            error = "unexpected argument \"" + std::string(arg) + "\" (see --help)";
            return false;
        }
    }
    if (headless && offscreen) {
        error = "--headless and --offscreen exclude each other";
        return false;
    }
    options.mode = headless    ? DisplayMode::Headless
                   : offscreen ? DisplayMode::Offscreen
                               : DisplayMode::Windowed;
    return true;
}

int RunGame(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    if (argc > 1 && std::string(argv[1]) == "save") {
        return RunSaveCommand(argc - 1, argv + 1);
    }
    GameOptions options;
    options.started = started;
    bool help = false;
    std::string error;
    if (!ParseGameOptions(argc, argv, options, help, error)) {
        std::fprintf(stderr, "vantry-mobbel: %s\n", error.c_str());
        return 2;
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A page always has its canvas.
    if (options.mode == DisplayMode::Windowed && !Browser::active()) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const bool hasDisplay = (display && *display) || (wayland && *wayland);
        if (!hasDisplay) {
            std::fprintf(stderr, "vantry-mobbel: no display found; running headless\n");
            options.mode = DisplayMode::Headless;
        }
    }

    if (options.dataDir) {
        Paths::Configure(*options.dataDir);
        // A folder named on purpose that cannot hold the save would lose every run's progress.
        if (std::string unusable; !Paths::CheckUsable(unusable)) {
            std::fprintf(stderr, "vantry-mobbel: --data-dir: %s\n", unusable.c_str());
            return 2;
        }
    }
    Log::SetVerbose(options.verbose);
    Log::SetLevel(options.logLevel.value_or(options.verbose ? LogLevel::Debug : LogLevel::Info));
    if (std::string logError; !Log::OpenFile(Paths::StateDirectory() / "log.txt", logError)) {
        Log::Alert("vantry-mobbel: " + logError + "; running without a log file");
    }
    if (options.record && !options.seed) {
        // The replay needs the seed the recording ran on.
        options.seed = static_cast<uint32_t>(std::random_device{}());
    }
    if (options.seed) {
        Random::InitState(*options.seed);
    }
    if (Browser::active()) {
        // The browser goes on calling the game's frames after this returns: the game lives on.
        auto* app = new GameApp(options);
        return app->Run();
    }
    int status = 0;
    {
        GameApp app(options);
        status = app.Run();
    }
    Log::CloseFile();
    return status;
}

}  // namespace vm
