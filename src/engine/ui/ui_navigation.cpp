// Keyboard and gamepad navigation of menus: which panel holds the selection, where an arrow
// moves it, what Enter and Escape do. Plain math on the UI components, so it runs headless.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ui/ui_layout.h"
#include "platform/input.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace vm {

namespace {

struct NavigationState {
    Ref<Selectable> selected;
    Ref<UIPanel> scope;  // the panel the selection was made in
    // Where the selection stood in panels that another panel opened over: closing that one
    // gives the selection back to the control that opened it.
    std::vector<std::pair<Ref<UIPanel>, Ref<Selectable>>> covered;
    int heldDirection = -1;
    float repeatIn = 0;  // unscaled seconds until a held direction moves again
};
NavigationState gNav;
// The panels that are enabled and active, so finding the topmost one searches no scene.
std::vector<UIPanel*> gOpenPanels;

constexpr float kStickThreshold = 0.5f;
constexpr float kRepeatDelay = 0.4f;
constexpr float kRepeatInterval = 0.12f;

Vector2 DirectionVector(UINavigation::Direction d) {
    switch (d) {
        case UINavigation::Direction::Up:
            return {0, 1};
        case UINavigation::Direction::Down:
            return {0, -1};
        case UINavigation::Direction::Left:
            return {-1, 0};
        case UINavigation::Direction::Right:
            break;
    }
    return {1, 0};
}

Vector2 CentreOf(const Selectable& s) {
    return ui::ScreenBounds(ui::FrameOf(s.gameObject())).center();
}

// The canvas a panel is drawn with: the outermost one above it.
const Canvas* RootCanvas(const GameObject& go) {
    const Canvas* root = nullptr;
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        if (const Canvas* c = t->gameObject().GetComponent<Canvas>()) {
            root = c;
        }
    }
    return root;
}

// Where an object comes in the drawing order: its canvas's sorting order, then its path of
// sibling indices from the scene root (a parent before its children, earlier siblings first).
struct DrawKey {
    int sortingOrder = 0;
    std::vector<size_t> path;
    bool operator<(const DrawKey& o) const {
        if (sortingOrder != o.sortingOrder) {
            return sortingOrder < o.sortingOrder;
        }
        return path < o.path;
    }
};

DrawKey KeyOf(const GameObject& go, const Canvas& canvas) {
    DrawKey key;
    key.sortingOrder = canvas.sortingOrder;
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        if (t->parent()) {
            key.path.push_back(t->GetSiblingIndex());
        } else {
            const auto& roots = Scene::Current().roots();
            key.path.push_back(static_cast<size_t>(
                std::find(roots.begin(), roots.end(), &t->gameObject()) - roots.begin()));
        }
    }
    std::reverse(key.path.begin(), key.path.end());
    return key;
}

bool Inside(const Selectable& control, const UIPanel& panel) {
    return control.transform().IsChildOf(&panel.transform()) ||
           &control.transform() == &panel.transform();
}

Selectable* DefaultIn(const UIPanel& panel, const std::vector<Selectable*>& candidates) {
    if (Selectable* first = panel.firstSelected.get();
        first && std::find(candidates.begin(), candidates.end(), first) != candidates.end()) {
        return first;
    }
    // The top-left control: highest first, then leftmost (a few pixels count as one row).
    Selectable* best = nullptr;
    Vector2 bestAt{0, 0};
    for (Selectable* c : candidates) {
        const Vector2 at = CentreOf(*c);
        if (!best || at.y > bestAt.y + 2 || (std::abs(at.y - bestAt.y) <= 2 && at.x < bestAt.x)) {
            best = c;
            bestAt = at;
        }
    }
    return best;
}

// The selection, if it still belongs to the topmost open panel; else none.
Selectable* CurrentIn(const UIPanel& panel) {
    Selectable* s = UINavigation::selected();
    return s && Inside(*s, panel) ? s : nullptr;
}

void SelectIn(UIPanel& panel, Selectable* control) {
    gNav.selected = control;
    gNav.scope = control ? &panel : nullptr;
}

void Remember(UIPanel& panel, Selectable& control) {
    std::erase_if(gNav.covered, [&](const auto& e) { return !e.first || e.first.get() == &panel; });
    gNav.covered.emplace_back(&panel, &control);
}

