// Turns canvases, text labels and images into batched quads for the renderer.

#include <algorithm>
#include <cmath>

#include "engine/gfx/batch.h"
#include "engine/gfx/font.h"
#include "engine/gfx/overlay.h"
#include "engine/ui/ui_layout.h"
#include "platform/ui.h"

namespace vm::gfx {

namespace {

// What sets a label apart from what is behind it.
struct TextEdge {
    // Zero alpha turns the outline or shadow off, so a default TextEdge leaves just the glyphs.
    Color outline{0, 0, 0, 0};
    float outlineWidth = 0;
    Color shadow{0, 0, 0, 0};
    Vector2 shadowOffset{0, 0};
};

void EmitGlyphs(const std::vector<PlacedGlyph>& glyphs, const ui::Frame& f, const Color& color,
                const TextEdge& edge, Batch& batch);

// Draws a loose string at a fixed size, for dropdown rows and debug labels that have no Text
// component. Best fit is applied only in EmitLabel.
void EmitText(const std::string& text, const ui::Frame& f, int fontSize, bool bold,
              TextAnchor alignment, bool wrap, float lineSpacing, const Color& color,
              const TextEdge& edge, Batch& batch) {
    if (text.empty() || fontSize <= 0) {
        return;
    }
    float scale = 1;
    const TextLayoutOptions o =
        ui::LabelOptions(f, fontSize, bold, alignment, wrap, lineSpacing, scale);
    std::vector<PlacedGlyph> glyphs;
    LayoutText(text, o, scale, glyphs);
    EmitGlyphs(glyphs, f, color, edge, batch);
}

// A label as it is laid out in its box, best fit included.
void EmitLabel(const Text& t, const ui::Frame& f, Batch& batch) {
    if (t.text.empty() || t.fontSize <= 0) {
        return;
    }
    const ui::LabelLayout layout = ui::LayOutLabel(t, f, false);
    std::vector<PlacedGlyph> glyphs;
    LayoutText(t.text, layout.options, layout.scale, glyphs);
    EmitGlyphs(glyphs, f, t.effectiveColor(),
               {t.outlineColor, t.outlineWidth, t.shadowColor, t.shadowOffset}, batch);
}

void EmitGlyphs(const std::vector<PlacedGlyph>& glyphs, const ui::Frame& f, const Color& color,
                const TextEdge& edge, Batch& batch) {
    // Each call adds every glyph once more. A label with both outline and shadow costs 8 + 1 + 8 +
    // 1 = 18 quads per glyph.
    auto emit = [&](Vector2 offset, const Color& col) {
        for (const PlacedGlyph& g : glyphs) {
            // Glyph positions count from the rect's lower corner. The offset is added before
            // toScreen, so outline and shadow scale and rotate with the label.
            const Vector2 lo = g.min + f.rect.min() + offset, hi = g.max + f.rect.min() + offset;
            const Vector2 c2[4] = {f.toScreen.Apply(lo), f.toScreen.Apply({hi.x, lo.y}),
                                   f.toScreen.Apply(hi), f.toScreen.Apply({lo.x, hi.y})};
            const Vector3 c[4] = {{c2[0], 0}, {c2[1], 0}, {c2[2], 0}, {c2[3], 0}};
            batch.Quad(c, g.uvMin, g.uvMax, col, QuadKind::Glyph);
        }
    };
    // Eight copies around the glyphs make the outline; the shadow is the outlined shape again,
    // moved and drawn first.
    const bool outlined = edge.outlineWidth > 0 && edge.outline.a > 0;
    auto ring = [&](Vector2 centre, const Color& col) {
        for (int k = 0; k < 8; ++k) {
            // Eight steps of 0.7853982 radians, or 45 degrees, make a full turn. Step 0 shifts the
            // copy right by the outline width and step 2 shifts it up.
            const float a = static_cast<float>(k) * 0.7853982f;
            emit(centre + Vector2(std::cos(a), std::sin(a)) * edge.outlineWidth, col);
        }
    };
    if (edge.shadow.a > 0 && edge.shadowOffset != Vector2(0, 0)) {
        Color sc = edge.shadow;
        // Shadow and outline take on the text's alpha, so they fade together with the label.
        sc.a *= color.a;
        if (outlined) {
            ring(edge.shadowOffset, sc);
        }
        emit(edge.shadowOffset, sc);
    }
    if (outlined) {
        Color oc = edge.outline;
        oc.a *= color.a;
        ring({0, 0}, oc);
    }
    // The fill goes last, so it covers the inner part of the outline copies.
    emit({0, 0}, color);
}

// The corners go through the full matrix, while size and radius are given in pixels through its
// single scale. A 100 by 40 rect with radius 8 at scale 2 is passed on as 200 by 80 with radius
// 16.
void EmitRect(const ui::Frame& f, Rect r, const Color& color, const Texture2D* texture,
              Vector2 uvMin, Vector2 uvMax, float radius, Batch& batch) {
    const Vector2 c2[4] = {f.toScreen.Apply(r.min()), f.toScreen.Apply({r.x + r.width, r.y}),
                           f.toScreen.Apply(r.max()), f.toScreen.Apply({r.x, r.y + r.height})};
    const Vector3 c[4] = {{c2[0], 0}, {c2[1], 0}, {c2[2], 0}, {c2[3], 0}};
    const float s = f.toScreen.scale();
    batch.Quad(c, uvMin, uvMax, color, QuadKind::Image, texture, {r.width * s, r.height * s},
               radius * s);
}

void EmitImage(const Image& img, const ui::Frame& f, Batch& batch) {
    const Color col = img.effectiveColor();
    // An image that is all but invisible adds no quad.
    if (col.a <= 0.001f) {
        return;
    }
    Rect r = f.rect;
    Vector2 uvMin(0, 0), uvMax(1, 1);
    const Texture2D* tex = nullptr;
    if (const Sprite* s = img.sprite.get(); s && s->texture) {
        tex = s->texture.get();
        const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
        Vector4 sr = s->rect;
        // A sprite rect without a positive size stands for the whole texture.
        if (sr.z <= 0 || sr.w <= 0) {
            sr = {0, 0, tw, th};
        }
        // Texels become fractions of the texture: a 64 by 64 rect at 64,0 in a 256 by 128 texture
        // runs from 0.25,0 to 0.5,0.5.
        uvMin = {sr.x / tw, sr.y / th};
        uvMax = {(sr.x + sr.z) / tw, (sr.y + sr.w) / th};
        if (img.preserveAspect && r.width > 0 && r.height > 0) {
            const float aspect = sr.z / sr.w;
            // Shrinks the longer side and centres the result. A square sprite in a 200 by 100
            // frame becomes 100 wide and moves right by 50; in a 100 by 200 frame it becomes 100
            // high and moves up by 50.
            if (r.width / r.height > aspect) {
                const float w = r.height * aspect;
                r.x += (r.width - w) * 0.5f;
                r.width = w;
            } else {
                const float h = r.width / aspect;
                r.y += (r.height - h) * 0.5f;
                r.height = h;
            }
        }
    }
    EmitRect(f, r, col, tex, uvMin, uvMax, img.cornerRadius, batch);
}

// The selection's mark: a warm plate a little larger than the control, drawn behind it, so it
// rings the control whatever its own colours.
constexpr Color kSelectionColor{1, 0.82f, 0.2f, 0.95f};
constexpr float kSelectionPad = 16;  // canvas units

void EmitSelectionRing(const GameObject& go, const ui::Frame& f, Batch& batch) {
    const Image* img = go.GetComponent<Image>();
    // The radius grows by the same pad as the sides, so the band keeps an even width round the
    // corners. A 200 by 60 control with radius 8 gets a 232 by 92 plate with radius 24.
    const float radius = (img ? img->cornerRadius : 0) + kSelectionPad;
    const Rect r{f.rect.x - kSelectionPad, f.rect.y - kSelectionPad,
                 f.rect.width + 2 * kSelectionPad, f.rect.height + 2 * kSelectionPad};
    Color c = kSelectionColor;
    c.a *= ui::GroupAlpha(go);
    EmitRect(f, r, c, nullptr, {0, 0}, {1, 1}, radius, batch);
}

void EmitDropdownList(const Dropdown& d, Batch& batch) {
    const auto rows = d.optionRects();
    const bool navigated = UINavigation::selected() == &d;
    // The rows are already in screen pixels, so they are drawn through a default frame.
    ui::Frame screen;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Rect& r = rows[i];
        const bool current = static_cast<int>(i) == d.value;
        Color row = current ? Color{0.86f, 0.93f, 1, 1} : Color{1, 1, 1, 1};
        // The highlight from key navigation takes precedence over the colour of the current value,
        // and shows only while this dropdown is the selected control.
        if (navigated && static_cast<int>(i) == d.highlightedOption()) {
            row = {1, 0.9f, 0.55f, 1};
        }
        EmitRect(screen, r, row, nullptr, {0, 0}, {1, 1}, 0, batch);
        ui::Frame label;
        // The margin is 0.3 of the row height on each side. A row 50 high leaves 15 left and
        // right, and its font size is 22.5 cut down to 22.
        label.rect = {r.x + r.height * 0.3f, r.y, r.width - r.height * 0.6f, r.height};
        const int size = static_cast<int>(r.height * 0.45f);
        EmitText(d.options[i], label, size, false, TextAnchor::MiddleLeft, false, 1,
                 {0.15f, 0.13f, 0.2f, 1}, {}, batch);
    }
}

}  // namespace

