/*
 * Turns the program's arguments into a run of the game and an exit status. RunGame hands a leading
 * "save" to the save command; otherwise ParseGameOptions fills the options, and a request for
 * help, version or manual page is answered at once. For a real run it then settles display mode,
 * data folder, log and random seed, in that order, before it builds the game. The tables at the
 * top feed both the help text and the manual page, but the parser matches flags on its own, so a
 * new option needs a table row and a parser branch.
 */
#include "app/command_line.h"

#include <algorithm>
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

// The one description of the command line: --help prints it as text and --man as the manual
// page the package installs, so the two never disagree.
struct OptionRow {
    const char* flag;
    const char* value;     // the argument's name, empty for a switch
    const char* synopsis;  // its place in the usage line; null when another row's covers it
    const char* text;
};

// The row order is the order in the usage line and in both option lists. A null synopsis leaves a
// row out of the usage line only: --offscreen already stands there in the --headless row, and
// --version and --help are among the other forms below. A value must be an empty string rather
// than null, because its first character is read to tell a switch.
constexpr OptionRow kOptions[] = {
    {"--headless", "", "[--headless|--offscreen]",
     "no window, no sound: the whole simulation at 1/60 s a frame"},
    {"--offscreen", "", nullptr, "render without a window (for screenshots)"},
    {"--frames", "N", "[--frames N]",
     "stop after N frames (headless default 600; a window runs until closed)"},
    {"--seed", "N", "[--seed N]", "seed of the shared random generator (default: random)"},
    {"--data-dir", "DIR", "[--data-dir DIR]",
     "keep the save, the settings, the cache and the log under DIR"},
    {"--content", "DIR", "[--content DIR]",
     "read the scene and templates from DIR instead of the shipped ones"},
    {"--autoplay", "", "[--autoplay]", "let the pilot play"},
    {"--script", "FILE", "[--script FILE]",
     "run a scenario script; exit 1 when one of its expectations fails"},
    {"--screenshot", "PATH", "[--screenshot PATH]", "save a PNG of the last frame"},
    {"--verbose", "", "[--verbose]",
     "show every log line on the terminal, not only what needs you"},
    {"--log-level", "L", "[--log-level L]",
     "the log's least urgent level: error, warning, info or debug (default info; debug with "
     "--verbose)"},
    {"--runs", "N", "[--runs N]", "end the game after N runs reached the game-over screen"},
    {"--pilot-skill", "F", "[--pilot-skill F]",
     "share of its chances the pilot takes, 0 to 1 (default 1)"},
    {"--check-transforms", "", "[--check-transforms]",
     "end with status 3 when an object's transform is not finite"},
    {"--record", "FILE", "[--record FILE]",
     "write what the player does as a scenario script to replay"},
    {"--size", "WxH", "[--size WxH]",
     "the screen in pixels (default 540x960): the window, the off-screen picture, the layout "
     "headless"},
    {"--version", "", nullptr, "print the version and end"},
    {"--help", "", nullptr, "print this help and end"},
};

// The other forms of the command, after the game's own.
constexpr const char* kOtherForms[] = {"save dump FILE", "save write JSON_FILE FILE", "--version",
                                       "--help"};

struct ExitRow {
    int status;
    const char* text;
};

// These texts only describe the statuses; the codes are returned elsewhere, so a change there has
// to be repeated here.
constexpr ExitRow kExitStatus[] = {
    {0, "a clean end"},
    {1, "a script expectation failed"},
    {2,
     "bad arguments, bad content, a --data-dir that cannot hold files or a --record file that "
     "cannot be written"},
    {3, "--check-transforms found a transform that is not finite"},
};

constexpr const char* kSummary =
    "walk a grandma across busy streets and punch the traffic out of her way";

// The help text breaks its lines to stay within this many columns.
constexpr size_t kWidth = 80;

