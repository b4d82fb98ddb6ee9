#include "engine/gfx/batch.h"

#include <algorithm>

namespace vm::gfx {

void Batch::Quad(const Vector3 corners[4], Vector2 uvMin, Vector2 uvMax, const Color& color,
                 QuadKind kind, const Texture2D* texture, Vector2 size, float radius) {
    // A plain image draws with the white texture: it must not join a run of sprites (nor a
    // sprite a run of plain images), or it is painted with the sprite's picture. Glyphs read
    // the atlas and join any run.
    const Texture2D* tex =
        kind == QuadKind::Image ? (texture ? texture : Texture2D::White().get()) : nullptr;
    if (commands.empty() || (tex && commands.back().texture && commands.back().texture != tex)) {
        commands.push_back({tex, vertices.size(), 0});
    } else if (tex && !commands.back().texture) {
        commands.back().texture = tex;
    }
    const Vector2 uvs[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
    const Vector2 half = size * 0.5f;
    const Vector2 locals[4] = {-half, {half.x, -half.y}, half, {-half.x, half.y}};
    const Vector4 c(color.r, color.g, color.b, color.a);
    const Vector4 shape(half.x, half.y, std::min({radius, half.x, half.y}),
                        static_cast<float>(kind));
    for (int i : {0, 1, 2, 0, 2, 3}) {
        vertices.push_back({corners[i], uvs[i], c, locals[i], shape});
    }
    commands.back().count += 6;
}

}  // namespace vm::gfx
