/*
 * Turns trail points and 3D text into world-space quads and appends them to a gfx::Batch. Both
 * functions walk their objects, skip those on layers outside the camera's culling mask and work
 * out four corners per quad on the CPU. Trails become strips whose width and colour follow the age
 * of their points, while text is laid out as glyph rectangles, anchored, scaled and carried
 * through the object's matrix.
 */
#include "engine/render/world_batch.h"

#include <algorithm>
#include <cmath>

#include "platform/rendering.h"
#include "platform/time.h"

namespace vm::render {

void CollectTrails(const Camera& cam, gfx::Batch& batch) {
    for (TrailRenderer* t : TrailRenderer::all()) {
        const auto& pts = t->points();
        if (!t->alive() || !t->isVisible() || pts.size() < 2 ||
            !cam.cullingMask.Contains(t->gameObject().layer())) {
            continue;
        }
        const float now = Time::time();
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            // Works out both ribbon edges at point k. The result depends on k alone, so
            // neighbouring quads meet in the same edge and the strip has no gaps.
            auto edge = [&](size_t k, Vector3& left, Vector3& right, Color& col) {
                // The direction runs from the previous point to the next one; at either end the
                // point itself stands in for the missing neighbour.
                const Vector3 a = pts[k == 0 ? 0 : k - 1].position;
                const Vector3 b = pts[std::min(k + 1, pts.size() - 1)].position;
                Vector3 dir = b - a;
                // Coinciding points have no direction, and normalizing a zero vector would put
                // NaNs into the corners.
                if (glm::length(dir) < 1e-5f) {
                    dir = Vector3(1, 0, 0);
                }
                Vector3 side = glm::cross(glm::normalize(dir), pts[k].up);
                if (glm::length(side) < 1e-5f) {
                    side = Vector3(0, 0, 1);
                }
                side = glm::normalize(side);
                // Age runs from 0 for a fresh point to 1 for an expired one. With a time of 2, a
                // point laid 0.5 seconds ago has age 0.25, so a width going from 1 to 0 is 0.75
                // there.
                const float age = t->time > 0 ? Clamp01((now - pts[k].time) / t->time) : 1.0f;
                const float width = t->startWidth + (t->endWidth - t->startWidth) * age;
                // Lifted a little so it does not fight with the ground.
                const Vector3 p = pts[k].position + pts[k].up * 0.02f;
                left = p - side * width * 0.5f;
                right = p + side * width * 0.5f;
                col = {t->startColor.r + (t->endColor.r - t->startColor.r) * age,
                       t->startColor.g + (t->endColor.g - t->startColor.g) * age,
                       t->startColor.b + (t->endColor.b - t->startColor.b) * age,
                       t->startColor.a + (t->endColor.a - t->startColor.a) * age};
            };
            Vector3 l0, r0, l1, r1;
            Color c0, c1;
            edge(i, l0, r0, c0);
            edge(i + 1, l1, r1, c1);
            const Vector3 corners[4] = {l0, r0, r1, l1};
            // A quad takes a single colour, so the two ends are averaged.
            const Color mid{(c0.r + c1.r) / 2, (c0.g + c1.g) / 2, (c0.b + c1.b) / 2,
                            (c0.a + c1.a) / 2};
            batch.Quad(corners, {0, 0}, {1, 1}, mid, gfx::QuadKind::Flat);
        }
    }
}

void CollectTextMeshes(const Camera& cam, Scene& scene, gfx::Batch& batch,
                       std::vector<gfx::PlacedGlyph>& glyphs) {
    for (TextMesh* tm : scene.FindObjectsOfType<TextMesh>()) {
        if (tm->text.empty() || !cam.cullingMask.Contains(tm->gameObject().layer())) {
            continue;
        }
        gfx::TextLayoutOptions o;
        o.pixelSize = std::max(4, tm->fontSize);
        o.bold = tm->bold;
        o.alignment = tm->anchor;
        o.wrap = false;
        glyphs.clear();
        gfx::LayoutText(tm->text, o, 1.0f, glyphs);
        if (glyphs.empty()) {
            continue;
        }
        Vector2 lo = glyphs[0].min, hi = glyphs[0].max;
        for (const auto& g : glyphs) {
            lo = glm::min(lo, g.min);
            hi = glm::max(hi, g.max);
        }
        // Anchor: which point of the text block sits at the object's origin.
        const int a = static_cast<int>(tm->anchor);
        // The anchor counts row by row in threes, from the top left. Value 5 gives column 2 and
        // row 1: the right edge at middle height.
        const Vector2 anchor(a % 3 == 0   ? lo.x
                             : a % 3 == 1 ? (lo.x + hi.x) / 2
                                          : hi.x,
                             a / 3 == 0   ? hi.y
                             : a / 3 == 1 ? (lo.y + hi.y) / 2
                                          : lo.y);
        const Matrix4& m = tm->transform().localToWorldMatrix();
        auto place = [&](Vector2 p) {
            const Vector2 q = (p - anchor) * tm->characterSize;
            return Vector3(m * Vector4(q.x, q.y, 0, 1));
        };
        auto emit = [&](Vector2 offset, const Color& col) {
            for (const auto& g : glyphs) {
                const Vector3 c[4] = {
                    place(g.min + offset), place({g.max.x + offset.x, g.min.y + offset.y}),
                    place(g.max + offset), place({g.min.x + offset.x, g.max.y + offset.y})};
                batch.Quad(c, g.uvMin, g.uvMax, col, gfx::QuadKind::Glyph);
            }
        };
        // Eight copies shifted by 45 degree steps form the outline. They go into the batch before
        // the face, and their offset is in layout units, so characterSize scales it with the
        // glyphs.
        if (tm->outlineWidth > 0) {
            const float ow = tm->outlineWidth;
            for (int k = 0; k < 8; ++k) {
                const float ang = static_cast<float>(k) * 0.785398f;
                emit({std::cos(ang) * ow, std::sin(ang) * ow}, tm->outlineColor);
            }
        }
        emit({0, 0}, tm->color);
    }
}

}  // namespace vm::render