// `words` laid out from column `indent` (the first line starts at `first`), broken at spaces.
std::string Wrap(std::string_view words, size_t indent, size_t first) {
    // The result leaves out whatever stands before column `first`; the caller has written that.
    // The first word is placed without a check, and a word too long for a line overflows instead
    // of being split.
    std::string out;
    size_t column = first;
    bool lineStart = true;
    while (!words.empty()) {
        const size_t space = words.find(' ');
        // Without another space, `space` is npos and substr takes the whole rest as the last word;
        // the line after it then empties `words`, which ends the loop.
        const std::string_view word = words.substr(0, space);
        words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
        // The 1 is the space before the word. At column 70 a word of 9 letters gives exactly 80
        // and stays; one of 10 gives 81 and moves to the next line.
        if (!lineStart && column + 1 + word.size() > kWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!lineStart) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineStart = false;
    }
    return out;
}

std::string HelpText() {
    const std::string lead = "usage: vantry-mobbel";
    // An option and its value stay on one line: the space between them is held by a mark that
    // the wrapping does not break at.
    constexpr char kHold = '\x1f';
    std::string usage;
    for (const OptionRow& row : kOptions) {
        if (row.synopsis) {
            usage += usage.empty() ? "" : " ";
            for (const char* c = row.synopsis; *c; ++c) {
                usage += *c == ' ' ? kHold : *c;
            }
        }
    }
    // The lead is 20 characters long, so with the space after it the usage starts at column 21,
    // and its wrapped lines are indented to the same place.
    usage = Wrap(usage, lead.size() + 1, lead.size() + 1);
    // This has to follow the wrapping: with real spaces back any earlier, Wrap could part a flag
    // from its value.
    std::replace(usage.begin(), usage.end(), kHold, ' ');
    std::string out = lead + " " + usage + "\n";
    for (const char* form : kOtherForms) {
        // Seven spaces, the width of "usage: ", put the name under the one in the first line.
        out += "       vantry-mobbel " + std::string(form) + "\n";
    }
    out += "\n";
    constexpr size_t kColumn = 21;
    for (const OptionRow& row : kOptions) {
        std::string head = "  " + std::string(row.flag);
        if (*row.value) {
            head += " " + std::string(row.value);
        }
        // Pads to the text column but keeps at least one space: "  --seed N" grows from 10 to 21
        // characters, and "  --check-transforms" from 20 to 21. A longer head would push its own
        // first line right, which is why Wrap is given the head's real size.
        head.resize(std::max(head.size() + 1, kColumn), ' ');
        out += head + Wrap(row.text, kColumn, head.size()) + "\n";
    }
    out += "\nExit status:\n";
    for (const ExitRow& row : kExitStatus) {
        // The 5 is two spaces, one digit and two spaces, so the alignment relies on one-digit
        // statuses.
        out += "  " + std::to_string(row.status) + "  " + Wrap(row.text, 5, 5) + "\n";
    }
    return out;
}

// Text set in roff: a backslash and a minus are escaped, and a line never starts with a dot.
std::string Roff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) {
        // roff reads a line that begins with a dot or an apostrophe as a request and would not
        // print it; the zero-width \& in front prevents that. Only the start of the text is
        // checked, so the text must not hold line breaks.
        out.insert(0, "\\&");
    }
    return out;
}

// A usage fragment like "[--data-dir DIR]": the flags bold, the values italic.
std::string RoffSynopsis(std::string_view synopsis) {
    // Collects letters into `word` and writes it out with its font at each space, bracket or bar.
    // "[--runs N]" becomes "[", a bold --runs, an unbreakable space, an italic N and "]".
    std::string out;
    std::string word;
    auto flush = [&] {
        if (word.empty()) {
            return;
        }
        // The words of the save forms are typed as they stand, so they are bold like flags though
        // they have no dash. The rest, such as FILE or WxH, are placeholders.
        const bool flag = word[0] == '-' || word == "save" || word == "dump" || word == "write";
        out += (flag ? "\\fB" : "\\fI") + Roff(word) + "\\fR";
        word.clear();
    };
    for (const char c : synopsis) {
        if (c == ' ') {
            // An option and its value stay on one line.
            flush();
            out += "\\ ";
        } else if (c == '[' || c == ']' || c == '|') {
            flush();
            out += c;
        } else {
            word += c;
        }
    }
    // A form such as "save dump FILE" ends without a bracket, so its last word is still waiting
    // here.
    flush();
    return out;
}

