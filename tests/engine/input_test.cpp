/*
 * Checks how key, pointer and gamepad input turns into per-frame state, eased axes and interface
 * events. The tests feed input through the Inject functions or, in the SDL fixture, through SDL's
 * own event queue and virtual joysticks, then run a scene frame and read the result from Input,
 * the stick or the listeners. Down and up edges last a single frame, so the number of frames
 * between an injection and its check is part of what is tested. Input, UISystem and Screen are
 * static state shared by all tests, which is why the fixtures reset the first two on both sides of
 * a test and set the screen size before it.
 */
#include "platform/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rendering.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace vm {

namespace {

// A fixed step keeps the easing checks exact: at 60 frames a second, one frame moves an eased axis
// by 3 / 60 = 0.05.
constexpr float kFrame = 1.0f / 60.0f;

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pixel positions in the derived stick tests are worked out for this size, so changing
        // it means recomputing them.
        Screen::SetSize(540, 960);
        UISystem::Reset();
        Input::Reset();
        scene.AddSystem(&input);
    }
    void TearDown() override {
        scene.RemoveSystem(&input);
        Input::Reset();
        UISystem::Reset();
    }
    // Injected input shows up in the queries after the next frame, so tests call this between
    // injecting and checking. With n above 1 the extra frames let edges expire and axes ease.
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            scene.RunFrame(kFrame);
        }
    }

    // The scene is handed a plain pointer to the input member below. Members are destroyed in
    // reverse order, so input goes first, and TearDown has to take it out of the scene before
    // that.
    Scene scene;
    InputSystem input;
};

TEST_F(InputTest, KeysDriveTheAxesAndHoldTheirDownAndUpForOneFrame) {
    struct Case {
        std::vector<const char*> keys;
        float horizontal, vertical;
    };
    // Arrow keys and letters feed the same axes, up and right are positive, and opposite keys
    // cancel: Left with D gives 0. The first key of each case is also the one whose down and up
    // edges are checked.
    const std::vector<Case> cases = {
        {{"Right"}, 1, 0}, {{"A"}, -1, 0},        {{"W"}, 0, 1},
        {{"Down"}, 0, -1}, {{"Left", "D"}, 0, 0}, {{"D", "Up"}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys[0]);
        for (const char* k : c.keys) {
            EXPECT_TRUE(Input::InjectKey(k, true));
        }
        Frames();
        EXPECT_EQ(Input::GetAxisRaw("Horizontal"), c.horizontal);
        EXPECT_EQ(Input::GetAxisRaw("Vertical"), c.vertical);
        EXPECT_TRUE(Input::GetKeyDown(c.keys[0]));
        // A second frame without new input ends the down edge while the key itself stays held.
        Frames();
        EXPECT_FALSE(Input::GetKeyDown(c.keys[0]));
        EXPECT_TRUE(Input::GetKey(c.keys[0]));
        for (const char* k : c.keys) {
            Input::InjectKey(k, false);
        }
        Frames();
        EXPECT_TRUE(Input::GetKeyUp(c.keys[0]));
        EXPECT_FALSE(Input::GetKey(c.keys[0]));
        // Easing back from 1 to 0 takes 20 frames at 0.05 each, so 30 are enough to bring the axis
        // to exact rest before the next case starts.
        Frames(30);
        EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
    }

    // The eased axis takes a third of a second to reach full tilt.
    Input::InjectKey("Right", true);
    Frames();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 3 * kFrame, 1e-5f);
    // With the frame above this makes 21 steps, or 1.05 if nothing stopped it. The exact 1 shows
    // that the axis is capped.
    Frames(20);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 1);

    // A tap inside one frame is both down and up; unknown names are refused.
    Input::InjectKey("Q", true);
    Input::InjectKey("Q", false);
    Frames();
    EXPECT_TRUE(Input::GetKeyDown("Q"));
    EXPECT_TRUE(Input::GetKeyUp("Q"));
    EXPECT_FALSE(Input::GetKey("Q"));
    EXPECT_FALSE(Input::InjectKey("NoSuchKey", true));
    EXPECT_FALSE(Input::GetKey("NoSuchKey"));
}

