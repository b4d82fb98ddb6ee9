// UI widgets as data: reflection tables, layout, hit testing and pointer events. No GL here.

#include "platform/ui.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/ui/ui_layout.h"
#include "platform/log.h"
#include "platform/time.h"

namespace vm {

// Registers the widgets' fields, properties and operations by name, works out where widgets sit on
// screen, and turns pointer samples into widget events. Layout runs down from the canvas:
// ui::FrameOf and ui::ChildFrame build a rect and a matrix to bottom-left screen pixels, and hit
// testing runs that matrix backwards. InjectPointer and InjectTouch take top-left pixels and feed
// DispatchPointer, which raycasts on a press, remembers the target and sends the later drag,
// release and click to it. Pointer, touch and debug label state is shared by the whole program,
// and UISystem::Reset clears it.
VM_REFLECT(RectTransform) {
    b.Field("anchorMin", &Self::anchorMin);
    b.Field("anchorMax", &Self::anchorMax);
    b.Field("pivot", &Self::pivot);
    b.Field("anchoredPosition", &Self::anchoredPosition);
    b.Field("sizeDelta", &Self::sizeDelta);
}

VM_REFLECT(Canvas) {
    b.Field("renderMode", &Self::renderMode);
    b.Field("worldCamera", &Self::worldCamera);
    b.Field("referenceResolution", &Self::referenceResolution);
    b.Field("matchWidthOrHeight", &Self::matchWidthOrHeight);
    b.Field("sortingOrder", &Self::sortingOrder);
    b.Property("overflowingLabels", &Self::overflowingLabels);
}

VM_REFLECT(Graphic) {
    b.Field("color", &Self::color);
    b.Field("raycastTarget", &Self::raycastTarget);
}

VM_REFLECT(Image) {
    b.Field("sprite", &Self::sprite);
    b.Field("cornerRadius", &Self::cornerRadius);
    b.Field("preserveAspect", &Self::preserveAspect);
}

VM_REFLECT(Text) {
    b.Field("text", &Self::text);
    b.Field("fontSize", &Self::fontSize);
    b.Field("fontStyle", &Self::fontStyle);
    b.Field("alignment", &Self::alignment);
    b.Field("wrap", &Self::wrap);
    b.Field("lineSpacing", &Self::lineSpacing);
    b.Field("outlineColor", &Self::outlineColor);
    b.Field("outlineWidth", &Self::outlineWidth);
    b.Field("shadowColor", &Self::shadowColor);
    b.Field("shadowOffset", &Self::shadowOffset);
    b.Field("bestFit", &Self::bestFit);
    b.Field("minFontSize", &Self::minFontSize);
    b.Property("overflowing", &Self::overflowing);
    b.Property("drawnFontSize", &Self::drawnFontSize);
}

VM_REFLECT(Selectable) {
    b.Field("interactable", &Self::interactable);
    b.Field("targetGraphic", &Self::targetGraphic);
    b.Field("normalColor", &Self::normalColor);
    b.Field("highlightedColor", &Self::highlightedColor);
    b.Field("pressedColor", &Self::pressedColor);
    b.Field("disabledColor", &Self::disabledColor);
    // Worked out afresh from interactability, press and selection on every query, so there is a
    // getter and no setter.
    b.Property("selectionState", &Self::selectionState);
}

VM_REFLECT(Button) {
    b.Field("onClick", &Self::onClick);
}

VM_REFLECT(Slider) {
    b.Field("minValue", &Self::minValue);
    b.Field("maxValue", &Self::maxValue);
    b.Field("wholeNumbers", &Self::wholeNumbers);
    b.Field("value", &Self::value);
    b.Field("fillRect", &Self::fillRect);
    b.Field("handleRect", &Self::handleRect);
    b.Field("onValueChanged", &Self::onValueChanged);
    // "value" names the bare data member, while "Value" goes through setValue, which clamps,
    // rounds and fires onValueChanged.
    b.Property("Value", &Self::getValue, &Self::setValue);
}

VM_REFLECT(Dropdown) {
    b.Field("options", &Self::options);
    b.Field("value", &Self::value);
    b.Field("captionText", &Self::captionText);
    b.Field("onValueChanged", &Self::onValueChanged);
    // As with Slider, only the capitalised name clamps the index and notifies. The bare member can
    // hold an index outside options, which Update guards against.
    b.Property("Value", &Self::getValue, &Self::setValue);
}

VM_REFLECT(UIPanel) {
    b.Field("firstSelected", &Self::firstSelected);
    b.Field("cancelButton", &Self::cancelButton);
    b.Field("onCancel", &Self::onCancel);
    b.Field("dimColor", &Self::dimColor);
    b.Field("acceptInputAfterSeconds", &Self::acceptInputAfterSeconds);
    b.Field("stepInReadingOrder", &Self::stepInReadingOrder);
    // Registered by name so that a bound call can give it as its operation.
    b.Operation("Cancel", &Self::Cancel);
}

VM_REFLECT(EventTrigger) {
    b.Field("onPointerDown", &Self::onPointerDown);
    b.Field("onPointerUp", &Self::onPointerUp);
}

// ---- bound calls ----------------------------------------------------------------------------

namespace {

// Resolves reference arguments against the live scene ("/a/b" or "/a/b:Type").
class SceneContext final : public LoadContext {
  public:
    // A type named after the colon wins over the wanted one. With neither, the object itself is
    // returned; otherwise the component of that type on it. Failures return null with error filled
    // in.
    Object* ResolveReference(const std::string& path, const TypeInfo* wanted,
                             std::string& error) override {
        if (!Scene::HasCurrent()) {
            error = "no scene";
            return nullptr;
        }
        const size_t colon = path.find(':');
        // Without a colon the position is npos, and substr then yields the whole path.
        GameObject* go = Scene::Current().Find(path.substr(0, colon));
        if (!go) {
            error = "no object at " + path;
            return nullptr;
        }
        const TypeInfo* type = wanted;
        if (colon != std::string::npos) {
            type = TypeRegistry::Find(path.substr(colon + 1));
            if (!type) {
                error = "unknown type in " + path;
                return nullptr;
            }
        }
        if (!type) {
            return go;
        }
        Component* c = go->GetComponent(*type);
        if (!c) {
            error = path + " has no " + type->name;
        }
        return c;
    }
    // The scene is already live here, so the fixup runs at once instead of waiting for a load to
    // finish. Nothing is returned to the caller, so a failure goes to the log.
    void Defer(std::function<bool(std::string&)> fixup) override {
        std::string error;
        if (!fixup(error)) {
            Log::Error("ui: " + error);
        }
    }
};

}  // namespace

Json FieldTraits<PersistentCall>::Save(const PersistentCall& c) {
    Json o = Json::object();
    o["target"] = FieldTraits<Ref<Component>>::Save(c.target);
    o["operation"] = c.operation;
    // The key is left out when there are no arguments, and Load reads a missing key as an empty
    // list.
    if (!c.arguments.empty()) {
        o["arguments"] = c.arguments;
    }
    return o;
}

bool FieldTraits<PersistentCall>::Load(PersistentCall& out, const Json& j, LoadContext& ctx,
                                       std::string& err) {
    if (!j.is_object() || !j.contains("target") || !j.contains("operation")) {
        return detail::TypeError(err, "{\"target\": PATH, \"operation\": NAME}", j);
    }
    // Unknown keys are an error, so a misspelt "arguments" is reported instead of quietly giving a
    // call without arguments.
    for (const auto& [key, value] : j.items()) {
        if (key != "target" && key != "operation" && key != "arguments" && key != "argument") {
            err = "." + key + ": a bound call has no field " + key;
            return false;
        }
    }
    if (!FieldTraits<std::string>::Load(out.operation, j["operation"], ctx, err)) {
        err = ".operation: " + err;
        return false;
    }
    // The target object may already hold a call, and its old arguments must not mix with the new
    // ones.
    out.arguments.clear();
    if (j.contains("arguments")) {
        if (!j["arguments"].is_array()) {
            return detail::TypeError(err, "a list of arguments", j["arguments"]);
        }
        for (const Json& a : j["arguments"]) {
            out.arguments.push_back(a);
        }
    } else if (j.contains("argument")) {
        // A single "argument" is shorthand for a list of one, read only when "arguments" is
        // absent. Save writes it back in the list form.
        out.arguments.push_back(j["argument"]);
    }
    if (!FieldTraits<Ref<Component>>::Load(out.target, j["target"], ctx, err)) {
        err = ".target: " + err;
        return false;
    }
    return true;
}

void FieldTraits<PersistentCall>::Remap(PersistentCall& c, const RemapTable& table) {
    FieldTraits<Ref<Component>>::Remap(c.target, table);
}

// Looks the operation up by name on the target's runtime type at each call, so a bad name shows up
// here and not at load. Returns false with error set when the target is gone, the operation is
// unknown or the operation itself fails.
bool detail::InvokePersistentCall(const PersistentCall& call, const Json* value,
                                  std::string& error) {
    Component* target = call.target.get();
    if (!target) {
        error = "the target of " + call.operation + " is missing";
        return false;
    }
    const OperationInfo* op = target->type().FindOperation(call.operation);
    if (!op) {
        error = target->type().name + " has no operation " + call.operation;
        return false;
    }
    std::vector<Json> args = call.arguments;
    // The event's own value is passed on only when the call stores no arguments and the operation
    // takes exactly one. A slider at 0.7 bound to a one-argument operation passes 0.7; had the
    // call stored 5, it would pass 5.
    if (args.empty() && op->arity == 1 && value) {
        args.push_back(*value);
    }
    SceneContext ctx;
    Json result;
    if (!op->invoke(*target, args, ctx, result, error)) {
        error = target->type().name + "." + call.operation + ": " + error;
        return false;
    }
    return true;
}

void detail::ReportCallFailure(const std::string& error) {
    Log::Error("ui: " + error);
}

// ---- layout ---------------------------------------------------------------------------------

UIMatrix UIMatrix::operator*(const UIMatrix& o) const {
    // The product applies o first and this matrix second, which is why a child's local matrix
    // stands on the right in ChildFrame.
    UIMatrix r;
    r.col0 = col0 * o.col0.x + col1 * o.col0.y;
    r.col1 = col0 * o.col1.x + col1 * o.col1.y;
    r.offset = Apply(o.offset);
    return r;
}

UIMatrix UIMatrix::Inverse() const {
    const float det = col0.x * col1.y - col1.x * col0.y;
    UIMatrix r;
    // A widget scaled to zero on an axis has no inverse. Both columns become zero, which avoids
    // the division and sends every point to one place.
    if (std::abs(det) < 1e-12f) {
        r.col0 = r.col1 = {0, 0};
        return r;
    }
    const float inv = 1.0f / det;
    r.col0 = Vector2(col1.y, -col0.y) * inv;
    r.col1 = Vector2(-col1.x, col0.x) * inv;
    // The translation is undone after the inverse columns are known, so that the old offset maps
    // back to the origin.
    r.offset = -(r.col0 * offset.x + r.col1 * offset.y);
    return r;
}

float UIMatrix::scale() const {
    // The square root of the area factor, so rotation leaves it unchanged and uneven scales
    // average geometrically: 2 across and 8 up give 4.
    return std::sqrt(std::abs(col0.x * col1.y - col1.x * col0.y));
}

namespace ui {

// A camera canvas takes its camera's pixel size. If its camera is not set, it falls back to the
// screen size like the other modes.
Vector2 CanvasPixels(const Canvas& c) {
    if (c.renderMode == CanvasRenderMode::ScreenSpaceCamera) {
        if (const Camera* cam = c.worldCamera.get()) {
            return {static_cast<float>(cam->pixelWidth()), static_cast<float>(cam->pixelHeight())};
        }
    }
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

// Climbs the parents until it meets a canvas, then applies ChildFrame on the way back down. A
// canvas starts a fresh frame from its scale factor, whatever its own RectTransform says. A root
// without a canvas is anchored in a screen-sized rect.
Frame FrameOf(const GameObject& go) {
    if (const Canvas* canvas = go.GetComponent<Canvas>()) {
        const float s = canvas->scaleFactor();
        Frame f;
        f.toScreen.col0 = {s, 0};
        f.toScreen.col1 = {0, s};
        f.rect = canvas->rect();
        f.canvas = canvas;
        return f;
    }
    Transform* parent = go.transform().parent();
    Frame pf;
    if (parent) {
        pf = FrameOf(parent->gameObject());
    } else {
        pf.rect = {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    }
    return ChildFrame(pf, go);
}

// Places a child in its parent's rect. In an 800 by 600 parent at 0,0, with anchors and pivot at
// 0.5, sizeDelta 200 by 100 and anchoredPosition 0,50, both anchor points are 400,300, the pivot
// lands on 400,350 and the rect is -100,-50,200,100. An object without a RectTransform passes its
// parent's frame on unchanged.
Frame ChildFrame(const Frame& pf, const GameObject& go) {
    const RectTransform* rt = go.GetComponent<RectTransform>();
    if (!rt) {
        return pf;
    }
    const Rect& pr = pf.rect;
    const Vector2 psize(pr.width, pr.height);
    const Vector2 amin = pr.min() + rt->anchorMin * psize;
    const Vector2 amax = pr.min() + rt->anchorMax * psize;
    // With both anchors together sizeDelta is the size itself; with the anchors apart it is added
    // to the stretch between them.
    const Vector2 size = (amax - amin) + rt->sizeDelta;
    const Transform& t = go.transform();
    const Vector2 pivotPoint = amin + (amax - amin) * rt->pivot + rt->anchoredPosition +
                               Vector2(t.localPosition().x, t.localPosition().y);
    float angle = t.localEulerAngles().z * kDegToRad;
    const Vector3 s = t.localScale();
    UIMatrix local;
    local.col0 = Vector2(std::cos(angle), std::sin(angle)) * s.x;
    local.col1 = Vector2(-std::sin(angle), std::cos(angle)) * s.y;
    local.offset = pivotPoint;
    Frame f;
    f.toScreen = pf.toScreen * local;
    // The rect is measured from the pivot, which is the local origin, so rotation and scale turn
    // about the pivot.
    f.rect = {-size.x * rt->pivot.x, -size.y * rt->pivot.y, size.x, size.y};
    f.canvas = pf.canvas;
    return f;
}

Rect ScreenBounds(const Frame& f) {
    // Under rotation or a negative scale any corner can be the outermost, so the bounds are taken
    // over all four.
    const Vector2 c[4] = {
        f.toScreen.Apply(f.rect.min()), f.toScreen.Apply({f.rect.x + f.rect.width, f.rect.y}),
        f.toScreen.Apply(f.rect.max()), f.toScreen.Apply({f.rect.x, f.rect.y + f.rect.height})};
    Vector2 lo = c[0], hi = c[0];
    for (const Vector2& p : c) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

float GroupAlpha(const GameObject& go) {
    return CanvasGroup::EffectiveAlpha(go);
}

// One group with the flag off, on the object or any ancestor, is enough to refuse. The member
// pointer lets the same climb serve both interactable and blocksRaycasts.
bool GroupsAllow(const GameObject& go, bool CanvasGroup::*flag) {
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        for (const auto& c : t->gameObject().components()) {
            if (const auto* g = dynamic_cast<const CanvasGroup*>(c.get());
                g && g->alive() && !(g->*flag)) {
                return false;
            }
        }
    }
    return true;
}

std::vector<Canvas*> ActiveCanvases() {
    std::vector<Canvas*> out;
    if (!Scene::HasCurrent()) {
        return out;
    }
    for (Canvas* c : Scene::Current().FindObjectsOfType<Canvas>()) {
        // Nested canvases are drawn as part of their parent's tree.
        if (c->isActiveAndEnabled() &&
            !(c->transform().parent() &&
              c->transform().parent()->gameObject().GetComponentInParent<Canvas>())) {
            out.push_back(c);
        }
    }
    // Lowest sortingOrder first, which is drawing order. The sort is stable, so canvases with
    // equal orders keep the order in which the scene returned them.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder < b->sortingOrder;
    });
    return out;
}

// Visits a parent before its children and siblings in order, so whatever comes later is drawn over
// what came before. Raycast and CollectCanvases both depend on this order to agree on what is on
// top. The frame is handed down, which saves climbing to the canvas again for each object.
void Walk(const GameObject& go, const Frame& frame,
          const std::function<void(const GameObject&, const Frame&)>& visit) {
    if (!go.activeInHierarchy()) {
        return;
    }
    visit(go, frame);
    for (Transform* child : go.transform().children()) {
        const GameObject& c = child->gameObject();
        if (c.activeSelf()) {
            Walk(c, ChildFrame(frame, c), visit);
        }
    }
}

}  // namespace ui

Rect RectTransform::rect() const {
    return ui::FrameOf(gameObject()).rect;
}

UIMatrix RectTransform::localToScreen() const {
    return ui::FrameOf(gameObject()).toScreen;
}

Rect RectTransform::screenRect() const {
    return ui::ScreenBounds(ui::FrameOf(gameObject()));
}

// Solves ChildFrame's size formula for sizeDelta. In a parent 800 wide with anchors at 0 and 1,
// asking for 300 stores -500, and layout later gives 800 - 500 = 300. Changing the anchors or the
// parent's size afterwards changes the result.
void RectTransform::SetSize(const Vector2& size) {
    const Transform* parent = transform().parent();
    Vector2 psize(0);
    if (parent) {
        const Rect pr = ui::FrameOf(parent->gameObject()).rect;
        psize = {pr.width, pr.height};
    }
    sizeDelta = size - (anchorMax - anchorMin) * psize;
}

// Blends the width and height ratios in log space, so doubling and halving weigh the same. For
// 2160 by 1920 pixels against 1080 by 1920 the logs are 1 and 0: match 0 gives 2, match 1 gives 1
// and match 0.5 gives about 1.41. A reference without a positive size means no scaling.
float Canvas::ScaleFor(const Vector2& pixels, const Vector2& reference, float match) {
    if (reference.x <= 0 || reference.y <= 0) {
        return 1;
    }
    const float lw = std::log2(pixels.x / reference.x);
    const float lh = std::log2(pixels.y / reference.y);
    return std::exp2(lw + (lh - lw) * Clamp01(match));
}

Vector2 Canvas::pixelSize() const {
    return ui::CanvasPixels(*this);
}

float Canvas::scaleFactor() const {
    return ScaleFor(pixelSize(), referenceResolution, matchWidthOrHeight);
}

// The canvas size in its own units, so that multiplying by the scale factor in FrameOf covers the
// pixels exactly: 2160 by 1920 at scale 2 is 1080 by 960.
Rect Canvas::rect() const {
    const Vector2 p = pixelSize() / scaleFactor();
    return {0, 0, p.x, p.y};
}

// ---- widgets --------------------------------------------------------------------------------

Color Graphic::effectiveColor() const {
    Color c{color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
    // Group fading touches alpha alone and is clamped last, after colour and tint have been
    // multiplied.
    c.a = Clamp01(c.a * ui::GroupAlpha(gameObject()));
    return c;
}

// Three conditions must hold: the control's own flag, being active and enabled, and no group above
// it with interactable off.
bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() &&
           ui::GroupsAllow(gameObject(), &CanvasGroup::interactable);
}

void Selectable::Awake() {
    // A graphic that was set beforehand is kept. Otherwise the control tints the one on its own
    // object, if there is one.
    if (!targetGraphic) {
        targetGraphic = GetComponent<Graphic>();
    }
}

// The order of the tests is the priority: a disabled control never shows as pressed, and a press
// hides the selection highlight.
SelectionState Selectable::selectionState() const {
    if (!IsInteractable()) {
        return SelectionState::Disabled;
    }
    if (isPressed()) {
        return SelectionState::Pressed;
    }
    return UINavigation::selected() == this ? SelectionState::Highlighted : SelectionState::Normal;
}

Color Selectable::stateColor() const {
    switch (selectionState()) {
        case SelectionState::Disabled:
            return disabledColor;
        case SelectionState::Pressed:
            return pressedColor;
        case SelectionState::Highlighted:
            return highlightedColor;
        case SelectionState::Normal:
            break;
    }
    return normalColor;
}

void Selectable::Update() {
    // Counts the remaining press time down in unscaled time and stops at zero.
    pressedFor_ = std::max(0.0f, pressedFor_ - Time::unscaledDeltaTime());
    if (Graphic* g = targetGraphic.get()) {
        // The state goes into tint, which effectiveColor multiplies in, so the graphic's own color
        // is never overwritten.
        g->tint = stateColor();
    }
}

void Button::OnPointerClick(const PointerEventData&) {
    // Send checks only that the component is enabled, so the button's flag and its groups have to
    // be tested here, at the moment of the click.
    if (IsInteractable()) {
        onClick.Invoke();
    }
}

void Slider::SetValueWithoutNotify(float v) {
    // The bounds may be given in reverse. std::clamp needs the lower one first, so they are sorted
    // here.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) {
        v = std::round(v);
    }
    value = v;
}

