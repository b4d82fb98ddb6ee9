// The UI without GL: canvas scaling, layout, hit testing and pointer events.

#include "platform/ui.h"

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/time.h"

namespace vm {
namespace {

// Receives the persistent calls that buttons, sliders and dropdowns make by operation name. The
// tests read its fields to see whether a call arrived and with what value; -1 stands for no call
// yet, so the widget values used here must differ from it.
class Clicker : public Behaviour {
    VM_COMPONENT(Clicker, Behaviour)
  public:
    int started = 0;
    float lastFloat = -1;
    int lastInt = -1;
    void StartGame() { ++started; }
    void SetFloat(float v) { lastFloat = v; }
    void SetInt(int v) { lastInt = v; }
};

}  // namespace

// Bindings find an operation by the string registered here, not by the C++ method name. A string
// in a test's onClick or onValueChanged list has to match one of these three, unless the test
// wants the lookup to fail.
VM_REFLECT(Clicker) {
    b.Operation("StartGame", &Self::StartGame);
    b.Operation("SetFloat", &Self::SetFloat);
    b.Operation("SetInt", &Self::SetInt);
}

namespace {

// The scale is (width/1080)^(1-match) * (height/1920)^match. For 1080x960 the ratios are 1 and
// 0.5, so match 0.5 gives the square root of 0.5, about 0.7071, where an arithmetic mean would
// give 0.75. When both ratios agree, as for 2160x3840, match has no effect.
TEST(CanvasScaleTest, MatchesWidthAndHeightGeometrically) {
    struct Case {
        Vector2 pixels;
        float match;
        float scale;
    };
    const std::vector<Case> cases = {
        {{540, 960}, 0.5f, 0.5f},  {{1080, 1920}, 0.5f, 1.0f},       {{1080, 960}, 0.0f, 1.0f},
        {{1080, 960}, 1.0f, 0.5f}, {{1080, 960}, 0.5f, 0.70710678f}, {{2160, 3840}, 0.3f, 2.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Canvas::ScaleFor(c.pixels, {1080, 1920}, c.match), c.scale, 1e-5)
            << c.pixels.x << "x" << c.pixels.y << " match " << c.match;
    }
}

// The expected pixels in the tests rest on this 540x960 screen, where one canvas unit covers half
// a pixel. Changing the screen size means working out the rectangles and click points again.
class UITest : public ::testing::Test {
  protected:
    // UISystem and Time keep their state outside the fixture, so pointer state and frame time left
    // by an earlier test are cleared before the scene is built.
    void SetUp() override {
        Screen::SetSize(540, 960);
        UISystem::Reset();
        Time::Reset();
        canvas = &scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
        manager = &scene.CreateObject("Manager");
        clicker = manager->AddComponent<Clicker>();
    }
    // One test sets the time scale to 0; restoring it here keeps the tests that follow from
    // running in stopped time.
    void TearDown() override {
        UISystem::Reset();
        Time::setTimeScale(1);
    }