TEST_F(InputTest, ATouchAndItsMouseCopyAreOnePointer) {
    const Vector2 p(100, 200);
    Input::InjectPointer(p, true, true);
    Input::InjectPointer(p, true, false);  // the mouse copy of the same touch
    Frames();
    EXPECT_TRUE(Input::GetMouseButtonDown());
    EXPECT_EQ(Input::mousePosition(), p);
    // The position differs from the touch on purpose: if this release were taken, both the button
    // state and mousePosition would show it.
    Input::InjectPointer({300, 300}, false, false);  // the copy lets go first: ignored
    Frames();
    EXPECT_TRUE(Input::GetMouseButton());
    EXPECT_FALSE(Input::GetMouseButtonDown());
    EXPECT_EQ(Input::mousePosition(), p);
    // The release carries its own position, and mousePosition follows it in the same frame as the
    // up edge.
    Input::InjectPointer({110, 210}, false, true);
    Frames();
    EXPECT_TRUE(Input::GetMouseButtonUp());
    EXPECT_FALSE(Input::GetMouseButton());
    EXPECT_EQ(Input::mousePosition(), Vector2(110, 210));
    // Now the mouse is free to press.
    Input::InjectPointer({5, 5}, true);
    Frames();
    EXPECT_TRUE(Input::GetMouseButtonDown());
}

TEST_F(InputTest, OnlyTheFirstFingerDownIsThePointer) {
    Input::InjectPointer({100, 100}, true, true, 1);
    Input::InjectPointer({400, 800}, true, true, 2);  // a second thumb
    Frames();
    EXPECT_TRUE(Input::GetMouseButtonDown());
    EXPECT_EQ(Input::mousePosition(), Vector2(100, 100));
    // The second finger moves before it lifts, so the checks below cover both its motion and its
    // release leaving the pointer alone.
    Input::InjectPointer({420, 780}, true, true, 2);
    Input::InjectPointer({420, 780}, false, true, 2);  // the second lifts
    Frames();
    EXPECT_TRUE(Input::GetMouseButton());
    EXPECT_FALSE(Input::GetMouseButtonUp());
    EXPECT_EQ(Input::mousePosition(), Vector2(100, 100));
    Input::InjectPointer({120, 90}, true, true, 1);
    Frames();
    EXPECT_EQ(Input::mousePosition(), Vector2(120, 90));
    Input::InjectPointer({120, 90}, false, true, 1);
    Frames();
    EXPECT_TRUE(Input::GetMouseButtonUp());
    // A finger lifting that never pressed (it was down before the game looked) means nothing.
    Input::InjectPointer({300, 300}, false, true, 3);
    Frames();
    EXPECT_FALSE(Input::GetMouseButtonUp());
    EXPECT_EQ(Input::mousePosition(), Vector2(120, 90));
}

class StickTest : public InputTest {
  protected:
    void SetUp() override {
        // The base set-up comes first because it resets the shared state and adds the input system
        // that the frame at the end of this method relies on.
        InputTest::SetUp();
        GameObject& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectTransform>();
        // 400 canvas units square in the middle: 200 pixels on a 540x960 screen, centred at
        // (270, 480) from the top left.
        GameObject& area = scene.CreateObject("MoveStick", &canvas.transform());
        area.AddComponent<RectTransform>()->sizeDelta = {400, 400};
        area.AddComponent<Image>();
        stick = area.AddComponent<Joystick>();
        stick->role = StickRole::Move;
        stick->gamepadStick = 1;
        GameObject& knob = scene.CreateObject("Handle", &area.transform());
        stick->handle = knob.AddComponent<RectTransform>();
        // Both listeners write to one list, so the tests can check the order of presses and
        // releases as well as their number.
        stick->onPointerDown.AddListener(this, [this] { events.push_back("down"); });
        stick->onPointerUp.AddListener(this, [this] { events.push_back("up"); });
        Frames();
    }

