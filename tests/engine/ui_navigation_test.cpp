// Menus from the keyboard and a gamepad: where the selection goes, what Enter and Escape do,
// which tint a control shows in each state.

#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace vm {
namespace {

// Keeps the name of every operation run, in order, so a test can compare the whole list and notice
// a call that came twice or a cancel that reached the wrong target.
class NavTarget : public Behaviour {
    VM_COMPONENT(NavTarget, Behaviour)
  public:
    std::vector<std::string> calls;
    void Play() { calls.push_back("Play"); }
    void Close() { calls.push_back("Close"); }
};

}  // namespace

// The strings are the lookup keys for the buttons' and panels' calls: an entry such as {target,
// "Play", {}} names its operation by text, so a renamed key must be changed in the tests too.
VM_REFLECT(NavTarget) {
    b.Operation("Play", &Self::Play);
    b.Operation("Close", &Self::Close);
}

namespace {

using Dir = UINavigation::Direction;

// Screen, UISystem, Input and Time are reached through static calls, so their state outlives a
// test; SetUp and TearDown reset it. Every test starts with one empty panel named Menu and no
// selection.
class UINavigationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Screen::SetSize(540, 960);
        UISystem::Reset();
        Input::Reset();
        Time::Reset();
        canvas = &scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
        target = scene.CreateObject("Manager").AddComponent<NavTarget>();
        panel = AddPanel("Menu", canvas->transform());
    }
    void TearDown() override {
        UISystem::Reset();
        Input::Reset();
    }

    // Anchors from 0 to 1 with a zero sizeDelta make the panel fill its parent, so offsets from
    // its centre are offsets from the canvas centre too. A panel added later becomes a later child
    // of the canvas, which is what puts a popup above the menu.
    UIPanel* AddPanel(const char* name, Transform& parent) {
        GameObject& go = scene.CreateObject(name, &parent);
        auto* rt = go.AddComponent<RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        return go.AddComponent<UIPanel>();
    }
    // A 160×100 button centred at (x, y) canvas units from the panel's centre.
    Button& AddButton(const char* name, float x, float y, UIPanel* in = nullptr) {
        GameObject& go = scene.CreateObject(name, &(in ? in : panel)->transform());
        auto* rt = go.AddComponent<RectTransform>();
        rt->anchoredPosition = {x, y};
        rt->sizeDelta = {160, 100};
        go.AddComponent<Image>();
        auto* b = go.AddComponent<Button>();
        // Each button starts with a Play call on the shared target; a test that needs another
        // action replaces the whole list.
        b->onClick.calls.push_back({target, "Play", {}});
        return *b;
    }
    // Holds the key down for exactly one frame. The release is injected after that frame and no
    // further frame is run here.
    void Key(const char* name) {
        Input::InjectKey(name, true);
        Frame();
        Input::InjectKey(name, false);
    }
    // A frame's input as the input system applies it: the keys, then the menus.
    void Frame(float seconds = 1.0f / 60) {
        // The order matters: the time step comes first because held directions repeat by elapsed
        // time, then the injected input becomes this frame's presses, and only then can the menus
        // react and use them up. The scene itself does not run here, so tints are not refreshed.
        Time::BeginFrame(seconds);
        Input::BeginFrame();
        UINavigation::Update();
    }

    Scene scene;
    GameObject* canvas = nullptr;
    NavTarget* target = nullptr;
    UIPanel* panel = nullptr;
};

