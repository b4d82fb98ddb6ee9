/*
 * Writes input events as scenario script lines while a run is played, using a count of finished
 * frames to place them in time. A late setup opens the file when a recording is asked for, adds
 * the recorder to the scene, makes it the observer of Input and wraps the script's stick hook.
 * Events and stick moves both end in Write, which puts a `frames` line before them when frames
 * have passed. Open has to succeed before anything is recorded, and Close has to come last because
 * it adds the remaining frames.
 */
#include "app/input_recorder.h"

#include <array>
#include <cstdio>
#include <memory>
#include <utility>

#include "app/game_app.h"
#include "platform/log.h"
#include "platform/rendering.h"

namespace vm {

namespace {

// Read in both directions, so a name ButtonName writes is one ButtonFromName finds again. A button
// needs a row here to be recorded under its own name.
constexpr std::array<std::pair<const char*, GamepadButton>, 10> kButtons = {{
    {"South", GamepadButton::South},
    {"East", GamepadButton::East},
    {"West", GamepadButton::West},
    {"North", GamepadButton::North},
    {"Back", GamepadButton::Back},
    {"Start", GamepadButton::Start},
    {"Up", GamepadButton::DPadUp},
    {"Down", GamepadButton::DPadDown},
    {"Left", GamepadButton::DPadLeft},
    {"Right", GamepadButton::DPadRight},
}};
constexpr std::array<std::pair<const char*, GamepadAxis>, 6> kAxes = {{
    {"LeftX", GamepadAxis::LeftX},
    {"LeftY", GamepadAxis::LeftY},
    {"RightX", GamepadAxis::RightX},
    {"RightY", GamepadAxis::RightY},
    {"TriggerLeft", GamepadAxis::TriggerLeft},
    {"TriggerRight", GamepadAxis::TriggerRight},
}};

// Enough digits that the replay reads back the very float the session had.
std::string Number(double v) {
    // Nine significant digits tell any two 32-bit floats apart: 0.1f comes out as 0.100000001.
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

}  // namespace

const char* InputRecorder::ButtonName(GamepadButton button) {
    for (const auto& [name, b] : kButtons) {
        if (b == button) {
            return name;
        }
    }
    return "South";
}

const char* InputRecorder::AxisName(GamepadAxis axis) {
    for (const auto& [name, a] : kAxes) {
        if (a == axis) {
            return name;
        }
    }
    return "LeftX";
}

// The match is exact, case included. An unknown name gives nullopt, so the caller can tell it from
// a real button.
std::optional<GamepadButton> InputRecorder::ButtonFromName(std::string_view name) {
    for (const auto& [known, b] : kButtons) {
        if (name == known) {
            return b;
        }
    }
    return std::nullopt;
}

std::optional<GamepadAxis> InputRecorder::AxisFromName(std::string_view name) {
    for (const auto& [known, a] : kAxes) {
        if (name == known) {
            return a;
        }
    }
    return std::nullopt;
}

bool InputRecorder::Open(const std::filesystem::path& file, uint32_t seed, std::string& error) {
    // An existing file is emptied here, before the first event. Binary mode keeps the line ends as
    // \n on every platform.
    out_.open(file, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error = "--record: cannot write " + file.string();
        return false;
    }
    out_ << "# A session recorded by vantry-mobbel --record on a " << Screen::width() << "x"
         << Screen::height() << " screen. It replays the same run\n"
         << "# from the same save (a fresh data folder for a session that started with one):\n"
         << "#   vantry-mobbel --headless --seed " << seed << " --script "
         << file.filename().string() << "\n";
    out_.flush();
    return static_cast<bool>(out_);
}

// The gap is frame_ - written_: with 10 frames written and 25 finished, this puts `frames 15`
// before the line. A second line in the same frame finds the two equal and follows directly, so
// both replay in one frame.
void InputRecorder::Write(const std::string& line) {
    if (frame_ > written_) {
        out_ << "frames " << (frame_ - written_) << "\n";
        written_ = frame_;
    }
    out_ << line << "\n";
    // Marks the line for the flush in OnFrameEnd, so several lines in one frame share one flush.
    dirty_ = true;
}

void InputRecorder::Record(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::Key:
            Write("key " + Quoted(e.key) + (e.down ? " down" : " up"));
            break;
        case InputEvent::Kind::Pointer: {
            // The pointer is stored as a share of the screen, which the script's pointer hook
            // multiplies by the screen size again: x 270 on a width of 540 is written as 0.5. The
            // lower bound of 1 prevents a division by zero.
            const double w = std::max(1, Screen::width());
            const double h = std::max(1, Screen::height());
            Write("pointer " + Number(static_cast<double>(e.position.x) / w) + " " +
                  Number(static_cast<double>(e.position.y) / h) + (e.down ? " down" : " up"));
            break;
        }
        case InputEvent::Kind::ControllerConnected:
            Write("gamepad connect");
            break;
        case InputEvent::Kind::ControllerDisconnected:
            Write("gamepad disconnect");
            break;
        case InputEvent::Kind::Axis:
            Write(std::string("gamepad axis ") + AxisName(e.axis) + " " +
                  Number(static_cast<double>(e.value)));
            break;
        case InputEvent::Kind::Button:
            Write(std::string("gamepad button ") + ButtonName(e.button) +
                  (e.down ? " down" : " up"));
            break;
    }
}

void InputRecorder::RecordStick(ScriptStick stick, const std::optional<Vector2>& position) {
    const std::string which = stick == ScriptStick::Move ? "move" : "shoot";
    // An empty position means the stick was let go and is written as `release` in place of the two
    // numbers.
    Write("stick " + which + " " +
          (position ? Number(static_cast<double>(position->x)) + " " +
                          Number(static_cast<double>(position->y))
                    : std::string("release")));
}

void InputRecorder::OnFrameEnd() {
    // Counted at the end of the frame, so input seen during the very first frame has count 0 and
    // gets no `frames` line before it.
    ++frame_;
    if (dirty_) {
        out_.flush();
        dirty_ = false;
    }
}

void InputRecorder::Close() {
    // Makes a second Close, or one without an open file, do nothing.
    if (!out_.is_open()) {
        return;
    }
    // Without this last gap the replay would stop at the last input instead of running on to the
    // end of the session.
    if (frame_ > written_) {
        out_ << "frames " << (frame_ - written_) << "\n";
        written_ = frame_;
    }
    out_.close();
}

namespace {

// Late: the stick hook it wraps is filled by the input setup.
const bool kRegistered = [] {
    GameApp::AddLateSetup([](GameApp& app, std::string& error) {
        if (!app.options().record) {
            return true;
        }
        auto recorder = std::make_shared<InputRecorder>();
        if (!recorder->Open(*app.options().record, app.options().seed.value_or(0), error)) {
            return false;
        }
        // The scene gets a bare pointer. The lambdas below share ownership, and the teardown's
        // copy keeps the recorder alive until it has been removed.
        app.scene().AddSystem(recorder.get());
        Input::SetObserver([recorder](const InputEvent& e) { recorder->Record(e); });
        ScriptHost& host = app.scriptHost();
        if (host.stick) {
            host.stick = [recorder, stick = std::move(host.stick)](
                             ScriptStick which, std::optional<Vector2> position, std::string& err) {
                // The wrapped hook goes first, and a move it refuses is not recorded, so the
                // script holds just the stick commands that worked.
                if (!stick(which, position, err)) {
                    return false;
                }
                recorder->RecordStick(which, position);
                return true;
            };
        }
        GameApp* appPtr = &app;
        app.OnShutdown([appPtr, recorder] {
            // The observer goes before the file is closed, so no event can reach a closed
            // recorder.
            Input::SetObserver({});
            recorder->Close();
            appPtr->scene().RemoveSystem(recorder.get());
        });
        return true;
    });
    return true;
}();

}  // namespace
}  // namespace vm
