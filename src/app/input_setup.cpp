// Joins input to a run: the input system (following SDL's events in a window) and the scenario
// commands `key`, `pointer`, `stick` and `gamepad`.

#include <memory>

#include "app/game_app.h"
#include "app/input_recorder.h"
#include "engine/script_runner.h"
#include "platform/input.h"
#include "platform/rendering.h"
#include "platform/scene.h"

namespace vm {
namespace {

bool InjectGamepad(ScriptGamepad action, const std::string& name, float value, std::string& error) {
    switch (action) {
        case ScriptGamepad::Connect:
        case ScriptGamepad::Disconnect:
            Input::InjectControllerConnected(action == ScriptGamepad::Connect);
            return true;
        case ScriptGamepad::ButtonDown:
        case ScriptGamepad::ButtonUp:
            if (const auto button = InputRecorder::ButtonFromName(name)) {
                Input::InjectGamepadButton(*button, action == ScriptGamepad::ButtonDown);
                return true;
            }
            error = "gamepad: unknown button " + name;
            return false;
        case ScriptGamepad::Axis:
            if (const auto axis = InputRecorder::AxisFromName(name)) {
                const bool trigger =
                    *axis == GamepadAxis::TriggerLeft || *axis == GamepadAxis::TriggerRight;
                if (trigger && value < 0) {
                    error = "gamepad: triggers lie in [0, 1]";
                    return false;
                }
                Input::InjectGamepadAxis(*axis, value);
                return true;
            }
            error = "gamepad: unknown axis " + name;
            return false;
    }
    return false;
}

const bool kRegistered = [] {
    GameApp::AddSetup([](GameApp& app, std::string&) {
        Input::Reset();
        auto input = std::make_shared<InputSystem>(app.options().mode == DisplayMode::Windowed);
        app.scene().AddSystem(input.get());

        ScriptHost& host = app.scriptHost();
        host.key = [](const std::string& name, bool down, std::string& error) {
            if (!Input::InjectKey(name, down)) {
                error = "key: unknown key " + name;
                return false;
            }
            return true;
        };
        // The pointer goes through input, which hands it on to the UI.
        host.pointer = [](Vector2 p, ScriptPointer action, std::string&) {
            const Vector2 pixels(p.x * static_cast<float>(Screen::width()),
                                 p.y * static_cast<float>(Screen::height()));
            Input::InjectPointer(pixels, action != ScriptPointer::Up);
            return true;
        };
        host.stick = [](ScriptStick which, std::optional<Vector2> position, std::string& error) {
            const StickRole role = which == ScriptStick::Move ? StickRole::Move : StickRole::Shoot;
            Joystick* stick = Joystick::FindByRole(role);
            if (!stick) {
                error = std::string("stick: no active ") +
                        (role == StickRole::Move ? "move" : "shoot") + " stick";
                return false;
            }
            if (position) {
                stick->Hold(*position);
            } else {
                stick->Release();
            }
            return true;
        };
        host.gamepad = InjectGamepad;
        app.OnShutdown([&app, input] {
            app.scene().RemoveSystem(input.get());
            Input::Reset();
        });
        return true;
    });
    return true;
}();

}  // namespace
}  // namespace vm