    // Position and size are in canvas units. The size is added to the span between the anchors, so
    // with equal anchors it is the size itself, and with stretched anchors a negative value insets
    // the rectangle. Without a parent the object hangs under the canvas.
    GameObject& AddRect(const char* name, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                        Vector2 pos, Vector2 size, Transform* parent = nullptr) {
        GameObject& go = scene.CreateObject(name, parent ? parent : &canvas->transform());
        auto* rt = go.AddComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->pivot = pivot;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return go;
    }
    // A 400×200 button centred on the canvas (screen pixels 170..370 × 430..530 from the top).
    Button& AddButton(const char* name = "Button") {
        GameObject& go =
            AddRect(name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
        go.AddComponent<Image>();
        auto* b = go.AddComponent<Button>();
        b->onClick.calls.push_back({clicker, "StartGame", {}});
        return *b;
    }
    // Press and release come at one point with no frame between them, so a test that needs a frame
    // boundary has to add it itself.
    void Click(Vector2 p) {
        UISystem::InjectPointer(p, true);
        UISystem::InjectPointer(p, false);
    }

    Scene scene;
    GameObject* canvas = nullptr;
    GameObject* manager = nullptr;
    Clicker* clicker = nullptr;
};

// Screen y runs upwards in these rectangles. The panel fills 1080x1920 units less 100 each way,
// which leaves a border of 50 units or 25 px. The corner's top right point lies 10 px inside (540,
// 960), at (530, 950), so its 100x50 px start at (430, 900). The child adds 5 px each way to that.
TEST_F(UITest, AnchorsPivotsAndTransformPlaceRectangles) {
    GameObject& stretched = AddRect("Panel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -100});
    GameObject& corner = AddRect("Corner", {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {200, 100});
    GameObject& child =
        AddRect("Child", {0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50}, &corner.transform());

    struct Case {
        GameObject* go;
        Rect expected;
    };
    const std::vector<Case> cases = {
        {&stretched, {25, 25, 490, 910}},
        {&corner, {430, 900, 100, 50}},
        {&child, {435, 905, 25, 25}},
    };
    for (const Case& c : cases) {
        const Rect r = c.go->GetComponent<RectTransform>()->screenRect();
        EXPECT_NEAR(r.x, c.expected.x, 1e-3) << c.go->name();
        EXPECT_NEAR(r.y, c.expected.y, 1e-3) << c.go->name();
        EXPECT_NEAR(r.width, c.expected.width, 1e-3) << c.go->name();
        EXPECT_NEAR(r.height, c.expected.height, 1e-3) << c.go->name();
    }

    // Scale grows the rectangle about its pivot (the top right corner stays), children too;
    // the local position moves it in canvas units.
    corner.transform().setLocalScale({2, 2, 1});
    Rect r = corner.GetComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(r.x + r.width, 530, 1e-3);
    EXPECT_NEAR(r.width, 200, 1e-3);
    // The child was 25 px wide and doubles with its parent's scale.
    EXPECT_NEAR(child.GetComponent<RectTransform>()->screenRect().width, 50, 1e-3);
    corner.transform().setLocalScale({1, 1, 1});
    // The scale is back at 1, so this checks the position alone: -100 units are -50 px, added to
    // the anchored placement, and x goes from 430 to 380.
    corner.transform().setLocalPosition({-100, 0, 0});
    r = corner.GetComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(r.x, 380, 1e-3);
}

TEST_F(UITest, ButtonClickCallsBoundOperationEvenWhilePaused) {
    AddButton();
    // With time stopped the click must still get through, as a pause menu needs its buttons.
    Time::setTimeScale(0);
    scene.RunFrame(1.0f / 60);

    Click({270, 480});
    EXPECT_EQ(clicker->started, 1);
    Click({20, 20});  // outside
    EXPECT_EQ(clicker->started, 1);

    // Pressed on the button, released elsewhere: no click.
    UISystem::InjectPointer({270, 480}, true);
    // The press landed on the button, but a click also needs the release there.
    UISystem::InjectPointer({20, 20}, false);
    EXPECT_EQ(clicker->started, 1);
}

// The count reaches 1 through the first Press and must stay there, so each later attempt, by
// pointer or by Press, is shown to be blocked. Press reports its refusal by returning false and
// filling in the error.
TEST_F(UITest, NonInteractableOrLockedGroupBlocksClicksAndPress) {
    Button& button = AddButton();
    std::string error;
    ASSERT_TRUE(UISystem::Press(button.gameObject(), error)) << error;
    EXPECT_EQ(clicker->started, 1);

    button.interactable = false;
    Click({270, 480});
    EXPECT_FALSE(UISystem::Press(button.gameObject(), error));
    EXPECT_NE(error.find("not interactable"), std::string::npos);
    EXPECT_EQ(clicker->started, 1);

    button.interactable = true;
    // The group sits on the canvas, above the button, so this checks that a lock is inherited
    // while the button's own flag is true.
    auto* group = canvas->AddComponent<CanvasGroup>();
    group->interactable = false;
    Click({270, 480});
    EXPECT_FALSE(UISystem::Press(button.gameObject(), error));
    EXPECT_EQ(clicker->started, 1);

    group->interactable = true;
    // Both interactable flags are true again, so the inactive object is the one reason left for
    // the refusal.
    button.gameObject().SetActive(false);
    EXPECT_FALSE(UISystem::Press(button.gameObject(), error));
    EXPECT_NE(error.find("not active"), std::string::npos);
    Click({270, 480});
    EXPECT_EQ(clicker->started, 1);
}

TEST_F(UITest, BrokenBindingIsLoggedNotFatal) {
    Button& button = AddButton();
    // The broken call comes after the working one: the count of 1 shows that the first still ran,
    // and the log shows that the second was looked up and not found.
    button.onClick.calls.push_back({clicker, "NoSuchOperation", {}});
    Log::Clear();
    Click({270, 480});
    EXPECT_EQ(clicker->started, 1);
    EXPECT_TRUE(Log::Contains("Clicker has no operation NoSuchOperation"));
}

// The lower button covers x 170..370. The cover is shifted by 100 units, or 50 px, to 220..420 and
// was created later, so it wins in the overlap. The point x 300 lies on both and x 180 on the
// button alone.
TEST_F(UITest, TopmostTargetTakesThePointerBeforeTheWorld) {
    Button& below = AddButton("Below");
    GameObject& cover =
        AddRect("Cover", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 0}, {400, 200});
    auto* coverImage = cover.AddComponent<Image>();

    // A release without a press before it merely moves the pointer, so no click is counted here.
    UISystem::InjectPointer({20, 20}, false);
    EXPECT_FALSE(UISystem::IsPointerOverUI());
    UISystem::InjectPointer({300, 480}, false);
    EXPECT_TRUE(UISystem::IsPointerOverUI());
    EXPECT_EQ(UISystem::Raycast({300, 480}), &cover);
    EXPECT_EQ(UISystem::Raycast({180, 480}), &below.gameObject());

    // The cover swallows the click where it overlaps; without raycasts it lets it through.
    Click({300, 480});
    EXPECT_EQ(clicker->started, 0);
    // The cover stays visible but no longer takes part in hit testing, so the same point now
    // reaches the button below.
    coverImage->raycastTarget = false;
    Click({300, 480});
    EXPECT_EQ(clicker->started, 1);

    // A press that began on the UI keeps the pointer while it is dragged off, and for the rest
    // of the frame it ends in; the next frame the pointer is over the world again.
    UISystem::InjectPointer({300, 480}, true);
    // Still pressed and now off the UI: the answer depends on where the press began, not on the
    // pointer's present position.
    UISystem::InjectPointer({20, 20}, true);
    EXPECT_TRUE(UISystem::IsPointerOverUI());
    UISystem::InjectPointer({20, 20}, false);
    EXPECT_TRUE(UISystem::IsPointerOverUI());
    // The claim on the pointer ends with the frame of the release, so a new frame must begin
    // before the world gets it back.
    Time::BeginFrame(1.0f / 60);
    EXPECT_FALSE(UISystem::IsPointerOverUI());
}

// A click comes down and up within one frame, and the button it pressed may close the panel
// that was under the pointer: the press is still the UI's when the game asks in that frame,
// although nothing is under the pointer any more. A click on the world is the world's.
TEST_F(UITest, AClickThatClosesItsPanelStaysTheUIsForItsFrame) {
    Button& close = AddButton("Close");
    // The listener hides the very button whose click is being handled, so the object under the
    // pointer is gone before the click has been fully dealt with.
    close.onClick.AddListener(this, [&] { close.gameObject().SetActive(false); });
    Time::BeginFrame(1.0f / 60);
    Click({270, 480});
    ASSERT_FALSE(close.gameObject().activeSelf());
    EXPECT_EQ(UISystem::Raycast({270, 480}), nullptr);
    EXPECT_TRUE(UISystem::IsPointerOverUI());
    Time::BeginFrame(1.0f / 60);
    EXPECT_FALSE(UISystem::IsPointerOverUI());
    // The same point again, but nothing is there to take the press now, so the UI must not claim
    // it.
    Click({270, 480});
    EXPECT_FALSE(UISystem::IsPointerOverUI());
}

// A second pointer handler on the button's own object, which keeps the order in which the events
// arrive.
class DownUpRecorder : public Behaviour, public PointerHandler {
    VM_COMPONENT(DownUpRecorder, Behaviour)
  public:
    std::vector<std::string> events;
    void OnPointerDown(const PointerEventData&) override { events.push_back("down"); }
    void OnPointerUp(const PointerEventData&) override { events.push_back("up"); }
};

}  // namespace
VM_REFLECT(DownUpRecorder) {}
namespace {

// The recorder shares its object with the Button, so both have to receive each event; stopping at
// the first handler found would leave one of the two checks failing.
TEST_F(UITest, PointerDownAndUpReachOtherComponentsOnTheControl) {
    Button& button = AddButton();
    auto* rec = button.gameObject().AddComponent<DownUpRecorder>();
    UISystem::InjectPointer({270, 480}, true);
    EXPECT_TRUE(button.isPressed());
    UISystem::InjectPointer({270, 480}, false);
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(rec->events, (std::vector<std::string>{"down", "up"}));

    // Child graphics route to the control above them.
    GameObject& icon = AddRect("Icon", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50},
                               &button.transform());
    icon.AddComponent<Image>();
    // The icon is 25 px wide and centred on this point, so it is hit first. It has no click
    // handler, and the count goes from 1 to 2 because the event climbs to the button.
    Click({270, 480});
    EXPECT_EQ(clicker->started, 2);
}

// The value is the minimum plus the pointer's share of the width times the range: (370 - 70) / 400
// = 0.75, and 10 + 0.75 * 40 = 40. Past the right end the share stops at 1, which gives 50.
TEST_F(UITest, SliderFollowsPointerAndNotifiesWithItsValue) {
    GameObject& go = AddRect("Slider", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 80});
    go.AddComponent<Image>();
    auto* slider = go.AddComponent<Slider>();
    slider->minValue = 10;
    slider->maxValue = 50;
    slider->onValueChanged.calls.push_back({clicker, "SetFloat", {}});

