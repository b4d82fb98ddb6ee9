#include "platform/input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

#include "platform/rendering.h"
#include "platform/time.h"

namespace vm {

namespace {

struct QueuedEvent {
    enum class Kind { Key, Pointer, ControllerAdded, ControllerRemoved, Axis, Button };
    Kind kind = Kind::Key;
    int code = 0;  // scancode, axis, button
    bool down = false;
    Vector2 position{0, 0};
    bool touch = false;
    int64_t finger = 0;  // which finger, for touches
    float value = 0;
};

enum class PointerOwner { None, Mouse, Touch };

struct InputState {
    std::array<bool, SDL_NUM_SCANCODES> held{}, down{}, up{};
    std::vector<QueuedEvent> queue;
    bool pointerHeld = false, pointerDown = false, pointerUp = false;
    PointerOwner owner = PointerOwner::None;
    int64_t finger = 0;  // the finger that holds the pointer, while a touch does
    // Fingers that went down while the pointer was held: the interface hears each of them on
    // its own until it lifts, whatever the pointer does meanwhile.
    std::set<int64_t> otherFingers;
    Vector2 pointer{0, 0};
    float horizontal = 0, vertical = 0;
    int controllers = 0;
    // The inspector's windows are under the mouse: its clicks are not the game's.
    bool mouseCaptured = false;
    std::array<float, 6> axes{};
    // Sized from DPadRight, so that must stay the highest enumerator; a button numbered above it
    // would index past the arrays.
    static constexpr size_t kButtons = static_cast<size_t>(GamepadButton::DPadRight) + 1;
    std::array<bool, kButtons> buttonHeld{}, buttonDown{}, buttonUp{};
};

// A local static is built on first use, so callers do not depend on the initialisation order of
// other globals.
InputState& S() {
    static InputState state;
    return state;
}

std::function<void(const InputEvent&)>& Observer() {
    static std::function<void(const InputEvent&)> observer;
    return observer;
}

// Translates a queued event for the observer. BeginFrame calls it after applying the event, so a
// callback that queries Input sees the new state.
void Observe(const QueuedEvent& e) {
    const auto& observer = Observer();
    if (!observer) {
        return;
    }
    InputEvent out;
    switch (e.kind) {
        case QueuedEvent::Kind::Key: {
            out.kind = InputEvent::Kind::Key;
            const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(e.code));
            if (!name || !*name) {
                return;  // a key without a name is one no part of the game asks for
            }
            out.key = name;
            out.down = e.down;
            break;
        }
        case QueuedEvent::Kind::Pointer:
            out.kind = InputEvent::Kind::Pointer;
            out.position = e.position;
            out.down = S().pointerHeld;
            break;
        case QueuedEvent::Kind::ControllerAdded:
            out.kind = InputEvent::Kind::ControllerConnected;
            break;
        case QueuedEvent::Kind::ControllerRemoved:
            out.kind = InputEvent::Kind::ControllerDisconnected;
            break;
        case QueuedEvent::Kind::Axis:
            out.kind = InputEvent::Kind::Axis;
            out.axis = static_cast<GamepadAxis>(e.code);
            out.value = e.value;
            break;
        case QueuedEvent::Kind::Button:
            out.kind = InputEvent::Kind::Button;
            out.button = static_cast<GamepadButton>(e.code);
            out.down = e.down;
            break;
    }
    observer(out);
}

bool Held(SDL_Scancode a, SDL_Scancode b) {
    return S().held[a] || S().held[b];
}

float RawAxis(std::string_view name) {
    // Opposite keys cancel out: holding Right and A gives 1 - 1 = 0.
    if (name == "Horizontal") {
        return (Held(SDL_SCANCODE_RIGHT, SDL_SCANCODE_D) ? 1.0f : 0.0f) -
               (Held(SDL_SCANCODE_LEFT, SDL_SCANCODE_A) ? 1.0f : 0.0f);
    }
    if (name == "Vertical") {
        return (Held(SDL_SCANCODE_UP, SDL_SCANCODE_W) ? 1.0f : 0.0f) -
               (Held(SDL_SCANCODE_DOWN, SDL_SCANCODE_S) ? 1.0f : 0.0f);
    }
    return 0;
}

// Eases toward the keys: 3 units a second, straight through 0 when the direction reverses.
float Ease(float current, float target, float dt) {
    constexpr float kRate = 3;
    // From 0.6 toward -1 with dt 0.02, the value drops to 0 and then moves to -0.06. On release
    // the target is 0, this branch is skipped and 0.6 eases to 0.54.
    if (target != 0 && current != 0 && (target > 0) != (current > 0)) {
        current = 0;
    }
    return MoveTowards(current, target, kRate * dt);
}

// False when the event does not reach the pointer.
bool ApplyPointer(InputState& s, const QueuedEvent& e) {
    const PointerOwner who = e.touch ? PointerOwner::Touch : PointerOwner::Mouse;
    // One pointer at a time: while a press is held, the other source is ignored, and so is
    // every finger but the one that pressed first.
    const bool otherFinger =
        e.touch && (s.otherFingers.count(e.finger) > 0 ||
                    (e.down && s.owner != PointerOwner::None &&
                     (s.owner != PointerOwner::Touch || e.finger != s.finger)));
    if (otherFinger) {
        // Another finger is not the pointer, but the interface hears it on its own (SDL copies
        // only the first finger to the mouse).
        if (e.down) {
            s.otherFingers.insert(e.finger);
        } else {
            s.otherFingers.erase(e.finger);
        }
        UISystem::InjectTouch(e.finger, e.position, e.down);
        return false;
    }
    if (s.owner != PointerOwner::None && s.owner != who) {
        return false;
    }
    // A finger that lifts or slides while another source was never pressed by it means nothing.
    if (e.touch && s.owner == PointerOwner::None && !e.down) {
        return false;
    }
    s.pointer = e.position;
    if (e.down && !s.pointerHeld) {
        s.pointerHeld = true;
        s.pointerDown = true;
        s.owner = who;
        s.finger = e.finger;
    } else if (!e.down && s.pointerHeld) {
        s.pointerHeld = false;
        s.pointerUp = true;
        s.owner = PointerOwner::None;
    }
    // The interface hears the pointer here and nowhere else, for the mouse, touches and scripts
    // alike: in the frame's order of events, after the frame's clock has moved on, so what it
    // took in this frame is known to whoever asks in this frame.
    UISystem::InjectPointer(e.position, s.pointerHeld);
    return true;
}

// Applies a held/down/up transition; repeats of the same state change nothing.
template <size_t N>
void Press(std::array<bool, N>& held, std::array<bool, N>& down, std::array<bool, N>& up, size_t i,
           bool pressed) {
    // A press and release drained in the same frame leave held false but both down and up true, so
    // a quick tap is still seen.
    if (pressed && !held[i]) {
        held[i] = down[i] = true;
    } else if (!pressed && held[i]) {
        held[i] = false;
        up[i] = true;
    }
}

// Maps an SDL button to ours by its place on the pad. Buttons without a counterpart return false
// with q untouched, and the caller drops the event.
bool ButtonEvent(Uint8 sdlButton, QueuedEvent& q) {
    GamepadButton b{};
    switch (sdlButton) {
        case SDL_CONTROLLER_BUTTON_A:
            b = GamepadButton::South;
            break;
        case SDL_CONTROLLER_BUTTON_B:
            b = GamepadButton::East;
            break;
        case SDL_CONTROLLER_BUTTON_X:
            b = GamepadButton::West;
            break;
        case SDL_CONTROLLER_BUTTON_Y:
            b = GamepadButton::North;
            break;
        case SDL_CONTROLLER_BUTTON_BACK:
            b = GamepadButton::Back;
            break;
        case SDL_CONTROLLER_BUTTON_START:
            b = GamepadButton::Start;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            b = GamepadButton::DPadUp;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            b = GamepadButton::DPadDown;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            b = GamepadButton::DPadLeft;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            b = GamepadButton::DPadRight;
            break;
        default:
            return false;
    }
    q.kind = QueuedEvent::Kind::Button;
    q.code = static_cast<int>(b);
    return true;
}

// ---- SDL ----

std::vector<SDL_GameController*>& Controllers() {
    // Kept in the order of opening. Only the front controller feeds axes and buttons; the others
    // wait to take its place.
    static std::vector<SDL_GameController*> open;
    return open;
}

// Compares instance ids, because device indices shift as controllers come and go while an instance
// id stays with its device.
bool IsOpen(SDL_JoystickID id) {
    const auto& open = Controllers();
    return std::any_of(open.begin(), open.end(), [id](SDL_GameController* c) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id;
    });
}

