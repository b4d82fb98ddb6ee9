#pragma once
// The 2D layers of a frame: the canvases and the debug labels. The UI paints them into a batch;
// the renderer composites that batch over its 3D passes. This is the whole of what the two
// share, so neither needs the other's headers.

#include "engine/gfx/batch.h"
#include "platform/math.h"

namespace vm {
class Camera;
}  // namespace vm

namespace vm::gfx {

// Fills a batch with the canvases drawn into a target of the given pixel size: the overlay
// canvases when `camera` is null, else those of that camera.
void CollectCanvases(const Camera* camera, Vector2 pixelSize, Batch& batch);
// The immediate-mode debug labels, stacked from the top left.
void CollectDebugLabels(Vector2 pixelSize, Batch& batch);

}  // namespace vm::gfx
