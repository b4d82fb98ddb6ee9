#pragma once
// Layout helpers shared by the UI's hit testing and its drawing.

#include <functional>
#include <vector>

#include "engine/gfx/font.h"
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
// How a label's text is laid out in its frame, exactly as the drawing does it: the font size
// (after best fit), the layout options, the glyph-pixel to box-unit scale, the size of the laid
// out block and whether it runs past the box.
struct LabelLayout {
    int fontSize = 0;
    gfx::TextLayoutOptions options;
    float scale = 1;
    Vector2 extent{0, 0};
    bool overflows = false;
};
// Without `measure` only the size and the options are worked out (what drawing needs).
LabelLayout LayOutLabel(const Text& text, const Frame& frame, bool measure = true);
// The layout options for a text of `fontSize` canvas units in a frame: the pixel size the glyphs
// are rasterised at and, through `scale`, how they map back to canvas units.
gfx::TextLayoutOptions LabelOptions(const Frame& frame, int fontSize, bool bold,
                                    TextAnchor alignment, bool wrap, float lineSpacing,
                                    float& scale);

// Depth first in drawing order over active objects.
void Walk(const GameObject& go, const Frame& frame,
          const std::function<void(const GameObject&, const Frame&)>& visit);

}  // namespace vm::ui
