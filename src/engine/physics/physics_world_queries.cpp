// Queries between steps: rays against the world and a character mover's collide-and-slide.

#include "engine/physics/physics_world.h"

#include <algorithm>

#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world_parts.h"

namespace vm {

using namespace physics_parts;

namespace {

// Finds the nearest collider a ray may report, filtering in two stages: triggers drop out at the
// broad phase, layers only at the narrow phase, because a body of several colliders has no single
// collider until the child that was struck is known.
class RayCallback final : public btCollisionWorld::ClosestRayResultCallback {
  public:
    RayCallback(const btVector3& from, const btVector3& to, const PhysicsWorld& w, uint32_t mask,
                bool triggers)
        : ClosestRayResultCallback(from, to), world_(w), mask_(mask), triggers_(triggers) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ObjectEntry* e = EntryOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (!e || (e->trigger && !triggers_)) {
            return false;
        }
        return true;  // every group: the proxies' groups carry the pair filter's data
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // For a compound, Bullet passes the child's index in the triangle field; -1 means no child
        // was named.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = world_.ColliderOf(r.m_collisionObject, child);
        // A refused hit leaves the closest fraction as it was, so the ray still reaches colliders
        // behind it. The mask by 31 keeps the shift in range: layer 35 tests bit 3.
        if (!c || (mask_ & (1u << (static_cast<unsigned>(c->gameObject().layer()) & 31u))) == 0) {
            return m_closestHitFraction;
        }
        hit = c;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }

    Collider* hit = nullptr;

  private:
    const PhysicsWorld& world_;
    uint32_t mask_;
    bool triggers_;
};

// Sweeps of a character mover: solid things only, never its own, and only what it moves into.
class SweepCallback final : public btCollisionWorld::ClosestConvexResultCallback {
  public:
    SweepCallback(const btVector3& from, const btVector3& to, const btVector3& dir,
                  const ObjectEntry* self, const BodyRecord* selfBody)
        : ClosestConvexResultCallback(from, to), dir_(dir), self_(self), selfBody_(selfBody) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ObjectEntry* e = EntryOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        // Comparing owners skips the body the mover is attached to along with its other colliders,
        // not just the mover's own object.
        if (!e || e->trigger || e == self_ || (selfBody_ && e->owner == selfBody_)) {
            return false;
        }
        return true;  // every group, as for rays
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        const btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                          : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                r.m_hitNormalLocal;
        // dir_ has unit length. Walking along (1,0,0) over a floor with normal (0,1,0) gives 0, so
        // the floor does not stop the mover; falling onto it gives -1 and counts.
        if (n.dot(dir_) > -1e-4f) {
            return 1;  // touching or moving away: no obstacle
        }
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }

  private:
    btVector3 dir_;
    const ObjectEntry* self_;
    const BodyRecord* selfBody_;
};

}  // namespace

// Returns true and fills hit only when a collider passes the filters; otherwise hit is left
// untouched.
bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                           bool hitTriggers) {
    // Fields set since the last step (a collider made a trigger just now) count already.
    SyncAll();
    // The ray walks the broad phase, so its boxes must follow the poses just synced.
    world_->updateAabbs();
    // The cap keeps the end point finite for an infinite maxDistance, which would turn a zero
    // direction component into NaN.
    const float len = std::min(maxDistance, 1e4f);
    const Vector3 dir =
        glm::length(ray.direction) > 0 ? glm::normalize(ray.direction) : Vector3(0, 0, 1);
    const btVector3 from = ToBt(ray.origin);
    const btVector3 to = ToBt(ray.origin + dir * len);
    RayCallback cb(from, to, *this, layerMask, hitTriggers);
    world_->rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.hit) {
        return false;
    }
    hit.point = ToVm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(ToVm(cb.m_hitNormalWorld));
    hit.distance = cb.m_closestHitFraction * len;
    hit.collider = cb.hit;
    hit.rigidbody = cb.hit->attachedRigidbody();
    return true;
}

// Sweeps the shape up to four times, turning what is left of the motion along each surface met;
// any remainder after the fourth is dropped. The flags gather over all sweeps, so a zero delta
// reports no contact.
void PhysicsWorld::MoveCharacter(CharacterController& cc, const Vector3& delta, bool& grounded,
                                 bool& sides, bool& above) {
    grounded = sides = above = false;
    auto* rec = static_cast<ColliderRecord*>(cc.record_);
    Transform& t = cc.transform();
    if (!rec || rec->parked) {
        return;
    }
    SyncAll();
    // The cast is unchecked: the record must hold a convex shape, the only kind Bullet sweeps.
    auto* shape = static_cast<btConvexShape*>(rec->shape.get());
    // The sweep runs at the shape's centre while pos follows the transform, hence the offset added
    // to both ends.
    const Vector3 offset = cc.center * rec->builtScale;
    const ObjectEntry* self = rec->object ? static_cast<const ObjectEntry*>(rec) : nullptr;
    Vector3 pos = t.position();
    Vector3 remaining = delta;
    const float skin = std::max(cc.skinWidth, 1e-4f);
    for (int iteration = 0; iteration < 4; ++iteration) {
        const float len = glm::length(remaining);
        if (len < 1e-6f) {
            break;
        }
        const Vector3 dir = remaining / len;
        const btTransform from(btQuaternion::getIdentity(), ToBt(pos + offset));
        const btTransform to(btQuaternion::getIdentity(), ToBt(pos + offset + remaining));
        SweepCallback cb(from.getOrigin(), to.getOrigin(), ToBt(dir), self, rec->body);
        world_->convexSweepTest(shape, from, to, cb, 0.0f);
        if (!cb.hasHit()) {
            pos += remaining;
            break;
        }
        const float frac = cb.m_closestHitFraction;
        // Stops a skin's width short: a length of 1, fraction 0.5 and skin 0.08 advance 0.42. A
        // hit closer than the skin advances nothing rather than backing away.
        pos += dir * std::max(0.0f, frac * len - skin);
        const Vector3 n = glm::normalize(ToVm(cb.m_hitNormalWorld));
        // 0.7 is the cosine of about 45.6 degrees, so a 45 degree slope (0.707) still counts as
        // ground.
        if (n.y > 0.7f) {
            grounded = true;
        } else if (n.y < -0.7f) {
            above = true;
        } else {
            sides = true;
        }
        // Takes the part heading into the surface out of the unspent motion: (1,-1,0) stopped
        // halfway by a floor leaves (0.5,-0.5,0), which becomes (0.5,0,0).
        Vector3 rest = remaining * (1.0f - frac);
        rest -= n * glm::dot(rest, n);
        remaining = rest;
    }
    t.setPosition(pos);
}

}  // namespace vm
