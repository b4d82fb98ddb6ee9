#include "platform/math.h"

#include <cmath>
#include <limits>

namespace vm {

Quaternion EulerToQuaternion(const Vector3& degrees) {
    const Quaternion qx = glm::angleAxis(degrees.x * kDegToRad, Vector3(1, 0, 0));
    const Quaternion qy = glm::angleAxis(degrees.y * kDegToRad, Vector3(0, 1, 0));
    const Quaternion qz = glm::angleAxis(degrees.z * kDegToRad, Vector3(0, 0, 1));
    return qy * qx * qz;
}

namespace {
float Wrap360(float degrees) {
    float w = std::fmod(degrees, 360.0f);
    if (w < 0) {
        w += 360.0f;
    }
    // fmod of a tiny negative number can round up to exactly 360.
    return w >= 360.0f ? 0.0f : w;
}
}  // namespace

Vector3 QuaternionToEuler(const Quaternion& qIn) {
    // Decompose R = Ry * Rx * Rz.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // glm is column-major: m[col][row].
    const float sinX = -m[2][1];
    float x, y, z;
    if (std::fabs(sinX) < 0.9999f) {
        x = std::asin(sinX);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the whole turn into y.
        x = sinX > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(x * kRadToDeg), Wrap360(y * kRadToDeg), Wrap360(z * kRadToDeg)};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) {
        return IdentityRotation();
    }
    const Vector3 f = forward / len;
    Vector3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Looking straight up or down: any perpendicular serves as right.
        r = glm::cross(Vector3(0, 0, 1), f);
        if (glm::length(r) < 1e-6f) {
            r = Vector3(1, 0, 0);
        }
    }
    r = glm::normalize(r);
    const Vector3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) {
        return target;
    }
    return current + (target > current ? maxDelta : -maxDelta);
}

int RoundHalfToEven(float value) {
    // The default floating-point environment rounds to nearest, ties to even. Out of range
    // (a corrupt total, NaN) converting would be undefined: hold at the limits, NaN as 0.
    if (std::isnan(value)) {
        return 0;
    }
    const double rounded = std::nearbyint(static_cast<double>(value));
    if (rounded >= 2147483647.0) {
        return std::numeric_limits<int>::max();
    }
    if (rounded <= -2147483648.0) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(rounded);
}

float AngleBetween(const Vector3& a, const Vector3& b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-12f || lb < 1e-12f) {
        return 0;
    }
    const float c = glm::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
    return std::acos(c) * kRadToDeg;
}

}  // namespace vm
