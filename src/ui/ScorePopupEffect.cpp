/*
 * Puts a rising "+N" with a flash and sparks on the canvas for a scored hit, using a pool of slots
 * that is built once. A hit arrives through RunEvents::HitScored while the component is enabled;
 * ShowAtWorld projects it to canvas units, and ShowAtCanvas claims a slot, resets its age and
 * poses it. Update then ages the busy slots, redraws them through Animate and frees those that
 * have run out. The moving parts of a slot are worked out from its age alone, so setting the age
 * to zero restarts it whatever it showed before.
 */
#include "ui/ScorePopupEffect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/RunEvents.h"
#include "platform/culture.h"
#include "platform/time.h"

namespace vm {

VM_REFLECT(ScorePopupEffect) {
    b.Field("worldCamera", &Self::worldCamera);
    b.Field("poolSize", &Self::poolSize);
    b.Field("lifetime", &Self::lifetime);
    b.Field("riseDistance", &Self::riseDistance);
    b.Field("startOffset", &Self::startOffset);
    b.Field("fontSize", &Self::fontSize);
    b.Field("textColor", &Self::textColor);
    b.Field("outlineColor", &Self::outlineColor);
    b.Field("outlineWidth", &Self::outlineWidth);
    b.Field("burstLifetime", &Self::burstLifetime);
    b.Field("burstSize", &Self::burstSize);
    b.Field("burstColor", &Self::burstColor);
    b.Field("sparkCount", &Self::sparkCount);
    b.Field("sparkSize", &Self::sparkSize);
    b.Field("sparkColor", &Self::sparkColor);
    b.Property("slotCount", &Self::slotCount);
    b.Property("busyCount", &Self::busyCount);
    b.Operation("Show", &Self::Show);
}

namespace {

constexpr float kTwoPi = 6.2831853f;

// Cubic ease-out: fast at first, then settling. Halfway through, t = 0.5 gives 1 - 0.125 = 0.875.
// Values outside 0..1 are held at the ends.
float EaseOut(float t) {
    const float u = 1 - std::clamp(t, 0.0f, 1.0f);
    return 1 - u * u * u;
}

// Anchors the object to its parent's bottom left corner, so a slot root's anchoredPosition is a
// canvas position counted from there.
RectTransform* AddPoint(GameObject& go, Vector2 size) {
    auto* rt = go.AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0.5f, 0.5f};
    rt->sizeDelta = size;
    return rt;
}

// Makes a round dot out of a square image by setting the corner radius to half the side, and
// anchors it to the parent's centre so that it moves with the slot.
Image* AddDot(Scene& scene, const char* name, Transform& parent, float size, Color color) {
    GameObject& go = scene.CreateObject(name, &parent);
    RectTransform* rt = AddPoint(go, {size, size});
    rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
    auto* img = go.AddComponent<Image>();
    img->cornerRadius = size * 0.5f;
    img->color = color;
    img->raycastTarget = false;  // never in the way of a click on the level
    return img;
}

}  // namespace

void ScorePopupEffect::OnEnable() {
    RunEvents::HitScored.Subscribe(
        this, [this](int amount, Vector3 where) { ShowAtWorld(amount, where); });
}

// The handler captures this, so the subscription must end with the enabled state.
void ScorePopupEffect::OnDisable() {
    RunEvents::HitScored.Unsubscribe(this);
}

void ScorePopupEffect::Start() {
    BuildPool();
}

