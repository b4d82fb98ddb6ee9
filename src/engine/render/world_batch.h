#pragma once
// What a camera sees of the world that is not a mesh: trail ribbons and 3D text, laid out on
// the CPU as quads in world space for the renderer to draw with depth.

#include <vector>

#include "engine/gfx/batch.h"
#include "engine/gfx/font.h"

namespace vm {
class Camera;
class Scene;
}  // namespace vm

namespace vm::render {

// The trails on layers the camera sees, as flat quads lifted a little off the ground.
void CollectTrails(const Camera& cam, gfx::Batch& batch);
// The 3D text on layers the camera sees, as glyph quads; `glyphs` is reused scratch space.
void CollectTextMeshes(const Camera& cam, Scene& scene, gfx::Batch& batch,
                       std::vector<gfx::PlacedGlyph>& glyphs);

}  // namespace vm::render
