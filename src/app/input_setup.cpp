// Joins input to a run: the input system (following SDL's events in a window) and the scenario
// commands `key`, `gamepad`, `pointer` and `stick`.

#include <memory>

#include "app/game_app.h"
#include "engine/script_runner.h"
#include "platform/input.h"
#include "platform/rendering.h"
#include "platform/scene.h"

namespace vm {
namespace {

// The value itself is not used; initialising it is what registers the setup.
const bool kRegistered = [] {
    GameApp::AddSetup([](GameApp& app, std::string&) {
        Input::Reset();
        // The scene is handed a bare pointer, so something else must own the system for the whole
        // run: the teardown below does, through its capture.
        auto input = std::make_shared<InputSystem>(app.options().mode == DisplayMode::Windowed);
        app.scene().AddSystem(input.get());

        ScriptHost& host = app.scriptHost();
        host.key = [](const std::string& name, bool down, std::string& error) {
            // A name Input does not know fails the command with a message that repeats the name.
            if (!Input::InjectKey(name, down)) {
                error = "key: unknown key " + name;
                return false;
            }
            return true;
        };
        // A script's controller is plugged in when the script first uses it.
        host.gamepad = [connected = false](const std::string& name, std::optional<bool> down,
                                           float value, std::string& error) mutable {
            static const std::pair<const char*, GamepadButton> kButtons[] = {
                {"A", GamepadButton::South},       {"B", GamepadButton::East},
                {"X", GamepadButton::West},        {"Y", GamepadButton::North},
                {"Back", GamepadButton::Back},     {"Start", GamepadButton::Start},
                {"Up", GamepadButton::DPadUp},     {"Down", GamepadButton::DPadDown},
                {"Left", GamepadButton::DPadLeft}, {"Right", GamepadButton::DPadRight},
            };
            static const std::pair<const char*, GamepadAxis> kAxes[] = {
                {"LeftX", GamepadAxis::LeftX},
                {"LeftY", GamepadAxis::LeftY},
                {"RightX", GamepadAxis::RightX},
                {"RightY", GamepadAxis::RightY},
                {"TriggerLeft", GamepadAxis::TriggerLeft},
                {"TriggerRight", GamepadAxis::TriggerRight},
            };
            // The flag lives inside the lambda and keeps its value between calls, so the
            // controller is connected once. This comes before the name is looked up, so even a
            // command with an unknown name connects it.
            if (!connected) {
                Input::InjectControllerConnected(true);
                connected = true;
            }
            // Whether `down` is given decides between button and axis. "A" with down = true
            // presses South and ignores `value`; "LeftX" without `down` sets that axis to `value`.
            // A button name without `down` is therefore reported as an unknown axis.
            if (down) {
                for (const auto& [n, button] : kButtons) {
                    if (name == n) {
                        Input::InjectGamepadButton(button, *down);
                        return true;
                    }
                }
                error =
                    "gamepad: unknown button " + name + " (A B X Y Back Start Up Down Left Right)";
                return false;
            }
            for (const auto& [n, axis] : kAxes) {
                if (name == n) {
                    Input::InjectGamepadAxis(axis, value);
                    return true;
                }
            }
            error = "gamepad: unknown axis " + name +
                    " (LeftX LeftY RightX RightY TriggerLeft TriggerRight)";
            return false;
        };
        // The pointer goes through input, which hands it on to the UI.
        host.pointer = [](Vector2 p, ScriptPointer action, std::string&) {
            // The script gives shares of the screen, so it does not depend on the resolution:
            // (0.25, 0.5) on a 540 x 960 screen becomes pixel (135, 480).
            const Vector2 pixels(p.x * static_cast<float>(Screen::width()),
                                 p.y * static_cast<float>(Screen::height()));
            // Any action other than Up is passed on as pressed.
            Input::InjectPointer(pixels, action != ScriptPointer::Up);
            return true;
        };
        host.stick = [](ScriptStick which, std::optional<Vector2> position, std::string& error) {
            const StickRole role = which == ScriptStick::Move ? StickRole::Move : StickRole::Shoot;
            // Looked up on every call and not kept, since there may be no active stick for the
            // role at that moment. The command then fails with a message naming the role.
            Joystick* stick = Joystick::FindByRole(role);
            if (!stick) {
                error = std::string("stick: no active ") +
                        (role == StickRole::Move ? "move" : "shoot") + " stick";
                return false;
            }
            // A position holds the stick there until a later command changes it; no position lets
            // it go.
            if (position) {
                stick->Hold(*position);
            } else {
                stick->Release();
            }
            return true;
        };
        // Capturing `input` by value is what keeps the system alive after the setup returns;
        // without it the scene would be left with a dangling pointer. The system leaves the scene
        // before Input is reset.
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