// Compares the value after clamping and rounding, so onValueChanged fires only on a real change.
// With wholeNumbers on and the value at 3, setting 3.4 rounds to 3 and stays silent.
void Slider::setValue(float v) {
    const float before = value;
    SetValueWithoutNotify(v);
    if (value != before) {
        onValueChanged.Invoke(value);
    }
}

// Equal bounds give 0 instead of a division by zero. Reversed bounds work too: from 10 to 0, a
// value of 7 is -3 / -10 = 0.3.
float Slider::normalizedValue() const {
    return maxValue == minValue ? 0 : Clamp01((value - minValue) / (maxValue - minValue));
}

void Slider::SetFromPointer(const Vector2& screenTopLeft) {
    if (!IsInteractable()) {
        return;
    }
    const ui::Frame f = ui::FrameOf(gameObject());
    // Pointer positions count down from the top, while frames count up from the bottom.
    const Vector2 p(screenTopLeft.x, static_cast<float>(Screen::height()) - screenTopLeft.y);
    const Vector2 local = f.toScreen.Inverse().Apply(p);
    if (f.rect.width > 0) {
        // The fraction runs along the slider's own x axis, so it also follows a rotated slider.
        // With a width of 200 and the pivot at 0.5 the rect starts at -100, and a local x of 50
        // gives 150 / 200 = 0.75.
        setNormalizedValue(Clamp01((local.x - f.rect.x) / f.rect.width));
    }
}

