/*
 * Ties colliders to their scene's physics world and answers geometric questions about them.
 * Enabling a collider registers it there and disabling removes it. Describe reduces each kind to
 * one ShapeDescription, which the world also reads to build its Bullet shapes and to notice
 * changed fields. bounds and ClosestPoint both run Describe, then Place, then a case per shape.
 * They read the current fields and transform, so they need neither a step nor a registered
 * collider.
 */
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world.h"
#include "platform/physics.h"

namespace vm {

VM_REFLECT(Collider) {
    b.Field("isTrigger", &Self::isTrigger);
}

VM_REFLECT(BoxCollider) {
    b.Field("center", &Self::center);
    b.Field("size", &Self::size);
}

VM_REFLECT(SphereCollider) {
    b.Field("center", &Self::center);
    b.Field("radius", &Self::radius);
}

VM_REFLECT(CapsuleCollider) {
    b.Field("center", &Self::center);
    b.Field("radius", &Self::radius);
    b.Field("height", &Self::height);
    b.Field("direction", &Self::direction);
}

VM_REFLECT(MeshCollider) {
    b.Field("convex", &Self::convex);
    b.Field("points", &Self::points);
}

Collider::~Collider() = default;

void Collider::OnEnable() {
    // For creates the scene's world on first use, so the first collider enabled brings physics
    // into being.
    PhysicsWorld::For(gameObject().scene()).AddCollider(*this);
}

void Collider::OnDisable() {
    // Find rather than For: a world that is already gone must not be created again just to leave
    // it.
    if (PhysicsWorld* w = PhysicsWorld::Find(gameObject().scene())) {
        w->RemoveCollider(*this);
    }
}

// Searches from the collider's own object up to the root, so the nearest body wins. A disabled
// body is passed over, and an outer one may be returned instead.
Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = &transform(); t; t = t->parent()) {
        for (const auto& c : t->gameObject().components()) {
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get());
                rb && rb->alive() && rb->isActiveAndEnabled()) {
                return rb;
            }
        }
    }
    return nullptr;
}

ShapeDescription BoxCollider::Describe() const {
    ShapeDescription d;
    d.kind = ColliderShape::Box;
    d.center = center;
    d.size = size;
    return d;
}

ShapeDescription SphereCollider::Describe() const {
    ShapeDescription d;
    d.kind = ColliderShape::Sphere;
    d.center = center;
    d.radius = radius;
    return d;
}

ShapeDescription CapsuleCollider::Describe() const {
    ShapeDescription d;
    d.kind = ColliderShape::Capsule;
    d.center = center;
    d.radius = radius;
    d.height = height;
    d.direction = direction;
    return d;
}

ShapeDescription MeshCollider::Describe() const {
    ShapeDescription d;
    d.kind = ColliderShape::Convex;
    // Points at the collider's own list without copying it, so the description must not outlive
    // the collider. The world copies the points and clears this pointer before storing a
    // description.
    d.points = &points;
    return d;
}

// ---- geometry -------------------------------------------------------------------------------

namespace {

// Scale is kept apart from the pose because each shape applies it differently: a box per axis, a
// sphere by its largest axis, a capsule's radius by the larger of the two axes across it.
struct Placed {
    Vector3 origin;  // world centre of the shape
    Quaternion rotation;
    Vector3 scale;  // absolute
};

Placed Place(const Collider& c, const ShapeDescription& d) {
    const Transform& t = c.transform();
    // A negative scale neither turns the shape inside out nor mirrors its centre offset.
    const Vector3 scale = glm::abs(t.lossyScale());
    const Quaternion rot = d.upright ? IdentityRotation() : t.rotation();
    // The centre is scaled, then rotated, then moved: centre (0,1,0) with y scale 2 on an
    // unrotated object at (3,0,0) lands at (3,2,0).
    return {t.position() + rot * (d.center * scale), rot, scale};
}

// A capsule's segment ends and radius in world space.
void CapsuleSegment(const ShapeDescription& d, const Placed& p, Vector3& a, Vector3& b,
                    float& radius) {
    // An out-of-range direction is clamped, as it indexes the scale and dir below; ShapeScaling
    // and BuildShape clamp it the same way.
    const int axis = std::clamp(d.direction, 0, 2);
    float other = 0;
    for (int i = 0; i < 3; ++i) {
        if (i != axis) {
            other = std::max(other, p.scale[i]);
        }
    }
    radius = d.radius * other;
    // Height includes both caps, so the radius comes off each half: height 2 and radius 0.5 give
    // ends 0.5 from the centre. A capsule shorter than its diameter becomes a sphere instead of
    // getting a negative length.
    const float half = std::max(d.height * p.scale[axis] * 0.5f - radius, 0.0f);
    Vector3 dir(0);
    dir[axis] = 1;
    dir = p.rotation * dir;
    a = p.origin - dir * half;
    b = p.origin + dir * half;
}

}  // namespace