    // Points at the component created in SetUp, which belongs to the scene's object.
    Joystick* stick = nullptr;
    std::vector<std::string> events;
};

TEST_F(StickTest, MouseOrTouchDragTiltsTheStickWithinTheUnitCircleAndReleaseResetsIt) {
    // The second pass reuses the same stick, so it also needs the first pass to have left nothing
    // held.
    for (const bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        events.clear();
        // 50 px right of the centre, half the radius.
        Input::InjectPointer({320, 480}, true, touch);
        Frames();
        EXPECT_NEAR(stick->Horizontal(), 0.5f, 1e-4f);
        EXPECT_NEAR(stick->Vertical(), 0, 1e-4f);
        EXPECT_EQ(events, std::vector<std::string>{"down"});
        // The rim is 100 pixels from the centre and screen y grows downwards, so 480 - 380 = 100
        // gives a Vertical of +1.
        Input::InjectPointer({270, 380}, true, touch);  // straight up, at the rim
        Frames();
        EXPECT_NEAR(stick->Vertical(), 1, 1e-4f);
        // The offset from the centre is 270 left and 480 up, about 551 pixels long. Scaled back to
        // length 1 it is roughly (-0.49, 0.87), so the direction survives the clamp.
        Input::InjectPointer({0, 0}, true, touch);  // far up and left: clamped to the circle
        Frames();
        EXPECT_NEAR(glm::length(stick->value()), 1, 1e-4f);
        EXPECT_LT(stick->Horizontal(), 0);
        EXPECT_GT(stick->Vertical(), 0);
        EXPECT_NE(stick->handle->anchoredPosition, Vector2(0, 0));
        Input::InjectPointer({0, 0}, false, touch);
        Frames();
        EXPECT_EQ(stick->value(), Vector2(0, 0));
        EXPECT_EQ(stick->handle->anchoredPosition, Vector2(0, 0));
        // The drags in between add no events: a whole gesture is one down and one up.
        EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
    }
}

// Move and punch together: a second finger taps a button while the first holds the stick, and
// a finger keeps its own press when the first lifts before it.
TEST_F(StickTest, ASecondFingerTapsAButtonWhileTheFirstHoldsTheStick) {
    GameObject& punch = scene.CreateObject("Punch", &scene.Find("/Canvas")->transform());
    auto* rect = punch.AddComponent<RectTransform>();
    rect->sizeDelta = {200, 200};
    // Canvas units are half a pixel here and y points up, so 700 units put the button 350 pixels
    // above the centre: 480 - 350 = 130.
    rect->anchoredPosition = {0, 700};  // 100 pixels square, centred at (270, 130)
    punch.AddComponent<Image>();
    // The listener below refers to this local, so clicks may be delivered only while the test body
    // runs.
    int clicks = 0;
    punch.AddComponent<Button>()->onClick.AddListener(this, [&clicks] { ++clicks; });
    Frames();

    Input::InjectPointer({320, 480}, true, true, 1);
    Frames();
    Input::InjectPointer({270, 130}, true, true, 2);
    Frames();
    // The finger lifts 2 pixels away from its press but still inside the button's square, so it
    // counts as a click.
    Input::InjectPointer({272, 128}, false, true, 2);
    Frames();
    EXPECT_EQ(clicks, 1);
    EXPECT_NEAR(stick->Horizontal(), 0.5f, 1e-4f);
    Input::InjectPointer({270, 380}, true, true, 1);
    Frames();
    EXPECT_NEAR(stick->Vertical(), 1, 1e-4f);

    // Finger 3 goes down on the button while finger 1 still holds the stick. Finger 1 then lifts
    // first, which must reset the stick without ending the press on the button.
    Input::InjectPointer({270, 130}, true, true, 3);
    Frames();
    Input::InjectPointer({270, 380}, false, true, 1);
    Frames();
    EXPECT_EQ(stick->value(), Vector2(0, 0));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
    Input::InjectPointer({270, 130}, false, true, 3);
    Frames();
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(Input::GetMouseButton());
}

