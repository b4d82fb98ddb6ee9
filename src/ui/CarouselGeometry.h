#pragma once
// Where the hero carousel's models stand and how big they are: a straight row along x whose
// middle model is enlarged and brought forward, or a horizontal circle turned by an angle whose
// front model is enlarged. Positions are local to the carousel; the centre is given in that
// frame. No input, no heroes, no screen: only the shapes.

#include <vector>

#include "platform/math.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace vm {

enum class ScrollerStyle { Line, Circle };
VM_ENUM(ScrollerStyle, Line, Circle)

class CarouselGeometry {
  public:
    // The single-precision full turn the carousel keeps its angle within.
    static constexpr float kTwoPi = 6.2831855f;
    // Where a circular snap stops easing and sits the hero exactly at the centre.
    static constexpr float kCircleSnapTolerance = 0.01f;

    ScrollerStyle scrollerStyle = ScrollerStyle::Line;
    float minScale = 1.0f;
    float maxScale = 1.5f;
    float characterSpace = 3.0f;
    float moveForwardAmount = 2.0f;
    float characterScrollerRadius = 100.0f;
    Vector3 centerPoint{0, 0, 0};
    Vector3 originalScale{100, 100, 100};
    Vector3 originalRotation{0, 0, 0};

    // An angle kept within 0..2π (anything not finite is 0).
    static float WrapAngle(float angle);

    // Row: moves a model by `moveVector` and scales it by its distance from the centre.
    void PlaceOnLine(Transform& tf, const Vector3& moveVector, const Vector3& localCentre) const;
    // Circle: puts the model at catalogue index `index` where the current angle turns it.
    void PlaceOnCircle(Transform& tf, int index, const Vector3& localCentre) const;
    // Row: the index of the model whose world position is nearest the centre (the first wins a
    // tie), or -1 when there is none.
    int NearestOnLine(const std::vector<Ref<GameObject>>& models) const;
    // Circle: the index the current angle is nearest to among `count` heroes (-1 with none).
    int NearestOnCircle(int count) const;
    // The angle a circular snap heads for from `angle`: the nearest multiple of the angle
    // space, halves to even, folded into 0..2π (a full turn is the first hero again).
    float SnapTargetOnCircle(float angle, int count) const;
    // One frame of the circular snap: moved toward `target` along the shorter way round, never
    // past it, whatever the number of heroes or the frame time.
    float SnapStepOnCircle(float angle, float target, float frameSeconds, float snapTime) const;

  protected:
    // The angle between two neighbours on the circle, and the circle's turn.
    float characterAngleSpace = 1.0f;
    float currentAngle = 0;
};

}  // namespace vm
