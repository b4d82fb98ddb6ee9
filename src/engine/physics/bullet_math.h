/*
 * Each overload copies the components into the other library's type, changing neither units nor
 * axes.
 */
#pragma once
// Conversions between the game's glm types and Bullet's.

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btVector3.h>

#include "platform/math.h"

namespace vm {

inline btVector3 ToBt(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vector3 ToVm(const btVector3& v) {
    return Vector3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const Quaternion& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
// glm's constructor takes w first, while Bullet's takes it last.
inline Quaternion ToVm(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}

}  // namespace vm