TEST_F(StickTest, AGamepadStickAndScriptsDriveItToo) {
    Input::InjectControllerConnected(true);
    Input::InjectGamepadAxis(GamepadAxis::LeftX, 0.1f);  // inside the dead zone
    Frames();
    EXPECT_FALSE(stick->isHeld());
    // Past the dead zone the values reach the stick unscaled: 0.7 stays 0.7, and the smaller -0.2
    // on the other axis is kept too.
    Input::InjectGamepadAxis(GamepadAxis::LeftX, 0.7f);
    Input::InjectGamepadAxis(GamepadAxis::LeftY, -0.2f);
    Frames();
    EXPECT_NEAR(stick->Horizontal(), 0.7f, 1e-5f);
    EXPECT_NEAR(stick->Vertical(), -0.2f, 1e-5f);
    Input::InjectGamepadAxis(GamepadAxis::LeftX, 0);
    Input::InjectGamepadAxis(GamepadAxis::LeftY, 0);
    Frames();
    EXPECT_EQ(stick->value(), Vector2(0, 0));
    // Leaving the dead zone and returning to rest raise the same down and up events as a finger
    // would.
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));

    // Unplugged: the axes read 0.
    Input::InjectGamepadAxis(GamepadAxis::LeftX, 0.9f);
    // The push and the unplugging fall in one frame, so the stick never becomes held. The event
    // list at the end of the test confirms that no extra down was raised.
    Input::InjectControllerConnected(false);
    Frames();
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftX), 0);
    EXPECT_FALSE(stick->isHeld());

    // What the scenario command does: found by its role, held past the rim, released.
    Joystick* found = Joystick::FindByRole(StickRole::Move);
    ASSERT_EQ(found, stick);
    EXPECT_EQ(Joystick::FindByRole(StickRole::Shoot), nullptr);
    // Hold acts at once, without a frame, and shortens a vector longer than 1: (3, 0) becomes (1,
    // 0).
    found->Hold({3, 0});
    EXPECT_EQ(stick->value(), Vector2(1, 0));
    // A second Hold moves the stick that is already held, so it raises no new down event. A vector
    // inside the circle is kept as given.
    found->Hold({-0.5f, 0.25f});
    EXPECT_EQ(stick->value(), Vector2(-0.5f, 0.25f));
    found->Release();
    EXPECT_EQ(stick->value(), Vector2(0, 0));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "down", "up"}));
}

// Real SDL events, as a window receives them: SDL's dummy video driver stands in for the screen
// and its virtual joysticks for gamepads.
class SdlInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL picks its video driver during initialization, so the hint has to be set before it.
        // The override priority makes it win over an environment variable.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        Screen::SetSize(540, 960);
        UISystem::Reset();
        Input::Reset();
    }
    void TearDown() override {
        // Detaching a device shifts the indices after it, so the loop runs from the last one down
        // to avoid skipping any.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
            if (SDL_JoystickIsVirtual(i)) {
                SDL_JoystickDetachVirtual(i);
            }
        }
        if (input) {
            // The scene holds only a plain pointer, so the system must leave it before being
            // destroyed.
            scene.RemoveSystem(input.get());
            input.reset();
        }
        // Flushing after the detaches also drops events they queued, which would otherwise reach
        // the next test.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        Input::Reset();
        UISystem::Reset();
    }
    // Kept apart from SetUp so that a test can build its interface or plug in a controller first.
    // The frame it runs lets the system find devices that are already attached.
    void Watch() {
        input = std::make_unique<InputSystem>(true);
        scene.AddSystem(input.get());
        Frame();
    }
    void Frame() {
        // Values set on a virtual joystick take effect only when SDL updates its joysticks, which
        // pumping does. It therefore has to come before the scene frame that reads them.
        SDL_PumpEvents();
        scene.RunFrame(kFrame);
    }
    static void Push(SDL_Event e) { SDL_PushEvent(&e); }
    // SDL gives finger positions as fractions of the window, not pixels: (0.25, 0.5) on a 540x960
    // screen is (135, 480).
    static SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    // The which field tells a real mouse from SDL's copy of a touch, which carries
    // SDL_TOUCH_MOUSEID. Positions are in pixels here, unlike those of fingers.
    static SDL_Event Button(Uint32 type, Uint32 which, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    // SDL finds a joystick by instance ID only once it has been opened, so a frame of the watching
    // system must run between attaching a device and calling this.
    static SDL_Joystick* Pad(int deviceIndex) {
        return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(deviceIndex));
    }

    Scene scene;
    std::unique_ptr<InputSystem> input;
};