// Opens the controller at a device index unless it is open already: those plugged in before
// watching began are opened by the start-up scan, and SDL may still announce them afterwards.
bool OpenController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex) ||
        IsOpen(SDL_JoystickGetDeviceInstanceID(deviceIndex))) {
        // False tells callers not to report a connection, so each controller opened here is
        // counted once.
        return false;
    }
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) {
        return false;
    }
    Controllers().push_back(c);
    return true;
}

// SDL's axis reading as ours: sticks in [-1, 1] with y up, triggers in [0, 1].
bool AxisEvent(SDL_GameControllerAxis axis, Sint16 raw, QueuedEvent& q) {
    // The raw range is lopsided: -32768 / 32767 falls just below -1, hence the lower bound. 32767
    // gives exactly 1.
    const float v = std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
    q.kind = QueuedEvent::Kind::Axis;
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            q.code = static_cast<int>(GamepadAxis::LeftX), q.value = v;
            return true;
        case SDL_CONTROLLER_AXIS_LEFTY:
            // SDL counts stick y downwards, so the sign flips to make up positive.
            q.code = static_cast<int>(GamepadAxis::LeftY), q.value = -v;
            return true;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            q.code = static_cast<int>(GamepadAxis::RightX), q.value = v;
            return true;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            q.code = static_cast<int>(GamepadAxis::RightY), q.value = -v;
            return true;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            q.code = static_cast<int>(GamepadAxis::TriggerLeft), q.value = v;
            return true;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            q.code = static_cast<int>(GamepadAxis::TriggerRight), q.value = v;
            return true;
        default:
            return false;
    }
}

