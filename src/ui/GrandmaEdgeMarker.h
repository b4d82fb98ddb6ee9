#pragma once
// A badge at the edge of the screen while the grandma is off it, with a tip that points the
// way to her, so the player never loses her to the narrow camera. It sits on its own canvas,
// below the game's panels, and shows only during a run while she is alive.

#include "platform/math.h"
#include "platform/scene.h"

namespace vm {

class GrandMaController;
class RectTransform;

class GrandmaEdgeMarker : public Behaviour {
    VM_COMPONENT(GrandmaEdgeMarker, Behaviour)

  public:
    // The badge, anchored at the canvas's bottom left (its position is set in canvas units).
    Ref<RectTransform> marker;
    // Turned about the badge's centre so that its up axis points at her.
    Ref<Transform> pointer;
    // The badge's centre keeps this far from the canvas's sides, top (clear of the score and
    // distance) and bottom (clear of the sticks), canvas units.
    float marginSide = 130;
    float marginTop = 340;
    float marginBottom = 540;
    // She counts as seen only this far inside the screen's sides and below its top (where the
    // score and coins would hide her), canvas units.
    float visibleInsetSide = 40;
    float visibleInsetTop = 220;
    // The point of her that is aimed at, above her feet.
    float aimHeight = 1.0f;

    bool isShown() const;
    // The way the tip points, degrees anticlockwise from the screen's right.
    float pointerAngle() const { return pointerAngle_; }
    // The badge's centre, canvas units from the bottom left.
    Vector2 markerPosition() const;

  protected:
    void Start() override;
    void Update() override;

  private:
    void Hide();

    Ref<GrandMaController> grandma;
    float pointerAngle_ = 90;
};

}  // namespace vm