// The control last selected in `panel` before another panel covered it, while it is still
// there to select; forgotten once asked for.
Selectable* Recall(const UIPanel& panel, const std::vector<Selectable*>& candidates) {
    Selectable* found = nullptr;
    for (const auto& [p, control] : gNav.covered) {
        if (p.get() == &panel && control &&
            std::find(candidates.begin(), candidates.end(), control.get()) != candidates.end()) {
            found = control.get();
        }
    }
    std::erase_if(gNav.covered, [&](const auto& e) { return !e.first || e.first.get() == &panel; });
    return found;
}

// Top to bottom, then left to right: the order a player reads a column of rows in.
void SortInReadingOrder(std::vector<Selectable*>& controls) {
    std::stable_sort(controls.begin(), controls.end(),
                     [](const Selectable* a, const Selectable* b) {
                         const Vector2 pa = CentreOf(*a), pb = CentreOf(*b);
                         return pa.y != pb.y ? pa.y > pb.y : pa.x < pb.x;
                     });
}

void UseSubmitAndCancel() {
    Input::UseKeyDown("Return");
    Input::UseKeyDown("Keypad Enter");
    Input::UseGamepadButtonDown(GamepadButton::South);
    Input::UseKeyDown("Escape");
    Input::UseGamepadButtonDown(GamepadButton::East);
}

float SliderStep(const Slider& s) {
    return s.wholeNumbers ? 1.0f : std::abs(s.maxValue - s.minValue) * 0.05f;
}

// This frame's direction from the arrows, the d-pad and the left stick: a new press moves at
// once, holding repeats after a delay. `pressed` tells a key or button that went down in this
// frame (a tap may come down and up within one frame, and taps may follow frame after frame).
int HeldDirection(bool& pressed) {
    pressed = false;
    using D = UINavigation::Direction;
    const std::pair<D, std::pair<const char*, GamepadButton>> keys[] = {
        {D::Up, {"Up", GamepadButton::DPadUp}},
        {D::Down, {"Down", GamepadButton::DPadDown}},
        {D::Left, {"Left", GamepadButton::DPadLeft}},
        {D::Right, {"Right", GamepadButton::DPadRight}},
    };
    // A tap that went down and up within one frame counts for that frame.
    for (const auto& [dir, key] : keys) {
        pressed = Input::GetKeyDown(key.first) || Input::GetGamepadButtonDown(key.second);
        if (pressed || Input::GetKey(key.first) || Input::GetGamepadButton(key.second)) {
            return static_cast<int>(dir);
        }
    }
    const Vector2 stick(Input::GetGamepadAxis(GamepadAxis::LeftX),
                        Input::GetGamepadAxis(GamepadAxis::LeftY));
    if (std::max(std::abs(stick.x), std::abs(stick.y)) < kStickThreshold) {
        return -1;
    }
    if (std::abs(stick.x) > std::abs(stick.y)) {
        return static_cast<int>(stick.x > 0 ? D::Right : D::Left);
    }
    return static_cast<int>(stick.y > 0 ? D::Up : D::Down);
}

bool SubmitPressed() {
    // Alt+Enter is the window's fullscreen switch, not a press.
    const bool alt = Input::GetKey("Left Alt") || Input::GetKey("Right Alt");
    return (!alt && (Input::GetKeyDown("Return") || Input::GetKeyDown("Keypad Enter"))) ||
           Input::GetGamepadButtonDown(GamepadButton::South);
}

bool CancelPressed() {
    return Input::GetKeyDown("Escape") || Input::GetGamepadButtonDown(GamepadButton::East);
}

}  // namespace

void UIPanel::OnEnable() {
    openedAt_ = Time::unscaledTime();
    gOpenPanels.push_back(this);
}

bool UIPanel::takesInput() const {
    return Time::unscaledTime() - openedAt_ >= acceptInputAfterSeconds - 1e-4f;
}

bool UIPanel::TakesInputAt(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        if (const UIPanel* panel = t->gameObject().GetComponent<UIPanel>();
            panel && panel->isActiveAndEnabled() && !panel->takesInput()) {
            return false;
        }
    }
    return true;
}

void UIPanel::OnDisable() {
    std::erase(gOpenPanels, this);
}

