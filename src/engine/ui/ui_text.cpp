// Fitting a label's text into its box: best fit, and the overflow check that tests and scenario
// scripts ask for. The drawing lays labels out through the same functions, so what is measured
// here is what the player sees.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/gfx/font.h"
#include "engine/ui/ui_layout.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace vm {

namespace {

// Layout rounding and the fraction of a pixel a glyph's edge may stand past the box.
constexpr float kOverflowTolerance = 1;  // canvas units

}  // namespace

namespace ui {

gfx::TextLayoutOptions LabelOptions(const Frame& f, int fontSize, bool bold, TextAnchor alignment,
                                    bool wrap, float lineSpacing, float& scale) {
    const float frameScale = std::max(1e-4f, f.toScreen.scale());
    gfx::TextLayoutOptions o;
    o.pixelSize = std::clamp(
        static_cast<int>(std::lround(static_cast<float>(fontSize) * frameScale)), 4, 256);
    o.bold = bold;
    o.alignment = alignment;
    o.wrap = wrap;
    o.lineSpacing = lineSpacing;
    o.boxWidth = f.rect.width;
    o.boxHeight = f.rect.height;
    scale = static_cast<float>(fontSize) / static_cast<float>(o.pixelSize);
    return o;
}

namespace {

struct Measured {
    gfx::TextLayoutOptions options;
    float scale = 1;
    Vector2 extent{0, 0};
    bool fits = true;
};

Measured MeasureAt(const Text& t, const Frame& f, int size) {
    Measured m;
    m.options = LabelOptions(f, size, t.fontStyle == FontStyle::Bold, t.alignment, t.wrap,
                             t.lineSpacing, m.scale);
    m.extent = gfx::MeasureText(t.text, m.options, m.scale);
    m.fits = m.extent.x <= f.rect.width + kOverflowTolerance &&
             m.extent.y <= f.rect.height + kOverflowTolerance;
    return m;
}

// The largest size from the font size down to the minimum at which the text fits (the minimum
// when none does). Remembered on the label until the text, its box or its style changes.
int BestFitSize(const Text& t, const Frame& f) {
    const int top = std::max(1, t.fontSize);
    const int bottom = std::clamp(t.minFontSize, 1, top);
    const float pixelsPerUnit = f.toScreen.scale();
    Text::FitCache& c = t.fitCache;
    const bool bold = t.fontStyle == FontStyle::Bold;
    if (c.chosenSize > 0 && c.text == t.text && c.boxWidth == f.rect.width &&
        c.boxHeight == f.rect.height && c.pixelsPerUnit == pixelsPerUnit && c.fontSize == top &&
        c.minFontSize == bottom && c.bold == bold && c.wrap == t.wrap &&
        c.lineSpacing == t.lineSpacing) {
        return c.chosenSize;
    }
    int chosen = top;
    if (!MeasureAt(t, f, top).fits) {
        // Fitting gets easier as the size goes down; search the sizes below the font size.
        int lo = bottom, hi = top - 1;
        chosen = bottom;
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            if (MeasureAt(t, f, mid).fits) {
                chosen = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
    }
    c.text = t.text;
    c.boxWidth = f.rect.width;
    c.boxHeight = f.rect.height;
    c.pixelsPerUnit = pixelsPerUnit;
    c.fontSize = top;
    c.minFontSize = bottom;
    c.bold = bold;
    c.wrap = t.wrap;
    c.lineSpacing = t.lineSpacing;
    c.chosenSize = chosen;
    return chosen;
}

}  // namespace

LabelLayout LayOutLabel(const Text& t, const Frame& f, bool measure) {
    LabelLayout out;
    out.fontSize = t.fontSize;
    if (t.bestFit && !t.text.empty() && t.fontSize > 0) {
        out.fontSize = BestFitSize(t, f);
    }
    if (!measure || t.text.empty() || out.fontSize <= 0) {
        out.options = LabelOptions(f, std::max(1, out.fontSize), t.fontStyle == FontStyle::Bold,
                                   t.alignment, t.wrap, t.lineSpacing, out.scale);
        return out;
    }
    const Measured m = MeasureAt(t, f, out.fontSize);
    out.options = m.options;
    out.scale = m.scale;
    out.extent = m.extent;
    out.overflows = !m.fits;
    return out;
}

}  // namespace ui

bool Text::overflowing() const {
    return ui::LayOutLabel(*this, ui::FrameOf(gameObject())).overflows;
}

int Text::drawnFontSize() const {
    return ui::LayOutLabel(*this, ui::FrameOf(gameObject()), false).fontSize;
}

std::vector<std::string> Canvas::overflowingLabels() const {
    std::vector<std::string> out;
    if (!gameObject().activeInHierarchy()) {
        return out;
    }
    ui::Walk(gameObject(), ui::FrameOf(gameObject()),
             [&](const GameObject& go, const ui::Frame& f) {
                 for (const auto& c : go.components()) {
                     const auto* t = dynamic_cast<const Text*>(c.get());
                     if (!t || !t->isActiveAndEnabled()) {
                         continue;
                     }
                     if (const ui::LabelLayout l = ui::LayOutLabel(*t, f); l.overflows) {
                         out.push_back(LoadContext::PathOf(&go));
                         // Where and by how much, for whoever reads the log after a failed check.
                         char size[96];
                         std::snprintf(size, sizeof size,
                                       "%.0f x %.0f in a box of %.0f x %.0f at size %d", l.extent.x,
                                       l.extent.y, f.rect.width, f.rect.height, l.fontSize);
                         Log::Warning("text: " + out.back() + " runs past its box: \"" + t->text +
                                      "\" (" + size + ")");
                     }
                 }
             });
    return out;
}

}  // namespace vm