// The fixed text below carries its roff escapes already, while text from the tables goes through
// Roff or RoffSynopsis. A request such as .SH works only at the start of a line, so each piece has
// to end with a line break before the next begins.
std::string ManPage() {
    std::string out;
    // VM_VERSION must be a string literal, since it is joined to its neighbours at compile time.
    out += ".TH VANTRY\\-MOBBEL 6 \"\" \"vantry\\-mobbel " VM_VERSION "\" \"Games\"\n";
    out += ".SH NAME\nvantry\\-mobbel \\- " + Roff(kSummary) + "\n";
    out += ".SH SYNOPSIS\n";
    std::string usage;
    for (const OptionRow& row : kOptions) {
        if (row.synopsis) {
            // These plain spaces between options are where roff may break the line; the ones
            // inside an option are unbreakable.
            usage += (usage.empty() ? "" : " ") + RoffSynopsis(row.synopsis);
        }
    }
    out += ".B vantry\\-mobbel\n" + usage + "\n";
    for (const char* form : kOtherForms) {
        // Without .br roff would run each form on in the same paragraph as the one before.
        out += ".br\n.B vantry\\-mobbel\n" + RoffSynopsis(form) + "\n";
    }
    out +=
        ".SH DESCRIPTION\n"
        "A single\\-player 3D arcade game for phones, playable on the Linux desktop. A grandma "
        "walks ahead across an endless level of roads, sidewalks and grass strips; the player "
        "steers the hero and punches the oncoming cars before they reach her.\n"
        ".PP\n"
        "Without options the game opens a window; with no display it runs headless. "
        "\\fBsave dump\\fR prints a save file as one line of JSON; \\fBsave write\\fR writes "
        "such JSON as a save file.\n";
    out += ".SH OPTIONS\n";
    for (const OptionRow& row : kOptions) {
        // .TP takes the next line as the tag and what follows as its indented text, so flag and
        // value must share one line and the description must start on a new one.
        out += ".TP\n\\fB" + Roff(row.flag) + "\\fR";
        if (*row.value) {
            out += " \\fI" + Roff(row.value) + "\\fR";
        }
        out += "\n" + Roff(row.text) + "\n";
    }
    out += ".SH EXIT STATUS\n";
    for (const ExitRow& row : kExitStatus) {
        out += ".TP\n" + std::to_string(row.status) + "\n" + Roff(row.text) + "\n";
    }
    // Fixed text that does not follow the code: a change to where the files are kept, or to the
    // log name used in RunGame, has to be made here too.
    out +=
        ".SH FILES\n"
        ".TP\n\\fI$XDG_DATA_HOME/vantry\\-mobbel/General.dat\\fR\nthe save\n"
        ".TP\n\\fI$XDG_CONFIG_HOME/vantry\\-mobbel/settings.json\\fR\nthe settings\n"
        ".TP\n\\fI$XDG_STATE_HOME/vantry\\-mobbel/log.txt\\fR\n"
        "the log of the current start (the previous one is log.1.txt)\n";
    return out;
}

// Accepts the text only if all of it is one number in the range of T. For whole numbers "12"
// passes, while "12x", " 12", "+12" and empty text fail. After a failure `out` may already have
// changed ("12x" stores 12), so callers parse into a local and copy it once the check has passed.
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

