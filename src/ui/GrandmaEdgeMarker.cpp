/*
 * Projects a point on the grandma to the screen each frame and, when it falls outside the visible
 * area, places the badge inside a box on the canvas and turns its tip. The work runs from screen
 * pixels to canvas units, then to a direction from the box's centre, a position and an angle.
 * Hiding only deactivates the badge, so the last position and angle stay readable and mean
 * something only while isShown is true.
 */
#include "ui/GrandmaEdgeMarker.h"

#include <algorithm>
#include <cmath>

#include "actors/GrandMaController.h"
#include "flow/GameManager.h"
#include "platform/rendering.h"
#include "platform/ui.h"

namespace vm {

VM_REFLECT(GrandmaEdgeMarker) {
    b.Field("marker", &Self::marker);
    b.Field("pointer", &Self::pointer);
    b.Field("marginSide", &Self::marginSide);
    b.Field("marginTop", &Self::marginTop);
    b.Field("marginBottom", &Self::marginBottom);
    b.Field("visibleInsetSide", &Self::visibleInsetSide);
    b.Field("visibleInsetTop", &Self::visibleInsetTop);
    b.Field("aimHeight", &Self::aimHeight);
    b.State("grandma", &Self::grandma);
    b.Property("isShown", &Self::isShown);
    b.Property("pointerAngle", &Self::pointerAngle);
    b.Property("markerPosition", &Self::markerPosition);
}

namespace {

constexpr float kDegrees = 57.2957795f;

// Intro and pause count as part of the run, so pausing does not make the badge vanish.
bool InRun() {
    const GameManager* gm = GameManager::instance();
    if (!gm) {
        return false;
    }
    const GameState s = gm->GameState();
    return s == GameState::Intro || s == GameState::Playing || s == GameState::Paused;
}

}  // namespace

void GrandmaEdgeMarker::Start() {
    grandma = gameObject().scene().FindObjectOfType<GrandMaController>();
    Hide();
}

bool GrandmaEdgeMarker::isShown() const {
    const RectTransform* m = marker.get();
    return m && m->gameObject().activeSelf();
}

Vector2 GrandmaEdgeMarker::markerPosition() const {
    const RectTransform* m = marker.get();
    return m ? m->anchoredPosition : Vector2(0, 0);
}

// Runs on every frame without a badge, so the object is touched only when it is still active.
void GrandmaEdgeMarker::Hide() {
    if (RectTransform* m = marker.get()) {
        if (m->gameObject().activeSelf()) {
            m->gameObject().SetActive(false);
        }
    }
}

void GrandmaEdgeMarker::Update() {
    GrandMaController* gm = grandma.get();
    RectTransform* m = marker.get();
    const Camera* camera = Camera::main();
    const Canvas* canvas = GetComponent<Canvas>();
    if (!gm || !m || !camera || !canvas || gm->isDead || !InRun()) {
        Hide();
        return;
    }
    const Vector3 screen =
        camera->WorldToScreenPoint(gm->transform().position() + Vector3(0, aimHeight, 0));
    const Camera::PixelRect view = camera->pixelRect();
    const float scale = std::max(1e-4f, canvas->scaleFactor());
    const float side = visibleInsetSide * scale;
    const bool behind = screen.z <= 0;
    // Insets are canvas units and the projection is in pixels: at scale 2 an inset of 40 is 80
    // pixels. The bottom edge has no inset.
    const bool onScreen =
        !behind && screen.x >= static_cast<float>(view.x) + side &&
        screen.x <= static_cast<float>(view.x + view.width) - side &&
        screen.y >= static_cast<float>(view.y) &&
        screen.y <= static_cast<float>(view.y + view.height) - visibleInsetTop * scale;
    if (onScreen) {
        Hide();
        return;
    }
    const Rect area = canvas->rect();
    // Where she is on the canvas, and the box the badge's centre stays in.
    const Vector2 her =
        Vector2(screen.x - static_cast<float>(view.x), screen.y - static_cast<float>(view.y)) /
        scale;
    const Vector2 lo(area.x + marginSide, area.y + marginBottom);
    // On a canvas narrower than its margins the box shrinks to a line instead of turning inside
    // out: width 200 with side margins of 130 gives 130 for both edges.
    const Vector2 hi(std::max(lo.x, area.x + area.width - marginSide),
                     std::max(lo.y, area.y + area.height - marginTop));
    const Vector2 centre = (lo + hi) * 0.5f;
    const Vector2 half = (hi - lo) * 0.5f;
    Vector2 way = her - centre;
    if (behind) {
        // Behind the camera the projection mirrors: her side is the opposite one.
        way = -way;
    }
    if (glm::length(way) < 1e-3f) {
        way = Vector2(0, 1);
    }
    // Out from the box's centre along the way to her, to the box's edge.
    float reach = 1e9f;
    // The nearer edge decides: with half (400, 500) and way (800, 250) the axes give 0.5 and 2, so
    // the badge sits at centre + (400, 125). Near-zero components are skipped to avoid dividing by
    // zero.
    if (std::fabs(way.x) > 1e-6f) {
        reach = std::min(reach, half.x / std::fabs(way.x));
    }
    if (std::fabs(way.y) > 1e-6f) {
        reach = std::min(reach, half.y / std::fabs(way.y));
    }
    // The cap at 1 keeps the badge from going past the projected point.
    const Vector2 at = centre + way * std::min(reach, 1.0f);
    m->anchoredPosition = at;
    Vector2 aim = behind ? way : her - at;
    if (glm::length(aim) < 1e-3f) {
        aim = way;
    }
    // Straight right is 0 degrees, which becomes a turn of -90 from the upright tip.
    pointerAngle_ = std::atan2(aim.y, aim.x) * kDegrees;
    if (Transform* p = pointer.get()) {
        // The tip is drawn pointing up: turn it from there.
        p->setLocalRotation(EulerToQuaternion(Vector3(0, 0, pointerAngle_ - 90)));
    }
    // Activated last, so the badge appears already placed and turned.
    if (!m->gameObject().activeSelf()) {
        m->gameObject().SetActive(true);
    }
}

}  // namespace vm