TEST_F(SdlInputTest, ATouchPressesOnceThoughSdlAlsoSendsItsMouseCopy) {
    Watch();
    Push(Finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f));
    Push(Button(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 135, 480));
    Push(Finger(SDL_FINGERDOWN, 8, 0.9f, 0.1f));  // a second finger
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown());
    EXPECT_EQ(Input::mousePosition(), Vector2(135, 480));
    // The copy's release and the second finger's come while finger 7 is still down, and neither
    // may end the press.
    Push(Button(SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID, 135, 480));
    Push(Finger(SDL_FINGERUP, 8, 0.9f, 0.1f));
    Frame();
    EXPECT_TRUE(Input::GetMouseButton());
    EXPECT_FALSE(Input::GetMouseButtonUp());
    Push(Finger(SDL_FINGERUP, 7, 0.25f, 0.5f));
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonUp());
    EXPECT_FALSE(Input::GetMouseButton());
    // The real mouse presses too, once.
    Push(Button(SDL_MOUSEBUTTONDOWN, 0, 10, 20));
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown());
    EXPECT_EQ(Input::mousePosition(), Vector2(10, 20));
}

// The window's mouse and a finger reach the interface through the input system, at the frame
// start: a click that comes down and up within one frame presses the button under it, and the
// press stays the interface's for that frame although the button closed itself.
TEST_F(SdlInputTest, AQuickClickOrTapPressesTheButtonAndStaysTheInterfaces) {
    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<RectTransform>();
    GameObject& close = scene.CreateObject("Close", &canvas.transform());
    auto* rect = close.AddComponent<RectTransform>();
    // Anchored to the middle of the canvas, the button is centred at pixel (270, 480), which is
    // also the finger position (0.5, 0.5).
    rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
    rect->sizeDelta = {400, 200};
    close.AddComponent<Image>();
    int clicks = 0;
    // The vm:: prefix is needed because the fixture's own Button function hides the component's
    // name here. The listener switches off its own object while the click is still being
    // delivered.
    close.AddComponent<vm::Button>()->onClick.AddListener(this, [&] {
        ++clicks;
        close.SetActive(false);
    });
    Watch();
    for (const bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        // The previous pass ended with the button closed by its own listener.
        close.SetActive(true);
        if (touch) {
            Push(Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f));
            Push(Button(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 270, 480));
            Push(Finger(SDL_FINGERUP, 3, 0.5f, 0.5f));
            Push(Button(SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID, 270, 480));
        } else {
            Push(Button(SDL_MOUSEBUTTONDOWN, 0, 270, 480));
            Push(Button(SDL_MOUSEBUTTONUP, 0, 270, 480));
        }
        Frame();
        // The touch pass sends four events for one tap, yet the count may rise only by one, from 1
        // to 2.
        EXPECT_EQ(clicks, touch ? 2 : 1);
        EXPECT_FALSE(close.activeSelf());
        EXPECT_TRUE(Input::GetMouseButtonDown());
        EXPECT_TRUE(UISystem::IsPointerOverUI()) << "the click was the button's";
        Frame();
        EXPECT_FALSE(UISystem::IsPointerOverUI());
    }
}