void Slider::OnPointerDown(const PointerEventData& e) {
    Selectable::OnPointerDown(e);
    SetFromPointer(e.position);
}

// DispatchPointer keeps sending drags to the pressed object after the pointer has left it, and the
// clamp in SetFromPointer then holds the slider at its end.
void Slider::OnDrag(const PointerEventData& e) {
    SetFromPointer(e.position);
}

void Slider::Update() {
    // The base update has to run as well, since it applies the state colour and counts down the
    // press.
    Selectable::Update();
    const float t = normalizedValue();
    if (RectTransform* fill = fillRect.get()) {
        fill->anchorMin.x = 0;
        // Only the anchors move. ChildFrame turns them into a share of the parent's width, so at
        // 0.25 in a parent 400 wide the fill's right anchor sits at 100.
        fill->anchorMax.x = t;
    }
    if (RectTransform* handle = handleRect.get()) {
        handle->anchorMin.x = handle->anchorMax.x = t;
    }
}

// Clamps the index into options, or sets 0 when there are none, in which case the caption is left
// as it is.
void Dropdown::SetValueWithoutNotify(int v) {
    value = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    if (Text* caption = captionText.get(); caption && !options.empty()) {
        caption->text = options[static_cast<size_t>(value)];
    }
}

void Dropdown::setValue(int v) {
    const int before = value;
    SetValueWithoutNotify(v);
    if (value != before) {
        onValueChanged.Invoke(value);
    }
}