Bounds Collider::bounds() const {
    const ShapeDescription d = Describe();
    const Placed p = Place(*this, d);
    // Starts inverted so that the first point added sets both corners; each case must add at least
    // one.
    Vector3 lo(1e30f), hi(-1e30f);
    const auto add = [&](const Vector3& v) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    };
    switch (d.kind) {
        case ColliderShape::Box: {
            const Vector3 half = glm::abs(d.size) * 0.5f * p.scale;
            for (int i = 0; i < 8; ++i) {
                // The three low bits of i pick the signs: i = 5 gives +x, -y, +z.
                const Vector3 corner((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                     (i & 4) ? half.z : -half.z);
                add(p.origin + p.rotation * corner);
            }
            break;
        }
        case ColliderShape::Sphere: {
            const float r = d.radius * std::max({p.scale.x, p.scale.y, p.scale.z});
            add(p.origin - Vector3(r));
            add(p.origin + Vector3(r));
            break;
        }
        case ColliderShape::Capsule: {
            Vector3 a, b;
            float r;
            CapsuleSegment(d, p, a, b, r);
            // The ends may lie in either order along each world axis, so they are sorted before
            // the radius is added.
            add(glm::min(a, b) - Vector3(r));
            add(glm::max(a, b) + Vector3(r));
            break;
        }
        case ColliderShape::Convex:
            for (const Vector3& v : *d.points) {
                add(p.origin + p.rotation * (v * p.scale));
            }
            if (d.points->empty()) {
                // Without points the box shrinks to the origin instead of keeping its inverted
                // starting corners.
                add(p.origin);
            }
            break;
    }
    Bounds out;
    out.center = (lo + hi) * 0.5f;
    out.extents = (hi - lo) * 0.5f;
    return out;
}

// A point inside the shape comes back as it is (a box may add rounding); one outside is moved to
// the nearest surface point.
Vector3 Collider::ClosestPoint(const Vector3& point) const {
    const ShapeDescription d = Describe();
    const Placed p = Place(*this, d);
    switch (d.kind) {
        case ColliderShape::Box: {
            // In the box's own frame the scaled box is axis-aligned, so clamping is exact.
            const Vector3 half = glm::abs(d.size) * 0.5f * p.scale;
            const Vector3 local = glm::inverse(p.rotation) * (point - p.origin);
            return p.origin + p.rotation * glm::clamp(local, -half, half);
        }
        case ColliderShape::Sphere: {
            const float r = d.radius * std::max({p.scale.x, p.scale.y, p.scale.z});
            const Vector3 off = point - p.origin;
            const float len = glm::length(off);
            // With a radius of zero or more, a point at the centre takes the first branch, so len
            // is never zero in the division. Radius 2 and a point 5 away scale the offset by 2/5.
            return len <= r ? point : p.origin + off * (r / len);
        }
        case ColliderShape::Capsule: {
            Vector3 a, b;
            float r;
            CapsuleSegment(d, p, a, b, r);
            const Vector3 ab = b - a;
            const float l2 = glm::dot(ab, ab);
            // The nearest spot on the segment, as a fraction from a to b. A capsule shrunk to a
            // sphere has no length, and s = 0 avoids dividing by zero.
            const float s = l2 > 0 ? std::clamp(glm::dot(point - a, ab) / l2, 0.0f, 1.0f) : 0.0f;
            const Vector3 q = a + ab * s;
            const Vector3 off = point - q;
            const float len = glm::length(off);
            return len <= r ? point : q + off * (r / len);
        }
        case ColliderShape::Convex: {
            if (d.points->empty()) {
                return p.origin;
            }
            btConvexHullShape hull;
            for (const Vector3& v : *d.points) {
                // Passing false puts off the hull's box update, which is done once after the loop.
                hull.addPoint(ToBt(v * p.scale), false);
            }
            hull.recalcLocalAabb();
            // Bullet gives convex shapes a margin by default, which would put the answer outside
            // the real hull.
            hull.setMargin(0);
            btSphereShape dot(0);
            dot.setMargin(0);
            btVoronoiSimplexSolver simplex;
            btGjkEpaPenetrationDepthSolver epa;
            btGjkPairDetector gjk(&hull, &dot, &simplex, &epa);
            btGjkPairDetector::ClosestPointInput in;
            in.m_transformA = btTransform(ToBt(p.rotation), ToBt(p.origin));
            in.m_transformB = btTransform(btQuaternion::getIdentity(), ToBt(point));
            btPointCollector out;
            gjk.getClosestPoints(in, out, nullptr);
            // Zero or negative distance means the point touches the hull or lies in it.
            if (!out.m_hasResult || out.m_distance <= 0) {
                return point;
            }
            // The reported point and normal belong to the second shape, the query point; going the
            // distance along that normal reaches the hull.
            return ToVm(out.m_pointInWorld + out.m_normalOnBInWorld * out.m_distance);
        }
    }
    return point;
}

}  // namespace vm