// Start calls this ahead of play and ShowAtCanvas calls it again in case a hit comes first; the
// check for existing slots makes the second call free. Later changes to poolSize or sparkCount
// therefore have no effect.
void ScorePopupEffect::BuildPool() {
    if (!slots_.empty()) {
        return;
    }
    Scene& scene = gameObject().scene();
    // At least one slot, because ShowAtCanvas indexes slots_[0] without looking at the size.
    const int n = std::max(1, poolSize);
    slots_.resize(static_cast<size_t>(n));
    for (Slot& slot : slots_) {
        GameObject& root = scene.CreateObject("ScorePopup", &transform());
        slot.root = &root;
        slot.rootRect = AddPoint(root, {0, 0});
        // Back to front: the flash, the sparks, then the number.
        slot.flash = AddDot(scene, "Flash", root.transform(), burstSize, burstColor);
        slot.flashRect = slot.flash->GetComponent<RectTransform>();
        for (int k = 0; k < std::max(0, sparkCount); ++k) {
            slot.sparks.emplace_back(
                AddDot(scene, "Spark", root.transform(), sparkSize, sparkColor));
        }
        GameObject& labelObject = scene.CreateObject("Label", &root.transform());
        // The box scales with the font: size 64 gives 384 by 102.4 units.
        slot.labelRect = AddPoint(
            labelObject, {static_cast<float>(fontSize) * 6, static_cast<float>(fontSize) * 1.6f});
        slot.labelRect->anchorMin = slot.labelRect->anchorMax = {0.5f, 0.5f};
        Text* label = labelObject.AddComponent<Text>();
        label->fontSize = fontSize;
        label->fontStyle = FontStyle::Bold;
        label->alignment = TextAnchor::MiddleCenter;
        label->wrap = false;
        label->color = textColor;
        label->outlineColor = outlineColor;
        label->outlineWidth = outlineWidth;
        label->shadowOffset = {3, -4};
        label->raycastTarget = false;
        slot.label = label;
        root.SetActive(false);
    }
}

int ScorePopupEffect::busyCount() const {
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.busy; }));
}

Text* ScorePopupEffect::slotLabel(int slot) const {
    return slot >= 0 && slot < slotCount() ? slots_[static_cast<size_t>(slot)].label.get()
                                           : nullptr;
}

GameObject* ScorePopupEffect::slotObject(int slot) const {
    return slot >= 0 && slot < slotCount() ? slots_[static_cast<size_t>(slot)].root.get() : nullptr;
}

void ScorePopupEffect::ShowAtWorld(int amount, const Vector3& worldPosition) {
    Camera* cam = worldCamera ? worldCamera.get() : Camera::main();
    const Canvas* canvas = GetComponent<Canvas>();
    if (!cam || !canvas) {
        return;
    }
    const Vector3 screen = cam->WorldToScreenPoint(worldPosition);
    // A point behind the camera would still project to some x and y, so depth is what rules it
    // out.
    if (screen.z <= 0) {
        return;
    }
    // Screen pixels become canvas units: at a scale factor of 2, pixel 800 is unit 400. The lower
    // bound prevents a division by zero.
    const float scale = std::max(1e-4f, canvas->scaleFactor());
    ShowAtCanvas(amount, Vector2(screen.x, screen.y) / scale);
}

void ScorePopupEffect::Show(int amount, float x, float y) {
    if (const Canvas* canvas = GetComponent<Canvas>()) {
        const Rect r = canvas->rect();
        // The incoming y runs down and the canvas y runs up: 0.25 on a canvas 1000 units high
        // lands at 750.
        ShowAtCanvas(amount, {x * r.width, (1 - y) * r.height});
    }
}

int ScorePopupEffect::ShowAtCanvas(int amount, const Vector2& canvasPosition) {
    BuildPool();
    // A free slot, else the one taken longest ago.
    size_t pick = 0;
    // Until a free slot turns up, pick follows the lowest order seen. With all busy at orders 9,
    // 10 and 3, the third slot is restarted, cutting its old number short.
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].busy) {
            pick = i;
            break;
        }
        if (slots_[i].order < slots_[pick].order) {
            pick = i;
        }
    }
    Slot& slot = slots_[pick];
    GameObject* root = slot.root.get();
    // Returns -1 before the slot is marked busy, so a slot whose root is gone isn't counted as in
    // use.
    if (!root) {
        return -1;
    }
    slot.busy = true;
    slot.age = 0;
    // The counter only grows, so a smaller order means taken earlier.
    slot.order = ++taken_;
    if (RectTransform* rt = slot.rootRect.get()) {
        rt->anchoredPosition = canvasPosition;
    }
    if (Text* label = slot.label.get()) {
        label->text = "+" + Culture::FormatInteger(amount);
    }
    root->SetActive(true);
    // Poses the slot at age zero now; otherwise a reused slot could show the end of its last
    // animation until the next Update.
    Animate(slot);
    return static_cast<int>(pick);
}

