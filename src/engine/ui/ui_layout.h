#pragma once
// Layout helpers shared by the UI's hit testing and its drawing.

#include <functional>
#include <vector>

#include "platform/ui.h"

namespace vm::ui {

// A UI object's own space: its rectangle and the placement from it to target pixels.
struct Frame {
    UIMatrix toScreen;
    Rect rect;
    const Canvas* canvas = nullptr;
};

Vector2 CanvasPixels(const Canvas& canvas);
Frame FrameOf(const GameObject& go);
Frame ChildFrame(const Frame& parent, const GameObject& go);
Rect ScreenBounds(const Frame& f);
float GroupAlpha(const GameObject& go);
bool GroupsAllow(const GameObject& go, bool CanvasGroup::*flag);
// Root canvases that are active, by sorting order (drawn first to last).
std::vector<Canvas*> ActiveCanvases();
// Depth first in drawing order over active objects.
void Walk(const GameObject& go, const Frame& frame,
          const std::function<void(const GameObject&, const Frame&)>& visit);

}  // namespace vm::ui