bool UIPanel::Cancel() {
    bool ran = false;
    if (Selectable* button = cancelButton.get();
        button && button->gameObject().activeInHierarchy() && button->IsInteractable()) {
        std::string error;
        ran = UISystem::Press(button->gameObject(), error);
    }
    if (!onCancel.calls.empty() || onCancel.listenerCount() > 0) {
        onCancel.Invoke();
        ran = true;
    }
    return ran;
}

Selectable* UINavigation::selected() {
    Selectable* s = gNav.selected.get();
    return s && s->IsInteractable() ? s : nullptr;
}

void UINavigation::Select(Selectable* control) {
    gNav.selected = control;
    gNav.scope.reset();
    if (control) {
        if (UIPanel* panel = control->gameObject().GetComponentInParent<UIPanel>()) {
            gNav.scope = panel;
        }
    }
}

void UINavigation::ClearSelection() {
    // Where the selection stood in covered panels outlives a click: the keys bring it back there
    // when the panel over them closes.
    std::vector<std::pair<Ref<UIPanel>, Ref<Selectable>>> covered = std::move(gNav.covered);
    gNav = NavigationState{};
    gNav.covered = std::move(covered);
}

void UINavigation::Reset() {
    gNav = NavigationState{};
}

UIPanel* UINavigation::topmostPanel() {
    if (!Scene::HasCurrent() || gOpenPanels.empty()) {
        return nullptr;
    }
    UIPanel* best = nullptr;
    DrawKey bestKey;
    for (UIPanel* panel : gOpenPanels) {
        const Canvas* canvas = RootCanvas(panel->gameObject());
        if (!panel->alive() || !panel->isActiveAndEnabled() || !canvas ||
            !canvas->isActiveAndEnabled()) {
            continue;
        }
        // Canvases drawn into pictures take no input.
        if (canvas->renderMode == CanvasRenderMode::ScreenSpaceCamera && canvas->worldCamera &&
            canvas->worldCamera->targetTexture) {
            continue;
        }
        DrawKey key = KeyOf(panel->gameObject(), *canvas);
        if (!best || !(key < bestKey)) {
            best = panel;
            bestKey = std::move(key);
        }
    }
    return best;
}

std::vector<Selectable*> UINavigation::Candidates() {
    std::vector<Selectable*> out;
    if (UIPanel* panel = topmostPanel()) {
        panel->gameObject().GetComponentsInChildren(out);
        std::erase_if(out, [](const Selectable* s) { return !s->IsInteractable(); });
    }
    return out;
}

Selectable* UINavigation::FindNearest(const Selectable& from, Direction direction,
                                      const std::vector<Selectable*>& candidates) {
    const Vector2 origin = CentreOf(from);
    const Vector2 dir = DirectionVector(direction);
    Selectable* best = nullptr;
    float bestScore = 0;
    for (Selectable* c : candidates) {
        if (c == &from || !c->IsInteractable()) {
            continue;
        }
        const Vector2 d = CentreOf(*c) - origin;
        const float ahead = d.x * dir.x + d.y * dir.y;
        if (ahead <= 0.5f) {
            continue;
        }
        const float sideways = std::abs(d.x * dir.y - d.y * dir.x);
        const float score = ahead + 2 * sideways;
        if (!best || score < bestScore) {
            best = c;
            bestScore = score;
        }
    }
    return best;
}

bool UINavigation::Move(Direction direction) {
    UIPanel* panel = topmostPanel();
    if (!panel) {
        return false;
    }
    Selectable* current = CurrentIn(*panel);
    const bool vertical = direction == Direction::Up || direction == Direction::Down;
    if (auto* list = dynamic_cast<Dropdown*>(current); list && list->isExpanded()) {
        if (vertical) {
            // The rows run downwards from the control.
            list->MoveHighlightedOption(direction == Direction::Down ? 1 : -1);
        }
        return true;
    }
    if (auto* slider = dynamic_cast<Slider*>(current); slider && !vertical) {
        const float sign = (direction == Direction::Right) == (slider->maxValue >= slider->minValue)
                               ? 1.0f
                               : -1.0f;
        slider->setValue(slider->value + sign * SliderStep(*slider));
        return true;
    }
    std::vector<Selectable*> candidates = Candidates();
    Selectable* next = nullptr;
    if (vertical && panel->stepInReadingOrder) {
        SortInReadingOrder(candidates);
        const auto at = std::find(candidates.begin(), candidates.end(), current);
        if (!current || at == candidates.end()) {
            next = DefaultIn(*panel, candidates);
        } else if (direction == Direction::Down) {
            next = at + 1 != candidates.end() ? *(at + 1) : nullptr;
        } else {
            next = at != candidates.begin() ? *(at - 1) : nullptr;
        }
    } else {
        next =
            current ? FindNearest(*current, direction, candidates) : DefaultIn(*panel, candidates);
    }
    if (next) {
        SelectIn(*panel, next);
    }
    return next != nullptr || current != nullptr;
}

