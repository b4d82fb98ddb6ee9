#pragma once
// What the parts of the physics world share: entry checks, the pair filter, pose helpers.

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world.h"

namespace vm::physics_parts {

using Category = ObjectEntry::Category;

// Every scene's world, by scene.
inline std::map<const Scene*, PhysicsWorld*>& Worlds() {
    static std::map<const Scene*, PhysicsWorld*> worlds;
    return worlds;
}

inline bool PairWanted(const ObjectEntry& a, const ObjectEntry& b) {
    if (a.owner && a.owner == b.owner) {
        return false;
    }
    if (a.trigger || b.trigger) {
        return a.category != Category::Static || b.category != Category::Static;
    }
    return a.category == Category::Dynamic || b.category == Category::Dynamic;
}

inline const ObjectEntry* EntryOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjectEntry*>(o->getUserPointer()) : nullptr;
}

// Called whenever an object's shape is set or scaled.
inline void NoteShape(ObjectEntry& e, const btCollisionShape* shape) {
    e.box = shape && shape->getShapeType() == BOX_SHAPE_PROXYTYPE;
    e.boxHalf = e.box ? static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin()
                      : btVector3(0, 0, 0);
}

// What the pair filter needs of an entry rides in its broad-phase proxy as the group and mask,
// since the tree walk that asks has the proxies at hand and the entries lie elsewhere. Bullet
// reads groups and masks nowhere else here: the pair filter replaces its own test, and the
// queries take every group.
inline constexpr int kFilterKnown = 1;
inline constexpr int kFilterTrigger = 2;
inline constexpr int kFilterCategoryShift = 2;

inline int FilterGroup(const ObjectEntry& e) {
    return kFilterKnown | (e.trigger ? kFilterTrigger : 0) |
           (static_cast<int>(e.category) << kFilterCategoryShift);
}

inline int FilterMask(const ObjectEntry& e) {
    return static_cast<int>(e.ownerId);
}

class PairFilter final : public btOverlapFilterCallback {
  public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return Wanted(p0, p1);
    }

    // PairWanted, on the copies in the proxies.
    static bool Wanted(const btBroadphaseProxy* p0, const btBroadphaseProxy* p1) {
        const int g0 = p0->m_collisionFilterGroup;
        const int g1 = p1->m_collisionFilterGroup;
        if (!(g0 & kFilterKnown) || !(g1 & kFilterKnown)) {
            return false;
        }
        const int owner0 = p0->m_collisionFilterMask;
        if (owner0 != 0 && owner0 == p1->m_collisionFilterMask) {
            return false;
        }
        const auto category0 = static_cast<Category>(g0 >> kFilterCategoryShift);
        const auto category1 = static_cast<Category>(g1 >> kFilterCategoryShift);
        if ((g0 | g1) & kFilterTrigger) {
            return category0 != Category::Static || category1 != Category::Static;
        }
        return category0 == Category::Dynamic || category1 == Category::Dynamic;
    }
};

// Kinematic bodies hand their pose to Bullet through this, so Bullet derives their velocity.
class PoseState final : public btMotionState {
  public:
    // From Bullet's pooled blocks, like the body it belongs to.
    BT_DECLARE_ALIGNED_ALLOCATOR();
    void getWorldTransform(btTransform& t) const override { t = pose; }
    void setWorldTransform(const btTransform& t) override { pose = t; }
    btTransform pose = btTransform::getIdentity();
};

// Transform::lossyScale, with its products in the same order, for the shallow hierarchies
// every step goes through.
inline Vector3 LossyScale(const Transform& t) {
    const Transform* parent = t.parent();
    if (!parent) {
        return t.localScale();
    }
    if (!parent->parent()) {
        return parent->localScale() * t.localScale();
    }
    return t.lossyScale();
}

inline Vector3 AbsScale(const Vector3& s) {
    const auto fix = [](float v) { return std::max(std::fabs(v), 1e-4f); };
    return {fix(s.x), fix(s.y), fix(s.z)};
}

// A root's world position is its local one. Reading it directly spares working out the world
// matrix of an object that code moves every frame; adding zero turns a -0 into 0, as the matrix
// product does, so the two agree bit for bit.
inline Vector3 WorldPosition(const Transform& t) {
    return t.parent() ? t.position() : t.localPosition() + Vector3(0.0f);
}

inline bool SameBits(float a, float b) {
    uint32_t ia = 0, ib = 0;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    return ia == ib;
}

inline bool SameBits(const btVector3& a, const btVector3& b) {
    return SameBits(a.x(), b.x()) && SameBits(a.y(), b.y()) && SameBits(a.z(), b.z());
}

inline bool SameBits(const btMatrix3x3& a, const btMatrix3x3& b) {
    return SameBits(a[0], b[0]) && SameBits(a[1], b[1]) && SameBits(a[2], b[2]);
}

inline bool SameBits(const Quaternion& a, const Quaternion& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
}

// Bullet's scaling for each shape kind, following how the shape should grow with its object.
btVector3 ShapeScaling(const ShapeDescription& d, const Vector3& s);

// The collider's world pose: its object's, moved to the shape's centre, upright if asked.
btTransform ColliderWorldPose(const Collider& c, const ShapeDescription& d, const Vector3& scale);

}  // namespace vm::physics_parts
