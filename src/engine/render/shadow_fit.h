#pragma once
// Culling planes and the shadow camera fitted to the part of a view where shadows can fall.

#include <algorithm>
#include <array>
#include <limits>

#include "platform/math.h"
#include "platform/rendering.h"

namespace vm::render {

// Frustum planes (a, b, c, d) with normals inward, from a view-projection matrix.
std::array<Vector4, 6> FrustumPlanes(const Matrix4& m);
bool SphereVisible(const std::array<Vector4, 6>& planes, const Vector3& c, float r);

// The scene's light as a camera pass uses it: a default direction when there is none.
struct SceneLight {
    const Light* light = nullptr;
    Vector3 toLight;
    bool shadows = false;
};

SceneLight FindSceneLight(Scene& scene);

// The heights between which the camera sees meshes that take shadows: the slice of the view
// that needs a shadow map lies between them.
struct ReceiverSlab {
    float lo = std::numeric_limits<float>::max();
    float hi = -std::numeric_limits<float>::max();
    bool empty() const { return lo > hi; }
    void Add(float bottom, float top) {
        lo = std::min(lo, bottom);
        hi = std::max(hi, top);
    }
};

// The shadow camera for one view: the light's view and projection, and the planes (normals
// inward) of the part of the view whose meshes take shadows, for choosing casters.
struct ShadowFit {
    Matrix4 viewProj{1};
    std::array<Vector4, 8> planes{};
};

// The shadow camera for a map of `size` texels that covers the camera's view up to the light's
// shadow distance, and of that only the heights where shadows can fall (`slab`).
ShadowFit FitShadow(const Camera& cam, const Matrix4& view, const SceneLight& sceneLight, int size,
                    const ReceiverSlab& slab);

// Whether a caster (a sphere) throws any shadow into the part of the view `fit` describes: the
// sphere swept away from the light by `reach` must not lie wholly outside any of its planes.
bool CastsIntoView(const ShadowFit& fit, const Vector3& toLight, const Vector3& c, float r,
                   float reach);

}  // namespace vm::render
