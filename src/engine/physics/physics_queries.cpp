/*
 * Holds the gravity setting and the plane and ray arithmetic, and forwards ray casts to the
 * current scene's physics world. The overload taking an origin and direction goes through the Ray
 * one, which looks the world up without creating it and reports no hit if there is none. Gravity
 * is shared by all worlds, and each picks up a change at its next fixed step.
 */
#include <cmath>

#include "engine/physics/physics_world.h"
#include "platform/physics.h"

namespace vm {

namespace {
Vector3 gGravity{0, -9.81f, 0};
}  // namespace

bool Bounds::Contains(const Vector3& p) const {
    const Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

Transform* RaycastHit::transform() const {
    // A hit on a child collider reports its body's transform.
    if (rigidbody) {
        return &rigidbody->transform();
    }
    return collider ? &collider->transform() : nullptr;
}

Plane::Plane(const Vector3& inNormal, const Vector3& inPoint) {
    const float len = glm::length(inNormal);
    // A zero normal falls back to up, avoiding a division by zero.
    normal = len > 0 ? inNormal / len : Vector3(0, 1, 0);
    distance = -glm::dot(normal, inPoint);
}

bool Plane::Raycast(const Ray& ray, float& enter) const {
    const float along = glm::dot(ray.direction, normal);
    // From (0,5,0) straight down onto y = 2 (distance -2), along is -1 and height is -3, so enter
    // is 3.
    const float height = -glm::dot(ray.origin, normal) - distance;
    if (std::fabs(along) < 1e-7f) {
        enter = 0;
        return false;
    }
    enter = height / along;
    // A plane behind the origin gives false but still writes its negative enter.
    return enter > 0;
}

Vector3 Physics::gravity() {
    return gGravity;
}

void Physics::setGravity(const Vector3& g) {
    gGravity = g;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                      bool hitTriggers) {
    if (!Scene::HasCurrent()) {
        return false;
    }
    PhysicsWorld* w = PhysicsWorld::Find(Scene::Current());
    return w && w->Raycast(ray, hit, maxDistance, layerMask, hitTriggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance, uint32_t layerMask, bool hitTriggers) {
    Ray ray;
    ray.origin = origin;
    ray.direction = glm::length(direction) > 0 ? glm::normalize(direction) : Vector3(0, 0, 1);
    return Raycast(ray, hit, maxDistance, layerMask, hitTriggers);
}

Ray Physics::ViewportPointToRay(const Vector3& cameraPosition, const Quaternion& cameraRotation,
                                float fieldOfViewDegrees, float aspect,
                                const Vector2& viewportPoint) {
    const float tanHalf = std::tan(fieldOfViewDegrees * 0.5f * kDegToRad);
    // Maps 0..1 to -1..1, so (0.5, 0.5) looks along the camera's +z; the field of view is
    // vertical.
    const float x = (viewportPoint.x * 2 - 1) * tanHalf * aspect;
    const float y = (viewportPoint.y * 2 - 1) * tanHalf;
    Ray r;
    r.origin = cameraPosition;
    r.direction = glm::normalize(cameraRotation * Vector3(x, y, 1));
    return r;
}

}  // namespace vm
