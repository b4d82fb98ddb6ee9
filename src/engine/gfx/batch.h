#pragma once
// Textured, coloured quads for the UI, 3D text and trails, collected on the CPU and drawn by the
// GL backend in one pass. Whoever fills a batch needs to know nothing about GL.

#include <vector>

#include "platform/math.h"
#include "platform/rendering.h"

namespace vm::gfx {

enum class QuadKind { Image = 0, Glyph = 1, Flat = 2 };

struct BatchVertex {
    Vector3 pos;
    Vector2 uv;
    Vector4 color;
    Vector2 local;  // position relative to the quad's centre, pixels (rounded corners)
    Vector4 shape;  // half width, half height, corner radius, kind
};

struct BatchCommand {
    const Texture2D* texture;  // for Image quads; null otherwise
    size_t first;              // vertex index
    size_t count;
    // Image quads without a texture sample white, so no texture may join them later.
    bool plainImages = false;
};

class Batch {
  public:
    std::vector<BatchVertex> vertices;
    std::vector<BatchCommand> commands;

    void Clear() {
        vertices.clear();
        commands.clear();
    }
    // Corners in order bottom-left, bottom-right, top-right, top-left; uv at the bottom left and
    // top right. `size` is the quad's size in pixels for rounded corners.
    void Quad(const Vector3 corners[4], Vector2 uvMin, Vector2 uvMax, const Color& color,
              QuadKind kind, const Texture2D* texture = nullptr, Vector2 size = {0, 0},
              float radius = 0);
};

}  // namespace vm::gfx