// On high-density displays the drawable is larger than the window. With a window 800 wide and a
// drawable of 1600, x = 100 becomes 200. An unknown window id leaves the coordinates unscaled.
Vector2 WindowToPixels(Uint32 windowId, int x, int y) {
    float sx = 1, sy = 1;
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
        int ww = 1, wh = 1, dw = 1, dh = 1;
        SDL_GetWindowSize(w, &ww, &wh);
        SDL_GL_GetDrawableSize(w, &dw, &dh);
        sx = static_cast<float>(dw) / static_cast<float>(std::max(1, ww));
        sy = static_cast<float>(dh) / static_cast<float>(std::max(1, wh));
    }
    return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

int WatchSdl(void*, SDL_Event* e) {
    InputState& s = S();
    QueuedEvent q;
    switch (e->type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e->key.repeat) {
                return 0;
            }
            q.kind = QueuedEvent::Kind::Key;
            q.code = e->key.keysym.scancode;
            q.down = e->type == SDL_KEYDOWN;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive as finger events; their mouse copies would press twice.
            if (e->button.which == SDL_TOUCH_MOUSEID || e->button.button != SDL_BUTTON_LEFT) {
                return 0;
            }
            // A press the game holds still ends in the game.
            if (s.mouseCaptured && s.owner != PointerOwner::Mouse) {
                return 0;
            }
            q.kind = QueuedEvent::Kind::Pointer;
            q.position = WindowToPixels(e->button.windowID, e->button.x, e->button.y);
            q.down = e->type == SDL_MOUSEBUTTONDOWN;
            break;
        case SDL_MOUSEMOTION:
            if (e->motion.which == SDL_TOUCH_MOUSEID ||
                (s.mouseCaptured && s.owner != PointerOwner::Mouse)) {
                return 0;
            }
            q.kind = QueuedEvent::Kind::Pointer;
            q.position = WindowToPixels(e->motion.windowID, e->motion.x, e->motion.y);
            q.down = (e->motion.state & SDL_BUTTON_LMASK) != 0;
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            q.kind = QueuedEvent::Kind::Pointer;
            q.touch = true;
            q.finger = static_cast<int64_t>(e->tfinger.fingerId);
            q.position = {e->tfinger.x * static_cast<float>(Screen::width()),
                          e->tfinger.y * static_cast<float>(Screen::height())};
            q.down = e->type != SDL_FINGERUP;
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (!OpenController(e->cdevice.which)) {
                return 0;
            }
            q.kind = QueuedEvent::Kind::ControllerAdded;
            break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto& open = Controllers();
            auto it = std::find_if(open.begin(), open.end(), [e](SDL_GameController* c) {
                return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == e->cdevice.which;
            });
            if (it == open.end()) {
                return 0;
            }
            const bool wasFirst = it == open.begin();
            SDL_GameControllerClose(*it);
            open.erase(it);
            q.kind = QueuedEvent::Kind::ControllerRemoved;
            s.queue.push_back(q);
            // The next controller takes over the sticks as they stand (or they fall back to 0).
            if (wasFirst) {
                for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
                    const auto axis = static_cast<SDL_GameControllerAxis>(a);
                    const Sint16 raw =
                        open.empty() ? 0 : SDL_GameControllerGetAxis(open.front(), axis);
                    QueuedEvent moved;
                    if (AxisEvent(axis, raw, moved)) {
                        s.queue.push_back(moved);
                    }
                }
            }
            return 0;
        }
        case SDL_CONTROLLERAXISMOTION: {
            if (Controllers().empty() || SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(
                                             Controllers().front())) != e->caxis.which) {
                return 0;
            }
            if (!AxisEvent(static_cast<SDL_GameControllerAxis>(e->caxis.axis), e->caxis.value, q)) {
                return 0;
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            if (Controllers().empty() || SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(
                                             Controllers().front())) != e->cbutton.which) {
                return 0;
            }
            if (!ButtonEvent(e->cbutton.button, q)) {
                return 0;
            }
            q.down = e->type == SDL_CONTROLLERBUTTONDOWN;
            break;
        }
        default:
            return 0;
    }
    s.queue.push_back(q);
    return 0;
}

}  // namespace