// Distances from Centre show that direction counts as well as length: UpRight is about 361 units
// away and FarRight 500, yet Right goes to FarRight once Right is out. BelowDiagonal lies 250 down
// against 300 for Below, but 180 to the side, and Down takes Below.
TEST_F(UINavigationTest, MovesToTheNearestControlAheadSkippingInactiveAndDisabledOnes) {
    Button& centre = AddButton("Centre", 0, 0);
    Button& right = AddButton("Right", 250, 0);
    Button& farRight = AddButton("FarRight", 500, 0);
    Button& upRight = AddButton("UpRight", 200, 300);  // nearer than FarRight, but off the row
    Button& below = AddButton("Below", 0, -300);
    Button& belowDiagonal = AddButton("BelowDiagonal", -180, -250);

    struct Case {
        const char* name;
        Button* from;
        Dir dir;
        Button* off;       // made non-interactable for the case
        Button* inactive;  // switched off for the case
        Button* expected;  // null: nothing ahead
    };
    const std::vector<Case> cases = {
        {"right picks the row's neighbour", &centre, Dir::Right, nullptr, nullptr, &right},
        {"a disabled neighbour is passed over", &centre, Dir::Right, &right, nullptr, &farRight},
        {"an inactive one too", &centre, Dir::Right, nullptr, &right, &farRight},
        {"up takes what lies above", &centre, Dir::Up, nullptr, nullptr, &upRight},
        {"down prefers straight below to nearer diagonal", &centre, Dir::Down, nullptr, nullptr,
         &below},
        {"nothing to the left of the left one", &belowDiagonal, Dir::Left, nullptr, nullptr,
         nullptr},
        {"the edge of the row", &farRight, Dir::Right, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The neighbour is taken out before the move and put back after the check, so all cases
        // share one layout. The third case needs Right interactable again, since it tests the
        // inactive state alone.
        if (c.off) {
            c.off->interactable = false;
        }
        if (c.inactive) {
            c.inactive->gameObject().SetActive(false);
        }
        UINavigation::Select(c.from);
        UINavigation::Move(c.dir);
        // A null expectation means that the move finds nothing ahead, and then the selection must
        // stay where it was instead of being cleared.
        EXPECT_EQ(UINavigation::selected(), c.expected ? c.expected : c.from);
        if (c.off) {
            c.off->interactable = true;
        }
        if (c.inactive) {
            c.inactive->gameObject().SetActive(true);
        }
    }
}

TEST_F(UINavigationTest, FirstPressSelectsTheStartingControlAndEnterPressesIt) {
    Button& top = AddButton("Top", 0, 200);
    Button& bottom = AddButton("Bottom", 0, -200);
    // Top would otherwise be the starting control, being the higher of the two; disabling it makes
    // the rule pass over it to Bottom.
    top.interactable = false;

    // Enter with nothing selected is left to the game.
    Input::InjectKey("Return", true);
    Frame();
    // GetKeyDown still being true after the menus ran shows that they did not use the key up.
    EXPECT_TRUE(Input::GetKeyDown("Return"));
    EXPECT_TRUE(target->calls.empty());
    Input::InjectKey("Return", false);

    // The first arrow selects the top-left control that can be used.
    Key("Down");
    EXPECT_EQ(UINavigation::selected(), &bottom);
    // The state follows the selection at once; no scene frame has run since the key press.
    EXPECT_EQ(bottom.selectionState(), SelectionState::Highlighted);

    // Enter presses it (and is used up); so does gamepad A.
    Input::InjectKey("Return", true);
    Frame();
    EXPECT_FALSE(Input::GetKeyDown("Return"));
    EXPECT_EQ(target->calls, std::vector<std::string>{"Play"});
    EXPECT_EQ(bottom.selectionState(), SelectionState::Pressed);
    Input::InjectKey("Return", false);
    Input::InjectGamepadButton(GamepadButton::South, true);
    Frame();
    EXPECT_FALSE(Input::GetGamepadButtonDown(GamepadButton::South));
    EXPECT_EQ(target->calls.size(), 2u);

    // firstSelected wins over the top-left rule; the d-pad moves too.
    UINavigation::ClearSelection();
    // Top is usable again and would win by position, so ending on Bottom can only come from
    // firstSelected.
    top.interactable = true;
    panel->firstSelected = &bottom;
    Input::InjectGamepadButton(GamepadButton::DPadUp, true);
    Frame();
    EXPECT_EQ(UINavigation::selected(), &bottom);
    // The frame with the button up is needed: without it the second press would be the same held
    // direction, which repeats only after a delay. The new press then moves from Bottom up to Top.
    Input::InjectGamepadButton(GamepadButton::DPadUp, false);
    Frame();
    Input::InjectGamepadButton(GamepadButton::DPadUp, true);
    Frame();
    EXPECT_EQ(UINavigation::selected(), &top);

    // A click hides the selection: the player has the mouse now.
    UISystem::InjectPointer({10, 10}, true);
    UISystem::InjectPointer({10, 10}, false);
    EXPECT_EQ(UINavigation::selected(), nullptr);
}

// The stick is set once and never released, so each move after the first comes from the repeat
// timer. The four buttons stand in one row, 200 units apart.
TEST_F(UINavigationTest, HeldDirectionRepeatsAfterADelay) {
    AddButton("A", -300, 0);
    AddButton("B", -100, 0);
    AddButton("C", 100, 0);
    Button& d = AddButton("D", 300, 0);
    Input::InjectControllerConnected(true);
    Input::InjectGamepadAxis(GamepadAxis::LeftX, 0.9f);  // the stick held right
    Frame();                                             // selects A
    const Selectable* first = UINavigation::selected();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name(), "A");
    // One frame of 0.2 s is still inside the initial delay, so the selection must not have moved.
    Frame(0.2f);
    EXPECT_EQ(UINavigation::selected(), first) << "no repeat before the delay";
    // Six more frames add 1.2 s, time for the three steps from A to D. Extra repeats do no harm,
    // because D has nothing to its right and keeps the selection.
    for (int i = 0; i < 6; ++i) {
        Frame(0.2f);
    }
    EXPECT_EQ(UINavigation::selected(), &d);
}

