/*
 * Turns pointer drags, gamepad axes and calls from code into one stick value of length at most 1,
 * and moves a handle to match. source_ records who holds the stick: the press event fires when it
 * leaves Source::None, the release event when Release brings it back. A pointer press takes over
 * from another holder, while the gamepad claims only a free stick. Input from each source ends in
 * SetValue, which applies the limits and places the handle.
 */
#include <cmath>

#include "platform/input.h"
#include "platform/rendering.h"

namespace vm {

VM_REFLECT(Joystick) {
    b.Field("role", &Self::role);
    b.Field("handleRange", &Self::handleRange);
    b.Field("deadZone", &Self::deadZone);
    b.Field("gamepadStick", &Self::gamepadStick);
    b.Field("gamepadDeadZone", &Self::gamepadDeadZone);
    b.Field("handle", &Self::handle);
    b.Field("handleTravel", &Self::handleTravel);
    b.Field("onPointerDown", &Self::onPointerDown);
    b.Field("onPointerUp", &Self::onPointerUp);
    b.Property("Horizontal", &Self::Horizontal);
    b.Property("Vertical", &Self::Vertical);
    b.Property("isHeld", &Self::isHeld);
    b.Operation("ResetHandle", &Self::ResetHandle);
    b.Operation("Release", &Self::Release);
}

float Joystick::Horizontal() const {
    return value_.x;
}

float Joystick::Vertical() const {
    return value_.y;
}

void Joystick::SetValue(const Vector2& v) {
    Vector2 clamped = v;
    const float len = glm::length(clamped);
    // Longer input is scaled as a whole, so its direction survives: (3, 4) has length 5 and
    // becomes (0.6, 0.8). The dead zone below is tested against the unscaled length.
    if (len > 1) {
        clamped /= len;
    }
    if (len < deadZone) {
        clamped = Vector2(0, 0);
    }
    value_ = clamped;
    if (RectTransform* knob = handle.get()) {
        const RectTransform* area = GetComponent<RectTransform>();
        const Rect r = area ? area->rect() : Rect{0, 0, 0, 0};
        knob->anchoredPosition = Vector2(value_.x * r.width, value_.y * r.height) * handleTravel;
    }
}

void Joystick::SetFromScreen(const Vector2& pixelsTopLeft) {
    const RectTransform* area = GetComponent<RectTransform>();
    if (!area) {
        return;
    }
    const Rect r = area->screenRect();
    // Pointer pixels count down from the top, so y is flipped before the rect is used: on a screen
    // 1080 high, 300 becomes 780.
    const Vector2 p(pixelsTopLeft.x, static_cast<float>(Screen::height()) - pixelsTopLeft.y);
    // The distance that counts as full deflection. A 200 by 300 rect with handleRange 1 gives 100,
    // so a pointer 50 pixels right of the centre yields 0.5. The lower bound keeps a collapsed
    // rect from causing a division by zero.
    const float half = std::max(std::min(r.width, r.height) * 0.5f * handleRange, 1e-3f);
    SetValue((p - r.center()) / half);
}

void Joystick::Hold(const Vector2& v) {
    const bool first = source_ == Source::None;
    if (first) {
        source_ = Source::Code;
    }
    // The value is set before the event, so handlers read the new one. Holding over a pointer or
    // gamepad changes the value but not the holder.
    SetValue(v);
    if (first) {
        onPointerDown.Invoke();
    }
}

void Joystick::Release() {
    const bool wasHeld = source_ != Source::None;
    // The holder is cleared and the value zeroed before the event, so a handler sees a centred
    // stick and may call Hold to begin a new press.
    source_ = Source::None;
    ResetHandle();
    if (wasHeld) {
        onPointerUp.Invoke();
    }
}

void Joystick::ResetHandle() {
    SetValue(Vector2(0, 0));
}

void Joystick::OnPointerDown(const PointerEventData& e) {
    const bool first = source_ == Source::None;
    source_ = Source::Pointer;
    SetFromScreen(e.position);
    if (first) {
        onPointerDown.Invoke();
    }
}

void Joystick::OnDrag(const PointerEventData& e) {
    if (source_ == Source::Pointer) {
        SetFromScreen(e.position);
    }
}

void Joystick::OnPointerUp(const PointerEventData&) {
    if (source_ == Source::Pointer) {
        Release();
    }
}

void Joystick::Update() {
    if (gamepadStick != 1 && gamepadStick != 2) {
        return;
    }
    const bool left = gamepadStick == 1;
    const Vector2 v(Input::GetGamepadAxis(left ? GamepadAxis::LeftX : GamepadAxis::RightX),
                    Input::GetGamepadAxis(left ? GamepadAxis::LeftY : GamepadAxis::RightY));
    if (glm::length(v) > gamepadDeadZone) {
        if (source_ == Source::None || source_ == Source::Gamepad) {
            const bool first = source_ == Source::None;
            source_ = Source::Gamepad;
            SetValue(v);
            if (first) {
                onPointerDown.Invoke();
            }
        }
    } else if (source_ == Source::Gamepad) {
        Release();
    }
}

void Joystick::OnDisable() {
    // A hidden stick lets go without telling anyone, like a stick whose press was cancelled.
    source_ = Source::None;
    // With no holder left, further drags of the old press are ignored.
    ResetHandle();
}

Joystick* Joystick::FindByRole(StickRole wanted) {
    if (!Scene::HasCurrent()) {
        return nullptr;
    }
    for (Joystick* j : Scene::Current().FindObjectsOfType<Joystick>()) {
        if (j->role == wanted && j->isActiveAndEnabled()) {
            return j;
        }
    }
    return nullptr;
}

}  // namespace vm
