/*
 * Works out where the carousel's models stand and how big they are, and which hero a position or
 * an angle belongs to. The Place methods write the transforms; the Nearest methods and
 * SnapTargetOnCircle turn the layout back into an index or a resting angle, and SnapStepOnCircle
 * eases toward that angle one frame at a time. The circle side rests on one rule: hero i is in
 * front when currentAngle equals i times characterAngleSpace.
 */
#include "ui/CarouselGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vm {

float CarouselGeometry::WrapAngle(float angle) {
    if (!std::isfinite(angle)) {
        return 0.0f;
    }
    // A full turn itself passes unchanged, so both 0 and kTwoPi can stand for the first hero. fmod
    // keeps the sign: -1 stays -1 and then becomes about 5.28.
    if (angle > kTwoPi || angle < 0.0f) {
        angle = std::fmod(angle, kTwoPi);
        if (angle < 0.0f) {
            angle += kTwoPi;
        }
    }
    return angle;
}

void CarouselGeometry::PlaceOnLine(Transform& tf, const Vector3& moveVector,
                                   const Vector3& localCentre) const {
    Vector3 p = tf.localPosition() + moveVector;
    const float half = characterSpace / 2.0f;
    const float d = std::fabs(p.x - localCentre.x);
    if (d < half) {
        // With the default sizes half is 1.5, so a model 0.75 off centre gets t = 0.5, a scale
        // factor of 1.25 and 1 unit forward.
        const float t = Clamp01(1.0f - d / half);
        tf.setLocalScale(originalScale * (minScale + t * (maxScale - minScale)));
        p.z = localCentre.z + t * moveForwardAmount;
    } else {
        tf.setLocalScale(originalScale * minScale);
        p.z = localCentre.z;
    }
    tf.setLocalPosition(p);
}

void CarouselGeometry::PlaceOnCircle(Transform& tf, int index, const Vector3& localCentre) const {
    const float r = characterScrollerRadius;
    const float theta = characterAngleSpace * static_cast<float>(index) - currentAngle;
    const Vector3 p = localCentre + Vector3(r * std::sin(theta), 0, -r * std::cos(theta));
    tf.setLocalPosition(p);
    const Vector3 toModel = p - localCentre;
    const float length = glm::length(toModel);
    float a = 0.0f;
    if (length > 0.00001f) {
        // Rounding can push the dot product just past 1, where acos gives NaN, hence the clamp.
        a = std::acos(std::clamp(glm::dot(Vector3(0, 0, -1), toModel / length), -1.0f, 1.0f));
    }
    const float half = characterAngleSpace / 2.0f;
    float factor = minScale;
    if (a < half) {
        factor = minScale + Clamp01(1.0f - a / half) * (maxScale - minScale);
    }
    tf.setLocalScale(originalScale * factor);
}

int CarouselGeometry::NearestOnLine(const std::vector<Ref<GameObject>>& models) const {
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < models.size(); ++i) {
        if (const GameObject* m = models[i].get()) {
            const float d = glm::distance(m->transform().position(), centerPoint);
            if (d < bestDistance) {
                bestDistance = d;
                best = static_cast<int>(i);
            }
        }
    }
    return best;
}

int CarouselGeometry::NearestOnCircle(int count) const {
    if (count <= 0) {
        return -1;
    }
    const float k = std::nearbyint(currentAngle / characterAngleSpace);
    if (k < 0) {
        return count - 1;
    }
    // With 4 heroes an angle of 6.0 rounds to 4, the full turn, which is hero 0 again.
    if (k > static_cast<float>(count - 1)) {
        return 0;
    }
    return static_cast<int>(k);
}

float CarouselGeometry::SnapTargetOnCircle(float angle, int count) const {
    if (count <= 0 || !(characterAngleSpace > 0)) {
        return 0.0f;
    }
    long long k = std::llround(std::nearbyint(angle / characterAngleSpace));
    // A full turn round is the first hero again.
    k %= count;
    if (k < 0) {
        k += count;
    }
    return characterAngleSpace * static_cast<float>(k);
}

float CarouselGeometry::SnapStepOnCircle(float angle, float target, float frameSeconds,
                                         float snapTime) const {
    // The shorter way round: the target may lie across the 0/2π seam.
    const float error = std::remainder(target - angle, kTwoPi);
    // With 4 heroes, a 1/60 s frame and a snapTime of 0.3 the gain is about 0.87; a single hero
    // gives about 3.5, which the clamp below cuts to 1.
    float gain = snapTime > 0 ? frameSeconds * 10.0f / snapTime * characterAngleSpace : 1.0f;
    // Never past the target, however few the heroes or long the frame.
    gain = Clamp01(gain);
    return WrapAngle(angle + error * gain);
}

}  // namespace vm