void ScorePopupEffect::Animate(Slot& slot) const {
    // A lifetime of zero counts as finished, which makes the label fully transparent instead of
    // dividing by zero.
    const float t = lifetime > 0 ? slot.age / lifetime : 1.0f;
    if (Text* label = slot.label.get()) {
        // Pops in a little large, rises and eases out, fades over its last 40 %.
        const float pop = 1 + 0.4f * std::max(0.0f, 1 - slot.age / 0.15f);
        // The pop shrinks over the first 0.15 s: 1.4 at age 0, 1.2 at 0.075 s, then 1.
        label->transform().setLocalScale({pop, pop, 1});
        if (RectTransform* rt = slot.labelRect.get()) {
            rt->anchoredPosition = startOffset + Vector2(0, riseDistance * EaseOut(t));
        }
        label->color = textColor;
        // With a lifetime of 0.9 s the fade begins at 0.54 s; at 0.72 s, t is 0.8 and half the
        // alpha is left.
        label->color.a = textColor.a * std::clamp((1 - t) / 0.4f, 0.0f, 1.0f);
    }
    const float b = burstLifetime > 0 ? std::clamp(slot.age / burstLifetime, 0.0f, 1.0f) : 1.0f;
    const float spread = EaseOut(b);
    if (Image* flash = slot.flash.get()) {
        // The flash opens from a quarter of burstSize to all of it, 55 to 220 units by default.
        const float size = burstSize * (0.25f + 0.75f * spread);
        if (RectTransform* rt = slot.flashRect.get()) {
            rt->sizeDelta = {size, size};
        }
        flash->cornerRadius = size * 0.5f;
        flash->color = burstColor;
        // Cubing makes the flash fade much sooner than the sparks: halfway through the burst it
        // keeps 12.5 % of its alpha, they keep 50 %.
        flash->color.a = burstColor.a * (1 - b) * (1 - b) * (1 - b);
    }
    const size_t n = slot.sparks.size();
    for (size_t k = 0; k < n; ++k) {
        Image* spark = slot.sparks[k].get();
        if (!spark) {
            continue;
        }
        // Spreads the sparks evenly with a quarter step of offset: six of them start at 15 degrees
        // and stand 60 apart.
        const float angle = kTwoPi * (static_cast<float>(k) + 0.25f) / static_cast<float>(n);
        const float reach = burstSize * 0.75f * spread;
        spark->transform().setLocalPosition({std::cos(angle) * reach, std::sin(angle) * reach, 0});
        const float s = 1 - 0.6f * b;
        spark->transform().setLocalScale({s, s, 1});
        spark->color = sparkColor;
        spark->color.a = sparkColor.a * (1 - b);
    }
}

void ScorePopupEffect::Update() {
    const float dt = Time::deltaTime();
    // The slot stays busy for the longer of the two times, so neither the number nor the burst is
    // cut off.
    const float end = std::max(lifetime, burstLifetime);
    for (Slot& slot : slots_) {
        if (!slot.busy) {
            continue;
        }
        slot.age += dt;
        if (slot.age >= end) {
            slot.busy = false;
            if (GameObject* root = slot.root.get()) {
                root->SetActive(false);
            }
            continue;
        }
        Animate(slot);
    }
}

}  // namespace vm
