/*
 * Checks a helper that sits beside a button, tints an icon with the button's colours and can
 * switch between two sets of looks. The fixture builds the button switched off; a test adds
 * children and fields, switches it on and runs a frame, which is when the helper finds its icon
 * and sets its first look. Pointer events are injected at the button's centre and take effect at
 * once, while a change of the interactable flag is seen on the next frame.
 */
#include "ui/ButtonUIController.h"

#include <gtest/gtest.h>

#include "platform/rendering.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace vm {
namespace {

// The colours below differ from one another, so a matching tint identifies the button's state.
constexpr float kFrame = 1.0f / 60.0f;
const Color kNormal{1, 1, 1, 1};
const Color kPressed{0.5f, 0.5f, 0.5f, 1};
const Color kDisabled{0.3f, 0.3f, 0.3f, 0.5f};

class ButtonUIControllerTest : public ::testing::Test {
  protected:
    // Screen size, UI system and time are shared by the process, so they are set anew before the
    // scene is built.
    void SetUp() override {
        Screen::SetSize(540, 960);
        UISystem::Reset();
        Time::Reset();
        GameObject& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectTransform>();
        buttonObject = &scene.CreateObject("Button", &canvas.transform());
        // Kept off while it is being built: the children and two-state fields that a test adds
        // must be in place before the controller starts.
        buttonObject->SetActive(false);
        auto* rt = buttonObject->AddComponent<RectTransform>();
        rt->sizeDelta = {400, 200};
        buttonObject->AddComponent<Image>();
        button = buttonObject->AddComponent<Button>();
        button->normalColor = kNormal;
        button->pressedColor = kPressed;
        button->disabledColor = kDisabled;
        controller = buttonObject->AddComponent<ButtonUIController>();
    }
    void TearDown() override { UISystem::Reset(); }

    // With image set to false the child has a place in the layout and nothing that could be taken
    // for an icon.
    GameObject& Child(const char* name, bool image) {
        GameObject& go = scene.CreateObject(name, &buttonObject->transform());
        go.AddComponent<RectTransform>();
        if (image) {
            go.AddComponent<Image>();
        }
        return go;
    }
    void Frame() { scene.RunFrame(kFrame); }
    // The centre of the button in screen pixels, origin top left.
    static Vector2 Centre() { return {270, 480}; }

    Scene scene;
    GameObject* buttonObject = nullptr;
    Button* button = nullptr;
    ButtonUIController* controller = nullptr;
};

TEST_F(ButtonUIControllerTest, TheLastDirectChildWithAnImageIsTheIcon) {
    // Of the direct children, Frame has an image but comes before Icon, and Caption and Holder
    // have none. Deep has one and comes last, but it is a grandchild and does not count.
    Child("Frame", true);
    GameObject& icon = Child("Icon", true);
    Child("Caption", false);
    GameObject& holder = Child("Holder", false);
    GameObject& grandchild = scene.CreateObject("Deep", &holder.transform());
    grandchild.AddComponent<Image>();
    buttonObject->SetActive(true);
    Frame();
    EXPECT_EQ(controller->icon(), icon.GetComponent<Image>());
}

// The icon follows the button's own colours: pressed while the pointer is down, disabled the
// next frame after the button stops being interactable, even while pressed.
TEST_F(ButtonUIControllerTest, TheIconFollowsTheButtonsTint) {
    Image* icon = Child("Icon", true).GetComponent<Image>();
    // Starts out green, a colour the button never uses, so the white found after one frame must
    // have come from the tint.
    icon->color = Color{0, 1, 0, 1};
    buttonObject->SetActive(true);
    Frame();
    EXPECT_EQ(icon->color, kNormal);

    // No frame runs before the two checks below: press and colour change within the injected
    // event.
    UISystem::InjectPointer(Centre(), true);
    EXPECT_TRUE(controller->pressed());
    EXPECT_EQ(icon->color, kPressed);
    Frame();
    EXPECT_EQ(icon->color, kPressed);

    button->interactable = false;
    Frame();
    EXPECT_EQ(icon->color, kDisabled);
    // Being disabled changes the tint and does not end the press; that waits for the release.
    EXPECT_TRUE(controller->pressed());

    button->interactable = true;
    UISystem::InjectPointer(Centre(), false);
    EXPECT_FALSE(controller->pressed());
    EXPECT_EQ(icon->color, kNormal);
    Frame();
    EXPECT_EQ(icon->color, kNormal);
}

TEST_F(ButtonUIControllerTest, WithoutAnIconOnlyThePressIsKept) {
    Child("Caption", false);
    buttonObject->SetActive(true);
    Frame();
    // A missing icon is a normal case, and the press must be tracked without touching it.
    EXPECT_EQ(controller->icon(), nullptr);
    UISystem::InjectPointer(Centre(), true);
    EXPECT_TRUE(controller->pressed());
    Frame();
    UISystem::InjectPointer(Centre(), false);
    EXPECT_FALSE(controller->pressed());
}

// A two-state button shows its "true" look from the start; objects left unset are skipped.
TEST_F(ButtonUIControllerTest, TwoStateButtonsSwitchTheirLooks) {
    GameObject& trueImage = Child("On", true);
    GameObject& falseText = Child("OffText", false);
    // Both looks start the wrong way round, so the controller has to switch each of them to pass.
    falseText.SetActive(true);
    trueImage.SetActive(false);
    controller->isTwoStateButton = true;
    controller->TrueStateImage = &trueImage;
    controller->FalseStateText = &falseText;
    buttonObject->SetActive(true);
    Frame();
    EXPECT_TRUE(controller->state());
    EXPECT_TRUE(trueImage.activeSelf());
    EXPECT_FALSE(falseText.activeSelf());

    // The setter must also be found by its name in the type's list of operations, besides being
    // callable from C++.
    const OperationInfo* op = controller->type().FindOperation("SetButtonState");
    ASSERT_NE(op, nullptr);
    controller->SetButtonState(false);
    EXPECT_FALSE(controller->state());
    EXPECT_FALSE(trueImage.activeSelf());
    EXPECT_TRUE(falseText.activeSelf());
    controller->SetButtonState(true);
    EXPECT_TRUE(trueImage.activeSelf());
    EXPECT_FALSE(falseText.activeSelf());
}

TEST_F(ButtonUIControllerTest, ASingleStateButtonLeavesItsLooksAlone) {
    GameObject& falseImage = Child("Off", true);
    // The two-state flag keeps its default here, so a look that is assigned must still be left as
    // it was.
    controller->FalseStateImage = &falseImage;
    buttonObject->SetActive(true);
    Frame();
    EXPECT_TRUE(falseImage.activeSelf());
}

}  // namespace
}  // namespace vm