// Rows hang below the box in bottom-left screen pixels, each as large as the box. For a box at y
// 500 and 40 high, row 0 starts at 460 and row 1 at 420. Pointer picking and drawing both use
// these rects, so they must stay in the same space.
std::vector<Rect> Dropdown::optionRects() const {
    std::vector<Rect> out;
    const Rect r = ui::ScreenBounds(ui::FrameOf(gameObject()));
    for (size_t i = 0; i < options.size(); ++i) {
        out.push_back({r.x, r.y - r.height * static_cast<float>(i + 1), r.width, r.height});
    }
    return out;
}

// Stops at the first and last row instead of wrapping round. It moves the highlight only and
// leaves value alone.
void Dropdown::MoveHighlightedOption(int step) {
    if (!options.empty()) {
        highlightedOption_ =
            std::clamp(highlightedOption_ + step, 0, static_cast<int>(options.size()) - 1);
    }
}

void Dropdown::OnPointerClick(const PointerEventData&) {
    if (!IsInteractable()) {
        return;
    }
    if (expanded_) {
        Hide();
    } else {
        Show();
    }
}

void Dropdown::Update() {
    Selectable::Update();
    // Refreshed on each update so that a direct write to value or options reaches the caption too.
    // Such a write skips the clamp, hence the range test.
    if (Text* caption = captionText.get();
        caption && !options.empty() && value >= 0 && static_cast<size_t>(value) < options.size()) {
        caption->text = options[static_cast<size_t>(value)];
    }
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // Otherwise the list would still count as open when the control is enabled again.
    expanded_ = false;
}