// ---- queries --------------------------------------------------------------------------------

int Input::ScancodeFromName(std::string_view name) {
    // SDL searches its whole name table for each lookup, and behaviours ask for the same few
    // keys every frame; a name is looked up once.
    static std::vector<std::pair<std::string, int>> known;
    for (const auto& [n, code] : known) {
        if (n == name) {
            return code;
        }
    }
    // SDL needs a terminated string, which a string_view does not promise.
    const std::string n(name);
    const SDL_Scancode code = SDL_GetScancodeFromName(n.c_str());
    const int result = code == SDL_SCANCODE_UNKNOWN ? -1 : static_cast<int>(code);
    // Unknown names are remembered as -1 as well, so they cost one search too. Past 64 entries new
    // names still resolve but are searched each time, which bounds the list and the scan over it.
    if (known.size() < 64) {
        known.emplace_back(n, result);
    }
    return result;
}

bool Input::GetKey(std::string_view name) {
    const int c = ScancodeFromName(name);
    // The sign check comes first, since -1 for an unknown name would turn into a huge index.
    return c >= 0 && S().held[static_cast<size_t>(c)];
}
bool Input::GetKeyDown(std::string_view name) {
    const int c = ScancodeFromName(name);
    return c >= 0 && S().down[static_cast<size_t>(c)];
}
bool Input::GetKeyUp(std::string_view name) {
    const int c = ScancodeFromName(name);
    return c >= 0 && S().up[static_cast<size_t>(c)];
}

