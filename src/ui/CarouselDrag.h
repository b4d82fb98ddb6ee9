#pragma once
// The hero carousel's input: the primary pointer dragged sideways past a small threshold turns
// it by the drag's speed, and its release after a drag asks for a snap; the arrow keys, the
// d-pad and the left stick (one hero per tilt) browse one hero at a time. It only reads the
// input and says what the player asked for; the carousel moves the models.

#include "platform/math.h"

namespace vm {

class CarouselDrag {
  public:
    float swipeThresholdX = 5.0f;
    float scrollSpeedFactor = 0.25f;
    // A snap takes this long in a row, and eases over about this long on a circle.
    float snapTime = 0.3f;

    struct Pointer {
        // This frame's travel in carousel steps (0: no drag step this frame), signed by the
        // direction of the drag.
        float travel = 0.0f;
        bool dragging = false;
        // Released after a drag: a snap is due.
        bool released = false;
    };
    // Reads the pointer for this frame.
    Pointer TrackPointer();
    // -1, 0 or 1: a browse step asked for by the keys, the d-pad or a new tilt of the left stick.
    int BrowseStep();

  protected:
    // A drag that was cut short (the screen closed) starts afresh.
    void ForgetDrag() { hasMoved = false; }

    Vector3 startPos{0, 0, 0};
    Vector3 endPos{0, 0, 0};
    float startTime = 0;
    float endTime = 0;
    bool hasMoved = false;
    // -1, 0 or 1: where the left stick was tilted last frame, so one tilt browses one hero.
    int stickBrowse_ = 0;
};

}  // namespace vm
