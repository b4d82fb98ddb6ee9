// Culling planes and the shadow camera fitted to the part of a view where shadows can fall.

#include "engine/render/shadow_fit.h"

#include <cmath>

#include "platform/scene.h"

namespace vm::render {

std::array<Vector4, 6> FrustumPlanes(const Matrix4& m) {
    const Matrix4 t = glm::transpose(m);
    std::array<Vector4, 6> p = {t[3] + t[0], t[3] - t[0], t[3] + t[1],
                                t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (Vector4& v : p) {
        v /= glm::length(Vector3(v));
    }
    return p;
}

bool SphereVisible(const std::array<Vector4, 6>& planes, const Vector3& c, float r) {
    for (const Vector4& p : planes) {
        if (glm::dot(Vector3(p), c) + p.w < -r) {
            return false;
        }
    }
    return true;
}

SceneLight FindSceneLight(Scene& scene) {
    SceneLight l;
    l.light = scene.FindObjectOfType<Light>();
    if (l.light && !l.light->isActiveAndEnabled()) {
        l.light = nullptr;
    }
    l.toLight =
        l.light ? -l.light->transform().forward() : glm::normalize(Vector3(-0.3f, 1, -0.4f));
    l.shadows =
        l.light && l.light->shadows != LightShadows::None && QualitySettings::shadowsEnabled();
    return l;
}

ShadowFit FitShadow(const Camera& cam, const Matrix4& view, const SceneLight& sceneLight, int size,
                    const ReceiverSlab& slab) {
    const float farDist = std::min(cam.farClipPlane, sceneLight.light->shadowDistance);
    const Matrix4 sliceVP =
        glm::perspective(cam.fieldOfView * kDegToRad, cam.aspect(), cam.nearClipPlane,
                         std::max(cam.nearClipPlane + 0.1f, farDist)) *
        view;
    const Matrix4 invVP = glm::inverse(sliceVP);
    Vector3 corners[8];
    Vector3 centre(0);
    for (int i = 0; i < 8; ++i) {
        Vector4 p = invVP * Vector4(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1);
        corners[i] = Vector3(p) / p.w;
        centre += corners[i] / 8.0f;
    }
    float radius = 0;
    for (const Vector3& c : corners) {
        radius = std::max(radius, glm::length(c - centre));
    }
    // The game camera looks down at the street, so most of the slice lies under the ground or
    // above the roofs where no shadow can land: the map covers the slice cut to the receivers'
    // heights (its corners between them and where its edges cross them).
    std::array<Vector3, 8 + 24> points;
    size_t count = 0;
    if (!slab.empty()) {
        for (const Vector3& c : corners) {
            if (c.y >= slab.lo && c.y <= slab.hi) {
                points[count++] = c;
            }
        }
        for (int i = 0; i < 8; ++i) {
            for (int bit = 1; bit < 8; bit <<= 1) {
                if (i & bit) {
                    continue;
                }
                const Vector3 a = corners[i], b = corners[i | bit];
                for (const float y : {slab.lo, slab.hi}) {
                    if ((a.y - y) * (b.y - y) < 0) {
                        points[count++] = a + (b - a) * ((y - a.y) / (b.y - a.y));
                    }
                }
            }
        }
    }
    if (count == 0) {
        std::copy(std::begin(corners), std::end(corners), points.begin());
        count = 8;
    }
    // The map covers that part's box as the light sees it, not a sphere around it: the
    // narrow game camera's slice is long and thin, and a sphere would spend most texels and
    // most caster draws on ground nobody sees. The light's view is a pure rotation, and the
    // box has whole-unit extents and a texel-aligned corner, so as the camera moves the map
    // slides by whole texels and shadow edges do not crawl.
    const Vector3 up = std::abs(sceneLight.toLight.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    const Matrix4 lightRotation = glm::lookAt(Vector3(0), -sceneLight.toLight, up);
    Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (size_t i = 0; i < count; ++i) {
        const Vector3 q = Vector3(lightRotation * Vector4(points[i], 1));
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    const float width = std::ceil(hi.x - lo.x) + 1, height = std::ceil(hi.y - lo.y) + 1;
    const float texelX = width / static_cast<float>(size);
    const float texelY = height / static_cast<float>(size);
    const float x0 = std::floor(lo.x / texelX) * texelX;
    const float y0 = std::floor(lo.y / texelY) * texelY;
    // The light looks down -z, so depth is -z; casters up to a slice's size above the
    // ground still reach it.
    const float nearDepth = -hi.z - std::max(radius, 20.0f);
    const float farDepth = -lo.z + 1;
    ShadowFit fit;
    fit.viewProj = glm::ortho(x0, x0 + width, y0, y0 + height, nearDepth, farDepth) * lightRotation;
    const auto slice = FrustumPlanes(sliceVP);
    std::copy(slice.begin(), slice.end(), fit.planes.begin());
    fit.planes[6] = slab.empty() ? Vector4(0, 0, 0, 1) : Vector4(0, 1, 0, -slab.lo);
    fit.planes[7] = slab.empty() ? Vector4(0, 0, 0, 1) : Vector4(0, -1, 0, slab.hi);
    return fit;
}

bool CastsIntoView(const ShadowFit& fit, const Vector3& toLight, const Vector3& c, float r,
                   float reach) {
    for (const Vector4& p : fit.planes) {
        const float start = glm::dot(Vector3(p), c) + p.w;
        const float end = start - reach * glm::dot(Vector3(p), toLight);
        if (std::max(start, end) < -r) {
            return false;
        }
    }
    return true;
}

}  // namespace vm::render