    // The slider spans x 70..470 on screen; 75% of the way is x 370.
    UISystem::InjectPointer({370, 480}, true);
    EXPECT_NEAR(slider->value, 40, 1e-3);
    EXPECT_NEAR(clicker->lastFloat, 40, 1e-3);
    UISystem::InjectPointer({520, 480}, true);  // dragged past the end
    EXPECT_NEAR(slider->value, 50, 1e-3);
    UISystem::InjectPointer({520, 480}, false);

    slider->wholeNumbers = true;
    // With whole numbers on, 23.6 is rounded to 24, not cut to 23.
    slider->setValue(23.6f);
    EXPECT_EQ(slider->value, 24);
    // The setter above has notified the clicker, so the marker is put back to make a call from the
    // next line visible.
    clicker->lastFloat = -1;
    slider->SetValueWithoutNotify(12);
    EXPECT_EQ(clicker->lastFloat, -1);
    // Below the minimum the value stops at 10.
    slider->setValue(-5);
    EXPECT_EQ(slider->value, 10);
}

TEST_F(UITest, DropdownOpensAndPicksAnOption) {
    GameObject& go =
        AddRect("Quality", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 100});
    go.AddComponent<Image>();
    auto* dd = go.AddComponent<Dropdown>();
    dd->options = {"Low", "Medium", "High"};
    dd->onValueChanged.calls.push_back({clicker, "SetInt", {}});

