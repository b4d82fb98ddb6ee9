#pragma once
// User-interface widgets: canvases scaled from a 1080×1920 reference, rectangles with anchors
// and pivots, text labels, images, buttons, sliders, drop-downs, pointer events and an
// immediate-mode debug label.
//
// Layout and hit testing are plain math on the components, so the UI works headless (no GL):
// scenario scripts press buttons in --headless runs. Canvas coordinates have their origin at the
// bottom left with y up; screen pointer positions are pixels with the origin at the top left.
//
// On UI objects the Transform adds to the rectangle: its local position (x, y) is an offset in
// canvas units, its local scale scales and its z rotation turns the rectangle about its pivot,
// children included. Interface clips animate those and CanvasGroup.alpha.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas_group.h"
#include "platform/math.h"
#include "platform/reflect.h"
#include "platform/rendering.h"
#include "platform/scene.h"

namespace vm {

// ---- calls bound in content -----------------------------------------------------------------

// An operation of a component that a control calls, as content binds it:
// {"target": "/Manager:GameManager", "operation": "StartGame", "arguments": [...]}.
// Without arguments, an operation taking one argument receives the control's value.
struct PersistentCall {
    Ref<Component> target;
    std::string operation;
    std::vector<Json> arguments;
};

template <>
struct FieldTraits<PersistentCall> {
    static Json Save(const PersistentCall& c);
    static bool Load(PersistentCall& out, const Json& j, LoadContext& ctx, std::string& err);
    static void Remap(PersistentCall& c, const RemapTable& table);
};

namespace detail {
// Calls one bound operation; false with a message when the target or the operation is missing
// or the arguments do not fit.
bool InvokePersistentCall(const PersistentCall& call, const Json* value, std::string& error);
void ReportCallFailure(const std::string& error);
}  // namespace detail

// A control's event: the calls bound in content, then listeners added by code.
template <class... Args>
class UIEvent {
  public:
    std::vector<PersistentCall> calls;

    void AddListener(const void* owner, std::function<void(Args...)> f) {
        listeners_.Subscribe(owner, std::move(f));
    }
    void RemoveListener(const void* owner) { listeners_.Unsubscribe(owner); }
    void Invoke(Args... args) {
        for (const PersistentCall& c : calls) {
            std::string error;
            bool ok;
            if constexpr (sizeof...(Args) == 1) {
                const Json value = Json((args, ...));
                ok = detail::InvokePersistentCall(c, &value, error);
            } else {
                ok = detail::InvokePersistentCall(c, nullptr, error);
            }
            if (!ok) {
                ReportFailure(error);
            }
        }
        listeners_.Invoke(args...);
    }
    size_t listenerCount() const { return listeners_.subscriberCount(); }

  private:
    static void ReportFailure(const std::string& error) { detail::ReportCallFailure(error); }
    Event<Args...> listeners_;
};

template <class... Args>
struct FieldTraits<UIEvent<Args...>> {
    static Json Save(const UIEvent<Args...>& e) {
        return FieldTraits<std::vector<PersistentCall>>::Save(e.calls);
    }
    static bool Load(UIEvent<Args...>& out, const Json& j, LoadContext& ctx, std::string& err) {
        return FieldTraits<std::vector<PersistentCall>>::Load(out.calls, j, ctx, err);
    }
    static void Remap(UIEvent<Args...>& e, const RemapTable& table) {
        FieldTraits<std::vector<PersistentCall>>::Remap(e.calls, table);
    }
};

// ---- layout ---------------------------------------------------------------------------------

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(const Vector2& p) const {
        return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
    }
};

// A 2D placement: screen = linear * local + offset.
struct UIMatrix {
    Vector2 col0{1, 0}, col1{0, 1}, offset{0, 0};
    Vector2 Apply(const Vector2& p) const { return col0 * p.x + col1 * p.y + offset; }
    UIMatrix operator*(const UIMatrix& o) const;
    UIMatrix Inverse() const;
    float scale() const;  // the mean scale of the linear part
};