// Returns the eased value that BeginFrame computed; GetAxisRaw reads the held keys directly and
// jumps between -1, 0 and 1. Other names give 0.
float Input::GetAxis(std::string_view name) {
    if (name == "Horizontal") {
        return S().horizontal;
    }
    if (name == "Vertical") {
        return S().vertical;
    }
    return 0;
}
float Input::GetAxisRaw(std::string_view name) {
    return RawAxis(name);
}

bool Input::GetMouseButton(int button) {
    // Just the primary button exists here, and a touch press counts as it. Other indices read as
    // not pressed.
    return button == 0 && S().pointerHeld;
}
bool Input::GetMouseButtonDown(int button) {
    return button == 0 && S().pointerDown;
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && S().pointerUp;
}
Vector2 Input::mousePosition() {
    return S().pointer;
}

int Input::controllerCount() {
    return S().controllers;
}
float Input::GetGamepadAxis(GamepadAxis axis) {
    // Axis values can be injected with no controller counted; they are stored but read as 0 until
    // one connects.
    return S().controllers > 0 ? S().axes[static_cast<size_t>(axis)] : 0.0f;
}

bool Input::GetGamepadButton(GamepadButton button) {
    return S().buttonHeld[static_cast<size_t>(button)];
}
bool Input::GetGamepadButtonDown(GamepadButton button) {
    return S().buttonDown[static_cast<size_t>(button)];
}
bool Input::GetGamepadButtonUp(GamepadButton button) {
    return S().buttonUp[static_cast<size_t>(button)];
}

// Consumes the press for whoever asks later in the frame. GetKey and GetKeyUp are unaffected, so
// the key still reads as held.
void Input::UseKeyDown(std::string_view name) {
    if (const int c = ScancodeFromName(name); c >= 0) {
        S().down[static_cast<size_t>(c)] = false;
    }
}
void Input::UseGamepadButtonDown(GamepadButton button) {
    S().buttonDown[static_cast<size_t>(button)] = false;
}

// ---- injection ------------------------------------------------------------------------------

bool Input::InjectKey(std::string_view name, bool down) {
    // An unknown name queues nothing and returns false. A known one takes effect at the next
    // BeginFrame, like a real key.
    const int c = ScancodeFromName(name);
    if (c < 0) {
        return false;
    }
    QueuedEvent q;
    q.kind = QueuedEvent::Kind::Key;
    q.code = c;
    q.down = down;
    S().queue.push_back(q);
    return true;
}

void Input::InjectPointer(const Vector2& pixelsTopLeft, bool down, bool touch, int finger) {
    QueuedEvent q;
    q.kind = QueuedEvent::Kind::Pointer;
    q.position = pixelsTopLeft;
    q.down = down;
    q.touch = touch;
    q.finger = finger;
    S().queue.push_back(q);
}

// Changes only the count and tells the observer; no SDL device is opened or closed.
void Input::InjectControllerConnected(bool connected) {
    QueuedEvent q;
    q.kind = connected ? QueuedEvent::Kind::ControllerAdded : QueuedEvent::Kind::ControllerRemoved;
    S().queue.push_back(q);
}

void Input::InjectGamepadAxis(GamepadAxis axis, float value) {
    QueuedEvent q;
    q.kind = QueuedEvent::Kind::Axis;
    q.code = static_cast<int>(axis);
    q.value = value;
    S().queue.push_back(q);
}

void Input::InjectGamepadButton(GamepadButton button, bool down) {
    QueuedEvent q;
    q.kind = QueuedEvent::Kind::Button;
    q.code = static_cast<int>(button);
    q.down = down;
    S().queue.push_back(q);
}

// ---- the frame ------------------------------------------------------------------------------

