#pragma once
// Vectors, rotations and colours for the whole game, on glm.

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace vm {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

// Linear RGBA in [0, 1].
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr float kDegToRad = 0.017453292519943295f;
inline constexpr float kRadToDeg = 57.29577951308232f;

// Euler angles in degrees, applied about z first, then x, then y.
Quaternion EulerToQuaternion(const Vector3& degrees);
// The inverse, each angle in [0, 360).
Vector3 QuaternionToEuler(const Quaternion& q);

inline Quaternion IdentityRotation() {
    return Quaternion(1, 0, 0, 0);
}

// A rotation whose forward (+z) looks along `forward` with `up` kept as upright as possible.
// A zero direction yields the identity.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0, 1, 0));

inline float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
float MoveTowards(float current, float target, float maxDelta);
// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
int RoundHalfToEven(float value);  // held at the int limits; NaN gives 0
// Angle between two directions in degrees, 0 when either is zero.
float AngleBetween(const Vector3& a, const Vector3& b);

}  // namespace vm