class RectTransform final : public Component {
    VM_COMPONENT(RectTransform, Component)
  public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};

    // The rectangle in its own space (the pivot at the origin), in canvas units.
    Rect rect() const;
    // Its own space to screen pixels (origin bottom left).
    UIMatrix localToScreen() const;
    // The bounding box on screen in pixels (origin bottom left).
    Rect screenRect() const;
    // Sets the size along the axes regardless of the anchors.
    void SetSize(const Vector2& size);
};

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };
VM_ENUM(CanvasRenderMode, ScreenSpaceOverlay, ScreenSpaceCamera)

// The root of a UI tree. One canvas unit is a pixel of the reference resolution; the canvas is
// scaled to the screen, matching width and height by `matchWidthOrHeight` (0 width, 1 height).
class Canvas final : public Behaviour {
    VM_COMPONENT(Canvas, Behaviour)
  public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    // For ScreenSpaceCamera: drawn by that camera only (into its target too).
    Ref<Camera> worldCamera;
    Vector2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;

    // Pixels of what the canvas draws into.
    Vector2 pixelSize() const;
    // The scene paths of the active labels on this canvas whose text runs past its box (see
    // Text::overflowing), in drawing order; empty when every text fits.
    std::vector<std::string> overflowingLabels() const;
    float scaleFactor() const;
    // The canvas rectangle in canvas units (origin at 0, 0).
    Rect rect() const;
    static float ScaleFor(const Vector2& pixels, const Vector2& reference, float match);
};

// ---- widgets --------------------------------------------------------------------------------

class Graphic : public Behaviour {
    VM_COMPONENT(Graphic, Behaviour)
  public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    // Colour with the alpha of every CanvasGroup above and the tint of a control using it.
    Color effectiveColor() const;
    Color tint{1, 1, 1, 1};  // runtime, set by controls
};

class Image final : public Graphic {
    VM_COMPONENT(Image, Graphic)
  public:
    SpritePtr sprite;
    // Rounded panels: corner radius in canvas units.
    float cornerRadius = 0;
    bool preserveAspect = false;
};

enum class FontStyle { Normal, Bold };
VM_ENUM(FontStyle, Normal, Bold)

class Text final : public Graphic {
    VM_COMPONENT(Text, Graphic)
  public:
    std::string text;
    int fontSize = 48;  // canvas units
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1;
    Color outlineColor{0.1f, 0.08f, 0.14f, 1};
    float outlineWidth = 0;  // canvas units, 0 for none
    // A copy of the text (with its outline) drawn behind it, moved by `shadowOffset` canvas
    // units (x right, y up); a zero offset or a clear colour draws none.
    Color shadowColor{0.05f, 0.04f, 0.08f, 0.6f};
    Vector2 shadowOffset{0, 0};
    // Best fit: a text that does not fit its box at `fontSize` is drawn at the largest size
    // down to `minFontSize` at which it does (wrapping first, where `wrap` allows), so a long
    // word in another language shrinks instead of running out of its button.
    bool bestFit = false;
    int minFontSize = 28;

    // True when the text, drawn as it is now (best fit included), runs past its box: a line
    // wider than the box, or more lines than its height holds. Measured on demand, so it also
    // answers in headless runs, where nothing is drawn.
    bool overflowing() const;
    // The size the text is drawn at: `fontSize`, or what best fit chose.
    int drawnFontSize() const;

    // What the last measurement was made for and what it found, so that a label that has not
    // changed is not measured again every frame. Kept by the UI's layout.
    struct FitCache {
        std::string text;
        float boxWidth = -1, boxHeight = -1, pixelsPerUnit = 0;
        int fontSize = 0, minFontSize = 0;
        bool bold = false, wrap = false;
        float lineSpacing = 0;
        int chosenSize = 0;
    };
    mutable FitCache fitCache;
};

// Pointer events as widgets and game components receive them.
struct PointerEventData {
    Vector2 position;       // screen pixels, origin top left
    Vector2 pressPosition;  // where the press began
    Vector2 delta;
    GameObject* pressed = nullptr;
};