// ---- pointer routing ------------------------------------------------------------------------

namespace {

struct PointerState {
    // The state at the previous sample. Comparing it with the new one tells a press, a hold and a
    // release apart.
    bool down = false;
    bool pressOnUI = false;
    // A press the interface took stays its own for the rest of the frame it ended in: a quick
    // click comes down and up within one frame, and the button it pressed may have closed the
    // panel under the pointer before the game asks where the press went.
    bool endedPressOnUI = false;
    int64_t pressEndedFrame = -1;
    Vector2 position{0, 0};
    Vector2 pressPosition{0, 0};
    // A press can outlast its target, so this is a Ref and is read again through get() at each
    // later sample.
    Ref<GameObject> pressTarget;
};
PointerState gPointer;
// The fingers beyond the primary pointer's, while they are down.
std::map<int64_t, PointerState> gTouches;
// Declared ahead for InjectTouch and InjectPointer, which stand before its body.
void DispatchPointer(PointerState& s, const Vector2& pos, bool down);
std::vector<std::pair<std::string, int>> gDebugLabels;

bool HasHandler(const GameObject& go) {
    for (const auto& c : go.components()) {
        if (dynamic_cast<PointerHandler*>(c.get()) && c->alive()) {
            return true;
        }
    }
    return false;
}

// The graphic that was hit is often a label or picture inside a control, so this climbs to the
// nearest object with a pointer handler. Null when nothing was hit or nothing on the way up
// handles pointers.
GameObject* HandlerTarget(GameObject* hit) {
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) {
        if (HasHandler(t->gameObject())) {
            return &t->gameObject();
        }
    }
    return nullptr;
}