TEST_F(UINavigationTest, EscapeRunsTheTopmostPanelsCloseActionOnly) {
    Button& play = AddButton("Play", 0, 0);
    Button& back = AddButton("Back", 0, -300);
    // Back and the popup both record Close, while the other buttons record Play, so the length of
    // the list tells how many close actions ran.
    back.onClick.calls = {{target, "Close", {}}};
    // A panel can close in two ways: by pressing a cancelButton, as here, or by running its
    // onCancel calls, as the popup does.
    panel->cancelButton = &back;

    // A panel opened over the menu takes the keys; its close action is an operation.
    UIPanel* popup = AddPanel("Popup", canvas->transform());
    Button& ok = AddButton("Ok", 0, 100, popup);
    popup->onCancel.calls.push_back({target, "Close", {}});
    Key("Down");
    EXPECT_EQ(UINavigation::selected(), &ok);
    EXPECT_EQ(UINavigation::topmostPanel(), popup);
    Input::InjectKey("Escape", true);
    Frame();
    EXPECT_FALSE(Input::GetKeyDown("Escape")) << "used by the menu, so the game does not pause";
    // A single Close shows that the menu below did not react to the same key.
    EXPECT_EQ(target->calls, std::vector<std::string>{"Close"});
    Input::InjectKey("Escape", false);

    // With the popup closed the menu below is on top: B presses its back button, and the
    // selection moved down to the menu.
    popup->gameObject().SetActive(false);
    // No direction is pressed in this frame: the update alone notices that the selected control is
    // gone and chooses a starting control in the menu, Play, which stands above Back.
    Frame();
    EXPECT_EQ(UINavigation::selected(), &play);
    Input::InjectGamepadButton(GamepadButton::East, true);
    Frame();
    EXPECT_EQ(target->calls, (std::vector<std::string>{"Close", "Close"}));
    EXPECT_FALSE(Input::GetGamepadButtonDown(GamepadButton::East));
    Input::InjectGamepadButton(GamepadButton::East, false);

    // A close button that cannot be used, or a panel without a close action, leaves Escape to
    // the game (which pauses a run with it).
    back.interactable = false;
    Input::InjectKey("Escape", true);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown("Escape"));
    EXPECT_EQ(target->calls.size(), 2u);
    Input::InjectKey("Escape", false);
    // With the popup already closed, no panel is active now, so the selection is dropped as well.
    panel->gameObject().SetActive(false);
    // Escape was released and is pressed again with no frame between, and this must still count as
    // a new press.
    Input::InjectKey("Escape", true);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown("Escape"));
    EXPECT_EQ(UINavigation::selected(), nullptr);
}