// Components that want pointer events on their object derive from this as well.
class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
};

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };
VM_ENUM(SelectionState, Normal, Highlighted, Pressed, Disabled)

// Controls: interactable, with a tint of their target graphic for each state: disabled when
// not interactable, pressed while held (and briefly after a key presses it), highlighted while
// keyboard or gamepad navigation has it selected, else normal.
class Selectable : public Behaviour, public PointerHandler {
    VM_COMPONENT(Selectable, Behaviour)
  public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{1, 0.97f, 0.88f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Interactable here and in every CanvasGroup above.
    bool IsInteractable() const;
    bool isPressed() const { return pressed_ || pressedFor_ > 0; }
    SelectionState selectionState() const;
    Color stateColor() const;
    // Shows the pressed look for a moment, as after a press by key or gamepad.
    void FlashPressed(float seconds = 0.15f) { pressedFor_ = seconds; }

    void OnPointerDown(const PointerEventData&) override { pressed_ = true; }
    void OnPointerUp(const PointerEventData&) override { pressed_ = false; }

  protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override {
        pressed_ = false;
        pressedFor_ = 0;
    }

  private:
    bool pressed_ = false;
    float pressedFor_ = 0;  // unscaled seconds
};

class Button final : public Selectable {
    VM_COMPONENT(Button, Selectable)
  public:
    UIEvent<> onClick;
    void OnPointerClick(const PointerEventData&) override;
};

class Slider final : public Selectable {
    VM_COMPONENT(Slider, Selectable)
  public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    float value = 0;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    UIEvent<float> onValueChanged;

    float getValue() const { return value; }
    // Clamped (and rounded with wholeNumbers); notifies when the value changed.
    void setValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * t); }

    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;

  protected:
    void Update() override;

  private:
    void SetFromPointer(const Vector2& screenTopLeft);
};

// A list of options; a click opens the list below the control, a click on an option picks it.
class Dropdown final : public Selectable {
    VM_COMPONENT(Dropdown, Selectable)
  public:
    std::vector<std::string> options;
    int value = 0;
    Ref<Text> captionText;
    UIEvent<int> onValueChanged;

    int getValue() const { return value; }
    void setValue(int v);
    void SetValueWithoutNotify(int v);
    bool isExpanded() const { return expanded_; }
    void Show() {
        expanded_ = interactable && !options.empty();
        highlightedOption_ = value;
    }
    void Hide() { expanded_ = false; }
    // The row that keyboard or gamepad navigation points at while the list is open.
    int highlightedOption() const { return highlightedOption_; }
    void MoveHighlightedOption(int step);
    // The option rows on screen while expanded (pixels, origin bottom left).
    std::vector<Rect> optionRects() const;

    void OnPointerClick(const PointerEventData&) override;

  protected:
    void Update() override;
    void OnDisable() override;

  private:
    bool expanded_ = false;
    int highlightedOption_ = 0;
};

// Content-bound pointer events for objects that are not buttons (the on-screen sticks).
class EventTrigger final : public Behaviour, public PointerHandler {
    VM_COMPONENT(EventTrigger, Behaviour)
  public:
    UIEvent<> onPointerDown;
    UIEvent<> onPointerUp;
    void OnPointerDown(const PointerEventData&) override { onPointerDown.Invoke(); }
    void OnPointerUp(const PointerEventData&) override { onPointerUp.Invoke(); }
};

// A screen or panel that keyboard and gamepad navigation works in. The topmost one that is
// open (the last drawn: canvases by sorting order, then scene order) holds the selection; with
// none open, arrows and the stick are left to the game. Escape or B runs the panel's close
// action: `cancelButton` is pressed as a player would, then `onCancel` is called. `dimColor`
// is laid over everything drawn below the panel, so the play behind it recedes.
class UIPanel final : public Behaviour {
    VM_COMPONENT(UIPanel, Behaviour)
  public:
    Ref<Selectable> firstSelected;  // where navigation starts; else the top-left control
    Ref<Selectable> cancelButton;
    UIEvent<> onCancel;
    Color dimColor{0, 0, 0, 0};
    // Real seconds after the panel opens during which presses on it and the navigation keys
    // are ignored (and used up), so that a tap or key still meant for the screen before it
    // cannot act on it.
    float acceptInputAfterSeconds = 0;
    // Up and Down step through the panel's controls top to bottom (left to right within a
    // row) instead of to the nearest control that way, so that a control at the side of a
    // row is not skipped.
    bool stepInReadingOrder = false;