template <class F>
void Send(GameObject* target, F&& call) {
    if (!target) {
        return;
    }
    // Handlers may add components while they run, so the loop goes over a copy of the list. Each
    // component is then tested just before its call, since an earlier handler may have destroyed
    // or disabled it.
    std::vector<Component*> handlers;
    for (const auto& c : target->components()) {
        handlers.push_back(c.get());
    }
    for (Component* c : handlers) {
        if (!c->alive()) {
            continue;
        }
        auto* b = dynamic_cast<Behaviour*>(c);
        if (b && !b->isActiveAndEnabled()) {
            continue;
        }
        if (auto* h = dynamic_cast<PointerHandler*>(c)) {
            call(*h);
        }
    }
}

std::vector<Dropdown*> ExpandedDropdowns() {
    std::vector<Dropdown*> out;
    if (Scene::HasCurrent()) {
        for (Dropdown* d : Scene::Current().FindObjectsOfType<Dropdown>()) {
            if (d->isExpanded()) {
                out.push_back(d);
            }
        }
    }
    return out;
}

// The pointer in the bottom-left pixel space of the overlay.
Vector2 Flip(const Vector2& topLeft) {
    return {topLeft.x, static_cast<float>(Screen::height()) - topLeft.y};
}

}  // namespace

// Goes through the canvases from the front to the back and returns the graphic drawn last under
// the point in the first canvas that has one. The result is the graphic's own object; finding its
// handler is left to HandlerTarget.
GameObject* UISystem::Raycast(const Vector2& screenPixels) {
    const Vector2 p = Flip(screenPixels);
    std::vector<Canvas*> canvases = ui::ActiveCanvases();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* canvas = *it;
        // Canvases drawn into pictures take no pointer.
        if (canvas->renderMode == CanvasRenderMode::ScreenSpaceCamera && canvas->worldCamera &&
            canvas->worldCamera->targetTexture) {
            continue;
        }
        GameObject* hit = nullptr;
        ui::Walk(canvas->gameObject(), ui::FrameOf(canvas->gameObject()),
                 [&](const GameObject& go, const ui::Frame& f) {
                     const Graphic* g = go.GetComponent<Graphic>();
                     if (!g || !g->raycastTarget || !g->isActiveAndEnabled()) {
                         return;
                     }
                     if (!ui::GroupsAllow(go, &CanvasGroup::blocksRaycasts)) {
                         return;
                     }
                     // Testing in the widget's local space keeps the hit exact for rotated and
                     // scaled widgets, where the screen bounds would be too large.
                     const Vector2 local = f.toScreen.Inverse().Apply(p);
                     if (f.rect.Contains(local)) {
                         hit = const_cast<GameObject*>(&go);  // the last drawn is on top
                     }
                 });
        if (hit) {
            return hit;
        }
    }
    return nullptr;
}

