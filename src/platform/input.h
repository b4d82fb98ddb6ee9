#pragma once
// Input: keyboard keys by scancode (named as SDL names them: "Q", "Escape", "Left", "Space"),
// the desktop axes "Horizontal" and "Vertical" (arrows and WASD), the primary pointer (mouse or
// first finger, never both for one touch), game controllers with hot-plug, and the on-screen
// stick component.
//
// Everything that happens between two frames is applied at the start of the next frame by the
// InputSystem, so down and up flags hold for exactly one frame. Windowed runs observe SDL's
// events; headless runs and tests inject them with the Inject* calls, which queue like real
// events.
//
// Screen positions are pixels with the origin at the top left, as the UI takes them.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace vm {

enum class GamepadAxis { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight };
// Face buttons by position (South is A on most pads), then Back, Start and the d-pad.
enum class GamepadButton {
    South,
    East,
    West,
    North,
    Back,
    Start,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight
};

// One input event as a frame applied it: what a recording of the player's session keeps.
struct InputEvent {
    enum class Kind { Key, Pointer, ControllerConnected, ControllerDisconnected, Axis, Button };
    Kind kind = Kind::Key;
    std::string key;         // Key: the key's name
    bool down = false;       // Key, Button; Pointer: held
    Vector2 position{0, 0};  // Pointer: pixels, origin top left
    GamepadAxis axis = GamepadAxis::LeftX;
    GamepadButton button = GamepadButton::South;
    float value = 0;  // Axis
};

class Input {
  public:
    // Keys by name; an unknown name reads as never pressed.
    static bool GetKey(std::string_view name);
    static bool GetKeyDown(std::string_view name);
    static bool GetKeyUp(std::string_view name);
    // An SDL scancode for a name, or -1.
    static int ScancodeFromName(std::string_view name);

    // "Horizontal" (left/right, A/D) and "Vertical" (down/up, S/W) in [-1, 1]. GetAxis eases
    // toward the keys at 3 units a second (snapping through 0 on a reversal); GetAxisRaw does
    // not ease. Unknown axes read 0.
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name);

    // The primary pointer: held, went down this frame, went up this frame, where it is.
    static bool GetMouseButton(int button = 0);
    static bool GetMouseButtonDown(int button = 0);
    static bool GetMouseButtonUp(int button = 0);
    static Vector2 mousePosition();

    // Connected game controllers and the first one's axes (sticks in [-1, 1], y up; triggers
    // in [0, 1]).
    static int controllerCount();
    static float GetGamepadAxis(GamepadAxis axis);
    // The first controller's buttons: held, went down this frame, went up this frame.
    static bool GetGamepadButton(GamepadButton button);
    static bool GetGamepadButtonDown(GamepadButton button);
    static bool GetGamepadButtonUp(GamepadButton button);

    // Takes this frame's press of a key or button for the interface (a menu's Enter or Escape):
    // GetKeyDown / GetGamepadButtonDown read false for it until the next frame, so game code
    // that also listens to the key does not act on the same press. Held state is unchanged.
    static void UseKeyDown(std::string_view name);
    static void UseGamepadButtonDown(GamepadButton button);

    // ---- injection: tests, scenario scripts, headless runs ----
    // False for an unknown key name.
    static bool InjectKey(std::string_view name, bool down);
    // The mouse (or a finger when `touch`); a touch and the mouse it would be mirrored as are
    // one pointer, and of several fingers only the first one down is the pointer. `down` false
    // while hovering or after release.
    static void InjectPointer(const Vector2& pixelsTopLeft, bool down, bool touch = false,
                              int finger = 0);
    static void InjectControllerConnected(bool connected);
    static void InjectGamepadAxis(GamepadAxis axis, float value);
    static void InjectGamepadButton(GamepadButton button, bool down);

    // Applies what was queued since the last call: the frame's downs and ups. The InputSystem
    // calls it at each frame start.
    static void BeginFrame();
    // Forgets every state and queued event (not the observer).
    static void Reset();
    // While captured, the window's mouse belongs to a developer overlay: its events are not
    // queued (except those that end a press the game already holds).
    static void SetMouseCaptured(bool captured);

    // Called for every event a frame start applies, in order; of pointer events only those
    // that moved the pointer (a second finger, or the mouse while a finger holds it, are not).
    // An empty function stops observing.
    static void SetObserver(std::function<void(const InputEvent&)> observer);
};

// Runs Input::BeginFrame at each frame start. Windowed runs set `observeSdl` to follow SDL's
// keyboard, mouse, touch and controller events (controllers are opened when plugged in). Every
// pointer event that moves the pointer, from the mouse, a finger or an injection, reaches the
// UI from here, in order, at the frame start.
class InputSystem final : public EngineSystem {
  public:
    explicit InputSystem(bool observeSdl = false);
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    void OnFrameStart() override;

  private:
    bool wantSdl_ = false;
    bool observing_ = false;
};

enum class StickRole { None, Move, Shoot };
VM_ENUM(StickRole, None, Move, Shoot)

// An on-screen stick on a UI rectangle: pressing inside it and dragging tilts it; its values
// are the pointer's offset from the rectangle's centre over `handleRange` × half its size,
// clamped to the unit circle. Releasing resets it to the centre. A gamepad stick drives it too
// (beyond `gamepadDeadZone`), and scripts hold it directly.
class Joystick final : public Behaviour, public PointerHandler {
    VM_COMPONENT(Joystick, Behaviour)
  public:
    StickRole role = StickRole::None;  // which stick scenario scripts mean
    float handleRange = 1;             // full tilt at this fraction of the half size
    float deadZone = 0;                // values below this length read 0
    int gamepadStick = 0;              // 0 none, 1 the left stick, 2 the right stick
    float gamepadDeadZone = 0.2f;
    Ref<RectTransform> handle;  // the knob, moved with the stick (optional)
    float handleTravel = 0.5f;  // knob travel at full tilt, fraction of the size
    UIEvent<> onPointerDown;
    UIEvent<> onPointerUp;

    float Horizontal() const;
    float Vertical() const;
    Vector2 value() const { return {Horizontal(), Vertical()}; }
    bool isHeld() const { return source_ != Source::None; }

    // Holds the stick at a value (clamped to the unit circle); the first hold fires
    // pointer-down. Release fires pointer-up and resets the handle; ResetHandle only resets.
    void Hold(const Vector2& value);
    void Release();
    void ResetHandle();

    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;

    // The active stick with this role, or null.
    static Joystick* FindByRole(StickRole role);

  protected:
    void Update() override;
    void OnDisable() override;

  private:
    enum class Source { None, Pointer, Gamepad, Code };
    void SetFromScreen(const Vector2& pixelsTopLeft);
    void SetValue(const Vector2& v);
    Vector2 value_{0, 0};
    Source source_ = Source::None;
};

}  // namespace vm
