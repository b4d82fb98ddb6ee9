#pragma once
// The result pictures of a run: a plain one, then one with the overlay. Until rendering exists
// only the request is recorded; the frame hooks that take the pictures come with the renderer.

#include "platform/scene.h"

namespace vm {

class PhotoCapture : public Behaviour {
    VM_COMPONENT(PhotoCapture, Behaviour)

  public:
    // Starts the two-picture sequence at the end of a run.
    void MakeScrenshot();

    bool needScreenshotWithUI() const { return NeedScreenshotWithUI; }
    bool isScreenshotTaken() const { return IsScreenshotTaken; }

  private:
    bool NeedScreenshotWithUI = false;
    bool IsScreenshotTaken = false;
};

}  // namespace vm