// A null camera collects the canvases drawn straight to the screen; otherwise only those bound to
// that camera. A camera canvas whose worldCamera is unset counts as a screen one, which matches
// the size CanvasPixels gives it.
void CollectCanvases(const Camera* camera, Vector2 pixelSize, Batch& batch) {
    const Selectable* selection = UINavigation::selected();
    for (Canvas* canvas : ui::ActiveCanvases()) {
        const bool byCamera =
            canvas->renderMode == CanvasRenderMode::ScreenSpaceCamera && canvas->worldCamera;
        if (camera ? !(byCamera && canvas->worldCamera.get() == camera) : byCamera) {
            continue;
        }
        // Open lists are held back until the walk is over, so they lie above the rest of their
        // canvas. A canvas with a higher order still covers them.
        std::vector<const Dropdown*> open;
        ui::Walk(canvas->gameObject(), ui::FrameOf(canvas->gameObject()),
                 [&](const GameObject& go, const ui::Frame& f) {
                     if (const UIPanel* panel = go.GetComponent<UIPanel>();
                         panel && panel->isActiveAndEnabled() && panel->dimColor.a > 0) {
                         // Over the whole target: the world and every canvas drawn before.
                         Color dim = panel->dimColor;
                         dim.a *= ui::GroupAlpha(go);
                         EmitRect(ui::Frame{}, {0, 0, pixelSize.x, pixelSize.y}, dim, nullptr,
                                  {0, 0}, {1, 1}, 0, batch);
                     }
                     // Drawn before the object's own components, which puts the plate behind the
                     // control.
                     if (selection && &selection->gameObject() == &go) {
                         EmitSelectionRing(go, f, batch);
                     }
                     for (const auto& c : go.components()) {
                         if (const auto* img = dynamic_cast<const Image*>(c.get());
                             img && img->isActiveAndEnabled()) {
                             EmitImage(*img, f, batch);
                         } else if (const auto* t = dynamic_cast<const Text*>(c.get());
                                    t && t->isActiveAndEnabled()) {
                             EmitLabel(*t, f, batch);
                         } else if (const auto* d = dynamic_cast<const Dropdown*>(c.get());
                                    d && d->isExpanded()) {
                             open.push_back(d);
                         }
                     }
                 });
        for (const Dropdown* d : open) {
            EmitDropdownList(*d, batch);
        }
    }
}

// Stacks the labels down from the top edge. At 1080 by 1920 the scale is 1, so the first label
// starts at y 1910; at size 20 it takes 25 pixels and the next starts at 1885.
void CollectDebugLabels(Vector2 pixelSize, Batch& batch) {
    const float scale = Canvas::ScaleFor(pixelSize, {1080, 1920}, 0.5f);
    float y = pixelSize.y - 10 * scale;
    for (const auto& [text, size] : UISystem::debugLabels()) {
        const float h = static_cast<float>(size) * 1.25f * scale;
        ui::Frame f;
        f.toScreen.col0 = {scale, 0};
        f.toScreen.col1 = {0, scale};
        // y and h are in pixels and the frame multiplies by scale, so they are divided by it here.
        f.rect = {10, (y - h) / scale, pixelSize.x / scale - 20, h / scale};
        EmitText(text, f, size, true, TextAnchor::UpperLeft, false, 1, {1, 1, 1, 1},
                 {{0.1f, 0.08f, 0.14f, 1}, 2, {}, {0, 0}}, batch);
        y -= h;
    }
}

}  // namespace vm::gfx