// Move, Submit and Cancel are called directly, without a frame, so their return values can be
// checked: true means that the menu made use of the command, even when the selection stays put.
TEST_F(UINavigationTest, SlidersTakeLeftAndRightAndListsOpenPickAndClose) {
    GameObject& sliderGo = scene.CreateObject("Slider", &panel->transform());
    sliderGo.AddComponent<RectTransform>()->sizeDelta = {400, 60};
    auto* slider = sliderGo.AddComponent<Slider>();
    slider->minValue = 10;
    slider->maxValue = 30;
    slider->value = 20;
    GameObject& listGo = scene.CreateObject("Quality", &panel->transform());
    auto* listRt = listGo.AddComponent<RectTransform>();
    listRt->anchoredPosition = {0, -200};
    listRt->sizeDelta = {400, 80};
    auto* list = listGo.AddComponent<Dropdown>();
    list->options = {"Low", "Medium", "High"};

    UINavigation::Select(slider);
    EXPECT_TRUE(UINavigation::Move(Dir::Right));
    EXPECT_FLOAT_EQ(slider->value, 21);
    // Two steps back from 21 give 19; the selection remains on the slider, which takes both
    // horizontal directions for itself.
    UINavigation::Move(Dir::Left);
    UINavigation::Move(Dir::Left);
    EXPECT_FLOAT_EQ(slider->value, 19);
    // A slider does not take vertical moves, so Down goes on to the list 200 units below.
    UINavigation::Move(Dir::Down);
    EXPECT_EQ(UINavigation::selected(), list);

    EXPECT_TRUE(UINavigation::Submit());
    EXPECT_TRUE(list->isExpanded());
    UINavigation::Move(Dir::Down);
    UINavigation::Move(Dir::Down);
    UINavigation::Move(Dir::Down);  // stops at the last row
    EXPECT_EQ(list->highlightedOption(), 2);
    EXPECT_EQ(UINavigation::selected(), list) << "the open list keeps the selection";
    // Moving through the rows only changes the highlight; this second Submit makes the highlighted
    // row the value and closes the list.
    UINavigation::Submit();
    EXPECT_FALSE(list->isExpanded());
    EXPECT_EQ(list->value, 2);

    // Escape closes an open list and nothing else.
    panel->onCancel.calls.push_back({target, "Close", {}});
    UINavigation::Submit();
    EXPECT_TRUE(UINavigation::Cancel());
    EXPECT_FALSE(list->isExpanded());
    EXPECT_TRUE(target->calls.empty());
}

TEST_F(UINavigationTest, TintFollowsDisabledPressedHighlightedAndNormal) {
    Button& button = AddButton("Button", 0, 0);
    // The four colours differ from one another, so the tint alone tells which state was applied.
    button.normalColor = {1, 1, 1, 1};
    button.highlightedColor = {1, 0.9f, 0.5f, 1};
    button.pressedColor = {0.6f, 0.6f, 0.6f, 1};
    button.disabledColor = {0.5f, 0.5f, 0.5f, 0.4f};
    // The test never assigns targetGraphic; the button must have taken up the Image added before
    // it on the same object.
    const Graphic* graphic = button.targetGraphic.get();
    ASSERT_NE(graphic, nullptr);
    const PointerEventData e{};

    struct Case {
        const char* name;
        bool selected, held, interactable;
        SelectionState state;
        Color tint;
    };
    const std::vector<Case> cases = {
        {"normal", false, false, true, SelectionState::Normal, button.normalColor},
        {"selected", true, false, true, SelectionState::Highlighted, button.highlightedColor},
        {"held", false, true, true, SelectionState::Pressed, button.pressedColor},
        {"held while selected", true, true, true, SelectionState::Pressed, button.pressedColor},
        {"disabled", false, false, false, SelectionState::Disabled, button.disabledColor},
        {"disabled wins over held", true, true, false, SelectionState::Disabled,
         button.disabledColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Selecting and pressing are done on a usable button, and the case's own flag is set only
        // afterwards. That way the last case really is selected and held when it becomes disabled.
        button.interactable = true;
        UINavigation::Select(c.selected ? &button : nullptr);
        if (c.held) {
            // The handler is called directly because a click through InjectPointer clears the
            // selection, which would spoil the case that is held while selected.
            button.OnPointerDown(e);
        } else {
            button.OnPointerUp(e);
        }
        button.interactable = c.interactable;
        // The tint is written during the scene's frame, and one frame must bring it all the way to
        // the new colour.
        scene.RunFrame(1.0f / 60);
        EXPECT_EQ(button.selectionState(), c.state);
        EXPECT_EQ(graphic->tint, c.tint);
    }
}

}  // namespace
}  // namespace vm