// Reads the arguments from left to right and stops at the first bad one with `error` set;
// `options` may then be partly filled. When an option is repeated, the last one wins. --help,
// --version and --man do not end the loop, so a bad argument after them is still an error.
bool ParseGameOptions(int argc, char** argv, GameOptions& options, InfoRequest& info,
                      std::string& error) {
    info = InfoRequest::None;
    bool headless = false;
    bool offscreen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves `i` onto the value, so the loop does not read it again as an option. It takes
        // whatever comes next, even a flag: "--seed --verbose" tries "--verbose" as the seed and
        // fails there.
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
            info = InfoRequest::Help;
        } else if (arg == "--version") {
            info = InfoRequest::Version;
        } else if (arg == "--man") {
            // Not in --help: the build writes the manual page with it.
            info = InfoRequest::Man;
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
            // Written as a negated range so that NaN is refused as well: it fails both
            // comparisons.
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
            // Splits at the first x: "540x960" gives 540 and 960. In "540x960x2" the second part
            // is "960x2", which is no whole number, so it is refused.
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
            // The unsigned type does the range check: a minus sign or a number above 4294967295
            // already fails to parse.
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
            // The chain below picks the option to assign to, and its last arm stands for --record
            // without testing for it. A new path flag added to the condition above needs its own
            // arm, or it would overwrite the record path.
            const std::filesystem::path p(v);
            (arg == "--data-dir"     ? options.dataDir
             : arg == "--content"    ? options.contentDir
             : arg == "--script"     ? options.script
             : arg == "--screenshot" ? options.screenshot
                                     : options.record) = p;
        } else if (arg.starts_with("-")) {
            // "--seed=5" ends up here too, since a value is read only from the next argument.
            error = "unknown option " + std::string(arg) + " (see --help)";
            return false;
        } else {
            error = "unexpected argument \"" + std::string(arg) + "\" (see --help)";
            return false;
        }
    }
    // Checked after the loop so that the order of the two flags does not matter.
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
    // Taken first, so that the start time given to the game also covers reading the arguments and
    // the setup below.
    const auto started = std::chrono::steady_clock::now();
    if (argc > 1 && std::string(argv[1]) == "save") {
        // Shifted by one, so that "save" takes the place of the program name. The word counts only
        // as the first argument; later it is refused as unexpected.
        return RunSaveCommand(argc - 1, argv + 1);
    }
    GameOptions options;
    options.started = started;
    InfoRequest info = InfoRequest::None;
    std::string error;
    if (!ParseGameOptions(argc, argv, options, info, error)) {
        std::fprintf(stderr, "vantry-mobbel: %s\n", error.c_str());
        return 2;
    }
    if (info != InfoRequest::None) {
        const std::string text = info == InfoRequest::Help      ? HelpText()
                                 : info == InfoRequest::Version ? "vantry-mobbel " VM_VERSION "\n"
                                                                : ManPage();
        std::fputs(text.c_str(), stdout);
        // Output is buffered, so a full disk may show up only at the flush; the status lets the
        // caller notice a cut-off text.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    Log::Message("Vantry Mobbel " VM_VERSION);
    // A page always has its canvas.
    if (options.mode == DisplayMode::Windowed && !Browser::active()) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // A variable that is set but empty counts as no display.
        const bool hasDisplay = (display && *display) || (wayland && *wayland);
        if (!hasDisplay) {
            std::fprintf(stderr, "vantry-mobbel: no display found; running headless\n");
            options.mode = DisplayMode::Headless;
        }
    }

    if (options.dataDir) {
        // Has to come before the log is opened below, so that StateDirectory already follows the
        // chosen folder.
        Paths::Configure(*options.dataDir);
        // A folder named on purpose that cannot hold the save would lose every run's progress.
        if (std::string unusable; !Paths::CheckUsable(unusable)) {
            std::fprintf(stderr, "vantry-mobbel: --data-dir: %s\n", unusable.c_str());
            return 2;
        }
    }
    Log::SetVerbose(options.verbose);
    // An explicit --log-level wins over --verbose, which otherwise lowers the default from info to
    // debug.
    Log::SetLevel(options.logLevel.value_or(options.verbose ? LogLevel::Debug : LogLevel::Info));
    if (std::string logError; !Log::OpenFile(Paths::StateDirectory() / "log.txt", logError)) {
        // Unlike an unusable --data-dir, a log that cannot be opened does not stop the game.
        Log::Alert("vantry-mobbel: " + logError + "; running without a log file");
    }
    if (options.record && !options.seed) {
        // The replay needs the seed the recording ran on.
        options.seed = static_cast<uint32_t>(std::random_device{}());
    }
    // Seeded before the game is built, so that random draws during its construction follow the
    // seed too.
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
        // The inner block destroys the game before the log file is closed, so that messages logged
        // during its teardown can still reach the file.
        GameApp app(options);
        status = app.Run();
    }
    Log::CloseFile();
    return status;
}

}  // namespace vm
