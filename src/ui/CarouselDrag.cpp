#include "ui/CarouselDrag.h"

#include <cmath>

#include "platform/input.h"
#include "platform/time.h"

namespace vm {

CarouselDrag::Pointer CarouselDrag::TrackPointer() {
    Pointer out;
    const Vector2 pointer = Input::mousePosition();
    if (Input::GetMouseButtonDown(0)) {
        startPos = Vector3(pointer.x, pointer.y, 0);
        startTime = Time::time();
        hasMoved = false;
    } else if (Input::GetMouseButton(0)) {
        endPos = Vector3(pointer.x, pointer.y, 0);
        endTime = Time::time();
        const float dx = std::fabs(startPos.x - endPos.x);
        if (dx >= swipeThresholdX) {
            hasMoved = true;
            const float direction = startPos.x - endPos.x < 0 ? 1.0f : -1.0f;
            const float elapsed = endTime - startTime;
            // The travel this frame at the drag's speed; a drag that took no game time at all
            // (frozen time, or two events in one instant) counts as one frame's travel.
            const float travel = elapsed > 0 ? dx / elapsed * Time::deltaTime() : dx;
            out.travel = travel / 10.0f * direction * scrollSpeedFactor;
            out.dragging = true;
            startPos = endPos;
            startTime = endTime;
        }
    }
    if (Input::GetMouseButtonUp(0) && hasMoved) {
        hasMoved = false;
        out.released = true;
    }
    return out;
}

int CarouselDrag::BrowseStep() {
    // The up and down arrows stay with the menu navigation (the buy and play buttons); left and
    // right have nothing to move to there, so they turn the carousel.
    int step = 0;
    if (Input::GetKeyDown("Right") || Input::GetGamepadButtonDown(GamepadButton::DPadRight)) {
        step = 1;
    } else if (Input::GetKeyDown("Left") || Input::GetGamepadButtonDown(GamepadButton::DPadLeft)) {
        step = -1;
    }
    const float x = Input::GetGamepadAxis(GamepadAxis::LeftX);
    const float y = Input::GetGamepadAxis(GamepadAxis::LeftY);
    const int stick = std::fabs(x) >= 0.5f && std::fabs(x) > std::fabs(y) ? (x > 0 ? 1 : -1) : 0;
    if (stick != stickBrowse_) {
        stickBrowse_ = stick;
        if (stick != 0) {
            step = stick;
        }
    }
    return step;
}

}  // namespace vm