void Input::BeginFrame() {
    InputState& s = S();
    // The one-frame flags are cleared before the queue is drained, or presses from the last frame
    // would be seen again.
    s.down.fill(false);
    s.up.fill(false);
    s.pointerDown = s.pointerUp = false;
    s.buttonDown.fill(false);
    s.buttonUp.fill(false);
    // Handlers reached through the UI may queue more; those wait for the next frame.
    std::vector<QueuedEvent> events;
    events.swap(s.queue);
    for (const QueuedEvent& e : events) {
        switch (e.kind) {
            case QueuedEvent::Kind::Key:
                Press(s.held, s.down, s.up, static_cast<size_t>(e.code), e.down);
                break;
            case QueuedEvent::Kind::Button:
                Press(s.buttonHeld, s.buttonDown, s.buttonUp, static_cast<size_t>(e.code), e.down);
                break;
            case QueuedEvent::Kind::Pointer:
                if (!ApplyPointer(s, e)) {
                    // Skips Observe as well, so the observer never hears of pointer events that
                    // were refused.
                    continue;
                }
                break;
            case QueuedEvent::Kind::ControllerAdded:
                ++s.controllers;
                break;
            case QueuedEvent::Kind::ControllerRemoved:
                // A removal may be injected without a matching connection, so the count stops at
                // 0.
                s.controllers = std::max(0, s.controllers - 1);
                // With no controller left, nothing would send the releases. Clearing here keeps a
                // button from staying held; buttonUp is not raised for it.
                if (s.controllers == 0) {
                    s.axes.fill(0);
                    s.buttonHeld.fill(false);
                }
                break;
            case QueuedEvent::Kind::Axis:
                // Injected values may lie outside the range that AxisEvent produces.
                s.axes[static_cast<size_t>(e.code)] = std::clamp(e.value, -1.0f, 1.0f);
                break;
        }
        Observe(e);
    }
    // If a handler queued something, the queue already holds next frame's events and must be left
    // alone.
    if (s.queue.empty()) {
        events.clear();
        s.queue.swap(events);  // keeps the capacity
    }
    const float dt = Time::unscaledDeltaTime();
    // Eased after the drain, so keys pressed this frame already count. At 3 units a second, going
    // from 0 to 1 takes a third of a second.
    s.horizontal = Ease(s.horizontal, RawAxis("Horizontal"), dt);
    s.vertical = Ease(s.vertical, RawAxis("Vertical"), dt);
}

void Input::SetMouseCaptured(bool captured) {
    S().mouseCaptured = captured;
}

// Replaces the previous observer; an empty function turns observing off.
void Input::SetObserver(std::function<void(const InputEvent&)> observer) {
    Observer() = std::move(observer);
}

void Input::Reset() {
    InputState& s = S();
    // Drops held keys and queued events together, but leaves the observer in place.
    s = InputState{};
}

InputSystem::InputSystem(bool observeSdl) : wantSdl_(observeSdl) {}

InputSystem::~InputSystem() {
    // Undoes only what OnFrameStart managed to start. The watch goes first so that no event
    // reaches it during the teardown, and the controllers are closed before their subsystem quits.
    if (observing_) {
        SDL_DelEventWatch(&WatchSdl, nullptr);
        for (SDL_GameController* c : Controllers()) {
            SDL_GameControllerClose(c);
        }
        Controllers().clear();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

void InputSystem::OnFrameStart() {
    // The window (and SDL with it) may come up after this system; watching starts once it has.
    if (wantSdl_ && !observing_ && SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        // Cleared before the attempt, so a failed start is not retried every frame.
        wantSdl_ = false;
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
            // Added before the scan, so a controller plugged in meanwhile is not missed. If both
            // find the same one, OpenController accepts it once.
            SDL_AddEventWatch(&WatchSdl, nullptr);
            observing_ = true;
            // SDL announced the controllers already plugged in while it started, before the
            // watch was there to hear it.
            for (int i = 0; i < SDL_NumJoysticks(); ++i) {
                if (OpenController(i)) {
                    Input::InjectControllerConnected(true);
                }
            }
        }
    }
    // Runs after the scan, so controllers found there are already counted in this frame.
    Input::BeginFrame();
    // Menus take their keys before any behaviour reads them.
    UINavigation::Update();
}

}  // namespace vm
