#include "platform/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rendering.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace vm {

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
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
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            scene.RunFrame(kFrame);
        }
    }

    Scene scene;
    InputSystem input;
};

TEST_F(InputTest, KeysDriveTheAxesAndHoldTheirDownAndUpForOneFrame) {
    struct Case {
        std::vector<const char*> keys;
        float horizontal, vertical;
    };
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
        Frames();
        EXPECT_FALSE(Input::GetKeyDown(c.keys[0]));
        EXPECT_TRUE(Input::GetKey(c.keys[0]));
        for (const char* k : c.keys) {
            Input::InjectKey(k, false);
        }
        Frames();
        EXPECT_TRUE(Input::GetKeyUp(c.keys[0]));
        EXPECT_FALSE(Input::GetKey(c.keys[0]));
        Frames(30);
        EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
    }

    // The eased axis takes a third of a second to reach full tilt.
    Input::InjectKey("Right", true);
    Frames();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 3 * kFrame, 1e-5f);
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
    Input::InjectPointer({300, 300}, false, false);  // the copy lets go first: ignored
    Frames();
    EXPECT_TRUE(Input::GetMouseButton());
    EXPECT_FALSE(Input::GetMouseButtonDown());
    EXPECT_EQ(Input::mousePosition(), p);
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

class StickTest : public InputTest {
  protected:
    void SetUp() override {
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
        stick->onPointerDown.AddListener(this, [this] { events.push_back("down"); });
        stick->onPointerUp.AddListener(this, [this] { events.push_back("up"); });
        Frames();
    }

    Joystick* stick = nullptr;
    std::vector<std::string> events;
};

TEST_F(StickTest, PointerDragTiltsTheStickWithinTheUnitCircleAndReleaseResetsIt) {
    Input::InjectPointer({320, 480}, true);  // 50 px right of the centre, half the radius
    Frames();
    EXPECT_NEAR(stick->Horizontal(), 0.5f, 1e-4f);
    EXPECT_NEAR(stick->Vertical(), 0, 1e-4f);
    EXPECT_EQ(events, std::vector<std::string>{"down"});
    Input::InjectPointer({270, 380}, true);  // straight up, at the rim
    Frames();
    EXPECT_NEAR(stick->Vertical(), 1, 1e-4f);
    Input::InjectPointer({0, 0}, true);  // far up and left: clamped to the circle
    Frames();
    EXPECT_NEAR(glm::length(stick->value()), 1, 1e-4f);
    EXPECT_LT(stick->Horizontal(), 0);
    EXPECT_GT(stick->Vertical(), 0);
    EXPECT_NE(stick->handle->anchoredPosition, Vector2(0, 0));
    Input::InjectPointer({0, 0}, false);
    Frames();
    EXPECT_EQ(stick->value(), Vector2(0, 0));
    EXPECT_EQ(stick->handle->anchoredPosition, Vector2(0, 0));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
}

TEST_F(StickTest, AGamepadStickAndScriptsDriveItToo) {
    Input::InjectControllerConnected(true);
    Input::InjectGamepadAxis(GamepadAxis::LeftX, 0.1f);  // inside the dead zone
    Frames();
    EXPECT_FALSE(stick->isHeld());
    Input::InjectGamepadAxis(GamepadAxis::LeftX, 0.7f);
    Input::InjectGamepadAxis(GamepadAxis::LeftY, -0.2f);
    Frames();
    EXPECT_NEAR(stick->Horizontal(), 0.7f, 1e-5f);
    EXPECT_NEAR(stick->Vertical(), -0.2f, 1e-5f);
    Input::InjectGamepadAxis(GamepadAxis::LeftX, 0);
    Input::InjectGamepadAxis(GamepadAxis::LeftY, 0);
    Frames();
    EXPECT_EQ(stick->value(), Vector2(0, 0));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));

    // Unplugged: the axes read 0.
    Input::InjectGamepadAxis(GamepadAxis::LeftX, 0.9f);
    Input::InjectControllerConnected(false);
    Frames();
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftX), 0);
    EXPECT_FALSE(stick->isHeld());

    // What the scenario command does: found by its role, held past the rim, released.
    Joystick* found = Joystick::FindByRole(StickRole::Move);
    ASSERT_EQ(found, stick);
    EXPECT_EQ(Joystick::FindByRole(StickRole::Shoot), nullptr);
    found->Hold({3, 0});
    EXPECT_EQ(stick->value(), Vector2(1, 0));
    found->Hold({-0.5f, 0.25f});
    EXPECT_EQ(stick->value(), Vector2(-0.5f, 0.25f));
    found->Release();
    EXPECT_EQ(stick->value(), Vector2(0, 0));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "down", "up"}));
}

}  // namespace

}  // namespace vm