bool UINavigation::Submit() {
    UIPanel* panel = topmostPanel();
    Selectable* current = panel ? CurrentIn(*panel) : nullptr;
    if (!current) {
        return false;
    }
    if (auto* list = dynamic_cast<Dropdown*>(current)) {
        if (list->isExpanded()) {
            const int pick = list->highlightedOption();
            list->Hide();
            list->setValue(pick);
        } else {
            list->Show();
        }
        return true;
    }
    if (dynamic_cast<Slider*>(current)) {
        return false;
    }
    std::string error;
    if (!UISystem::Press(current->gameObject(), error)) {
        return false;
    }
    if (current->alive()) {
        current->FlashPressed();
    }
    return true;
}

bool UINavigation::Cancel() {
    if (Scene::HasCurrent()) {
        // An open list closes first, whoever opened it.
        bool closedList = false;
        for (Dropdown* d : Scene::Current().FindObjectsOfType<Dropdown>()) {
            if (d->isExpanded()) {
                d->Hide();
                closedList = true;
            }
        }
        if (closedList) {
            return true;
        }
    }
    UIPanel* panel = topmostPanel();
    return panel && panel->Cancel();
}

void UINavigation::Update() {
    bool pressed = false;
    const int held = HeldDirection(pressed);
    const bool submit = SubmitPressed();
    const bool cancel = CancelPressed();
    // Nothing to do for a player who is not using the keys in a menu (and nothing to search).
    if (held < 0 && !submit && !cancel && !gNav.selected) {
        gNav.heldDirection = -1;
        return;
    }
    // A panel that has only just opened ignores the keys and uses them up, so that the screen
    // under it does not take them either; a direction held into it moves once pressed anew.
    if (const UIPanel* top = topmostPanel(); top && !top->takesInput()) {
        gNav.heldDirection = held;
        UseSubmitAndCancel();
        return;
    }
    if (gNav.selected) {
        // A panel opened over the selection (or the selection's panel closed): carry on in the
        // panel now on top, where the player is looking. Back in a panel that was covered, the
        // selection returns to where it stood, on the control that opened the other one.
        UIPanel* top = topmostPanel();
        Selectable* current = selected();
        if (!top) {
            ClearSelection();
        } else if (top != gNav.scope.get() || !current || !Inside(*current, *top)) {
            if (UIPanel* was = gNav.scope.get();
                was && was != top && current && was->isActiveAndEnabled()) {
                Remember(*was, *current);
            }
            const std::vector<Selectable*> candidates = Candidates();
            Selectable* back = Recall(*top, candidates);
            SelectIn(*top, back ? back : DefaultIn(*top, candidates));
        }
    }
    bool move = false;
    if (held != gNav.heldDirection || pressed) {
        gNav.heldDirection = held;
        gNav.repeatIn = kRepeatDelay;
        move = held >= 0;
    } else if (held >= 0 && gNav.selected) {
        gNav.repeatIn -= Time::unscaledDeltaTime();
        if (gNav.repeatIn <= 0) {
            gNav.repeatIn += kRepeatInterval;
            move = true;
        }
    }
    if (move) {
        Move(static_cast<Direction>(held));
    }
    if (submit && Submit()) {
        Input::UseKeyDown("Return");
        Input::UseKeyDown("Keypad Enter");
        Input::UseGamepadButtonDown(GamepadButton::South);
    }
    if (cancel && Cancel()) {
        Input::UseKeyDown("Escape");
        Input::UseGamepadButtonDown(GamepadButton::East);
    }
}

}  // namespace vm