void UISystem::InjectTouch(int64_t finger, const Vector2& pos, bool down) {
    auto it = gTouches.find(finger);
    if (it == gTouches.end()) {
        if (!down) {
            // A release for a finger that was never seen down has nothing to end.
            return;
        }
        it = gTouches.emplace(finger, PointerState{}).first;
        // Starts the finger where it lands, so its first delta is zero and not the distance from
        // 0,0.
        it->second.position = pos;
    }
    DispatchPointer(it->second, pos, down);
    if (!down) {
        // The entry must outlive the dispatch above, which still needs the press target for the
        // release and the click.
        gTouches.erase(finger);
    }
}

void UISystem::InjectPointer(const Vector2& pos, bool down) {
    DispatchPointer(gPointer, pos, down);
}

namespace {

void DispatchPointer(PointerState& s, const Vector2& pos, bool down) {
    // Taken before position is overwritten on the next line.
    const Vector2 delta = pos - s.position;
    s.position = pos;
    PointerEventData e;
    e.position = pos;
    e.delta = delta;
    e.pressPosition = s.pressPosition;

    if (down && !s.down) {
        // A touch or click means the player left the keys: the highlight goes until they are back.
        UINavigation::ClearSelection();
        s.down = true;
        s.pressPosition = e.pressPosition = pos;
        // An open list takes the press first: a row picks, anywhere else closes it.
        for (Dropdown* d : ExpandedDropdowns()) {
            const auto rows = d->optionRects();
            for (size_t i = 0; i < rows.size(); ++i) {
                if (rows[i].Contains(Flip(pos))) {
                    // The list is closed first, so onValueChanged handlers run after Hide.
                    d->Hide();
                    d->setValue(static_cast<int>(i));
                    s.pressOnUI = true;
                    // The press belongs to the interface but has no target, so its release cannot
                    // click whatever lies beneath the list.
                    s.pressTarget.reset();
                    return;
                }
            }
            // A press on the dropdown's own box leaves the list open here, because the click that
            // follows toggles it. Closing it now would make that click open it again. A press
            // elsewhere closes the list and still goes on to the raycast below.
            if (!ui::ScreenBounds(ui::FrameOf(d->gameObject())).Contains(Flip(pos))) {
                d->Hide();
            }
        }
        GameObject* hit = UISystem::Raycast(pos);
        // Set from the hit and not from the handler, so a plain background graphic also keeps the
        // press from the game.
        s.pressOnUI = hit != nullptr;
        // A panel that has only just opened swallows the press.
        GameObject* target = hit && !UIPanel::TakesInputAt(*hit) ? nullptr : HandlerTarget(hit);
        s.pressTarget = target;
        e.pressed = target;
        Send(target, [&](PointerHandler& h) { h.OnPointerDown(e); });
    } else if (down && s.down) {
        // Holding still sends nothing. Drags go to the object that took the press, wherever the
        // pointer is now.
        if (GameObject* target = s.pressTarget.get(); target && delta != Vector2(0, 0)) {
            e.pressed = target;
            Send(target, [&](PointerHandler& h) { h.OnDrag(e); });
        }
    } else if (!down && s.down) {
        s.down = false;
        GameObject* target = s.pressTarget.get();
        e.pressed = target;
        Send(target, [&](PointerHandler& h) { h.OnPointerUp(e); });
        // A click needs the release to resolve to the same handler as the press. Pressing a
        // button's label and releasing on its background counts, since both climb to the button;
        // sliding off it does not.
        if (target && HandlerTarget(UISystem::Raycast(pos)) == target) {
            Send(target, [&](PointerHandler& h) { h.OnPointerClick(e); });
        }
        s.pressTarget.reset();
        s.endedPressOnUI = s.pressOnUI;
        s.pressEndedFrame = Time::frameCount();
        s.pressOnUI = false;
    }
}

}  // namespace