    Click({270, 480});
    ASSERT_TRUE(dd->isExpanded());
    // Rows are 50 px high below the control (which ends at y 505 from the top).
    const auto rows = dd->optionRects();
    ASSERT_EQ(rows.size(), 3u);
    // Option rectangles count y from the bottom while the pointer counts it from the top, hence
    // 960 minus the row's centre.
    Click({270, 960 - rows[2].center().y});
    EXPECT_FALSE(dd->isExpanded());
    EXPECT_EQ(dd->value, 2);
    EXPECT_EQ(clicker->lastInt, 2);

    // A click elsewhere closes an open list without choosing.
    Click({270, 480});
    ASSERT_TRUE(dd->isExpanded());
    // This point lies on neither the control nor a row: the list closes and the value keeps the
    // earlier choice.
    Click({20, 20});
    EXPECT_FALSE(dd->isExpanded());
    EXPECT_EQ(dd->value, 2);
}

// The alphas multiply: 0.8 from the image times 0.5 from the group gives 0.4, and a disabled
// button's tint is a further factor on top.
TEST_F(UITest, CanvasGroupAlphaFadesGraphics) {
    Button& button = AddButton();
    auto* group = canvas->AddComponent<CanvasGroup>();
    group->alpha = 0.5f;
    auto* img = button.GetComponent<Image>();
    img->color = {1, 1, 1, 0.8f};
    EXPECT_NEAR(img->effectiveColor().a, 0.4f, 1e-5);
    button.interactable = false;
    scene.RunFrame(1.0f / 60);
    EXPECT_NEAR(img->effectiveColor().a, 0.4f * button.disabledColor.a, 1e-5);
}

TEST_F(UITest, DebugLabelsLastOneFrame) {
    UISystem::DebugLabel("FPS: 60");
    ASSERT_EQ(UISystem::debugLabels().size(), 1u);
    auto rs = RenderSystem::CreateHeadless();
    scene.AddSystem(rs.get());
    scene.RunFrame(1.0f / 60);
    EXPECT_TRUE(UISystem::debugLabels().empty());
    // The render system is a local and dies before the fixture's scene does, so it has to be taken
    // out of the scene first.
    scene.RemoveSystem(rs.get());
}

}  // namespace
}  // namespace vm