    bool hasCancelAction() const { return cancelButton || !onCancel.calls.empty(); }
    // Presses `cancelButton` (when active and interactable) and calls `onCancel`; false when
    // the panel has no close action or it could not run.
    bool Cancel();
    // False while the panel is still in its first `acceptInputAfterSeconds`.
    bool takesInput() const;
    // False when the object lies in a panel that does not take input yet.
    static bool TakesInputAt(const GameObject& object);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    float openedAt_ = 0;
};

// Moving the selection between the controls of the topmost open panel from the keyboard and a
// gamepad: arrows, the d-pad or the left stick move it to the nearest control in that
// direction (left and right change a selected slider instead); Enter or A presses the
// selected control (and opens or picks in a drop-down list); Escape or B closes an open list,
// else runs the panel's close action. Only active, interactable controls are ever selected. A
// pointer press hides the selection; the next navigation key brings it back.
class UINavigation {
  public:
    enum class Direction { Up, Down, Left, Right };

    // Reads this frame's keys and gamepad and acts on them; the input system calls it after
    // each frame's input. Presses it acts on are used up (Input::UseKeyDown).
    static void Update();

    // The same actions as calls (tests, scripts). Each returns whether it did something.
    static bool Move(Direction direction);
    static bool Submit();
    static bool Cancel();

    // The selected control, null when none is (or it is no longer active and interactable).
    static Selectable* selected();
    static void Select(Selectable* control);
    // Hides the selection (a pointer press); where it stood in covered panels is kept.
    static void ClearSelection();
    // Forgets the selection and where it stood anywhere (scene changes, tests).
    static void Reset();
    // The topmost open panel, or null.
    static UIPanel* topmostPanel();
    // The active, interactable controls of the topmost open panel, in scene order.
    static std::vector<Selectable*> Candidates();
    // The nearest candidate from `from` in a direction (null when there is none), judged on
    // the centres of their screen rectangles: ahead of it, weighing sideways offset double.
    static Selectable* FindNearest(const Selectable& from, Direction direction,
                                   const std::vector<Selectable*>& candidates);
};

// ---- the UI system --------------------------------------------------------------------------

class UISystem {
  public:
    // The primary pointer in screen pixels (origin top left). Events are dispatched at once.
    static void InjectPointer(const Vector2& screenPixels, bool down);
    // A finger other than the one the primary pointer follows: each such finger presses,
    // drags and clicks on its own (a thumb on the move stick while the other taps a button).
    // A finger's state ends when it lifts; one that lifts without having pressed means nothing.
    static void InjectTouch(int64_t finger, const Vector2& screenPixels, bool down);
    // True while the pointer is over a raycast target, or holds a press that began on one, and
    // for the rest of the frame in which such a press ended (what it pressed may be gone).
    static bool IsPointerOverUI();
    // The topmost raycast target under a screen point (pixels, origin top left), or null.
    static GameObject* Raycast(const Vector2& screenPixels);

    // Clicks a control as a player would (pointer down, up, click). Fails unless the object is
    // active and carries an interactable control.
    static bool Press(GameObject& object, std::string& error);

    // Immediate-mode labels, stacked from the top left; cleared after each drawn frame.
    static void DebugLabel(std::string text, int fontSize = 50);
    static const std::vector<std::pair<std::string, int>>& debugLabels();
    static void ClearDebugLabels();

    // Forgets the pointer state (tests and scene changes).
    static void Reset();
};

}  // namespace vm