// Asks about the primary pointer only. A press that began on the interface counts until the end of
// the frame it was released in. In other cases the answer is whatever lies under the pointer now,
// even during a press that began outside.
bool UISystem::IsPointerOverUI() {
    const PointerState& s = gPointer;
    if (s.down ? s.pressOnUI : s.endedPressOnUI && s.pressEndedFrame == Time::frameCount()) {
        return true;
    }
    return Raycast(gPointer.position) != nullptr;
}

// Presses a control from code by sending down, up and click straight to it. There is no raycast,
// so another widget covering it makes no difference, and the shared pointer state stays as it was.
bool UISystem::Press(GameObject& object, std::string& error) {
    if (!object.alive() || !object.activeInHierarchy()) {
        error = object.name() + " is not active";
        return false;
    }
    Selectable* control = object.GetComponent<Selectable>();
    if (!control) {
        error = object.name() + " has no button";
        return false;
    }
    if (!control->IsInteractable()) {
        error = object.name() + " is not interactable";
        return false;
    }
    PointerEventData e;
    const Rect r = ui::ScreenBounds(ui::FrameOf(object));
    // The centre is in bottom-left pixels and events carry top-left ones, so y is flipped back.
    e.position =
        e.pressPosition = {r.center().x, static_cast<float>(Screen::height()) - r.center().y};
    e.pressed = &object;
    Send(&object, [&](PointerHandler& h) { h.OnPointerDown(e); });
    Send(&object, [&](PointerHandler& h) { h.OnPointerUp(e); });
    Send(&object, [&](PointerHandler& h) { h.OnPointerClick(e); });
    return true;
}

void UISystem::DebugLabel(std::string text, int fontSize) {
    gDebugLabels.emplace_back(std::move(text), fontSize);
}

const std::vector<std::pair<std::string, int>>& UISystem::debugLabels() {
    return gDebugLabels;
}

void UISystem::ClearDebugLabels() {
    gDebugLabels.clear();
}

// A press in progress is dropped without an OnPointerUp to its target.
void UISystem::Reset() {
    gPointer = PointerState{};
    gTouches.clear();
    UINavigation::Reset();
    gDebugLabels.clear();
}

}  // namespace vm