TEST_F(SdlInputTest, ControllersArePluggedInAndOutWhileTheFirstOneSteers) {
    // Plugged in before the game started watching.
    const int first = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_GE(first, 0) << SDL_GetError();
    Watch();
    EXPECT_EQ(Input::controllerCount(), 1);
    // 16384 of 32767 is just over 0.5. SDL counts downwards as positive on the y axis, so the
    // -32768 below must come out as +1.
    SDL_JoystickSetVirtualAxis(Pad(first), SDL_CONTROLLER_AXIS_LEFTX, 16384);
    SDL_JoystickSetVirtualAxis(Pad(first), SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
    Frame();
    EXPECT_NEAR(Input::GetGamepadAxis(GamepadAxis::LeftX), 0.5f, 1e-3f);
    EXPECT_NEAR(Input::GetGamepadAxis(GamepadAxis::LeftY), 1, 1e-3f);

    // A second one joins; only the first steers until it is unplugged.
    const int second = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_GE(second, 0) << SDL_GetError();
    Frame();
    EXPECT_EQ(Input::controllerCount(), 2);
    // The second pad is open and can be pushed, but its value must not show until it takes over.
    SDL_JoystickSetVirtualAxis(Pad(second), SDL_CONTROLLER_AXIS_LEFTX, -32767);
    Frame();
    EXPECT_NEAR(Input::GetGamepadAxis(GamepadAxis::LeftX), 0.5f, 1e-3f);
    // The second pad now steers with the -1 it was already holding, and its resting y axis
    // replaces the first one's 1.
    SDL_JoystickDetachVirtual(first);
    Frame();
    EXPECT_EQ(Input::controllerCount(), 1);
    EXPECT_NEAR(Input::GetGamepadAxis(GamepadAxis::LeftX), -1, 1e-3f);
    EXPECT_NEAR(Input::GetGamepadAxis(GamepadAxis::LeftY), 0, 1e-3f);
    // The remaining pad moved down to index 0 when the first was detached, so the value in second
    // no longer applies.
    SDL_JoystickDetachVirtual(0);
    Frame();
    EXPECT_EQ(Input::controllerCount(), 0);
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftX), 0);
}

TEST_F(SdlInputTest, TheFirstControllersButtonsHoldTheirDownAndUpForOneFrame) {
    const int pad = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_GE(pad, 0) << SDL_GetError();
    Watch();
    SDL_JoystickSetVirtualButton(Pad(pad), SDL_CONTROLLER_BUTTON_A, 1);
    Frame();
    EXPECT_TRUE(Input::GetGamepadButtonDown(GamepadButton::South));
    EXPECT_TRUE(Input::GetGamepadButton(GamepadButton::South));
    EXPECT_FALSE(Input::GetGamepadButton(GamepadButton::Start));
    Frame();
    EXPECT_FALSE(Input::GetGamepadButtonDown(GamepadButton::South));
    EXPECT_TRUE(Input::GetGamepadButton(GamepadButton::South));
    // One button is released and another pressed before the same frame, so both edges must appear
    // together.
    SDL_JoystickSetVirtualButton(Pad(pad), SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickSetVirtualButton(Pad(pad), SDL_CONTROLLER_BUTTON_START, 1);
    Frame();
    EXPECT_TRUE(Input::GetGamepadButtonUp(GamepadButton::South));
    EXPECT_TRUE(Input::GetGamepadButtonDown(GamepadButton::Start));
    // Unplugged while held: nothing stays pressed.
    SDL_JoystickDetachVirtual(pad);
    Frame();
    EXPECT_FALSE(Input::GetGamepadButton(GamepadButton::Start));
}

}  // namespace

}  // namespace vm
