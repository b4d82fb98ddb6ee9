// The mirror: fields and poses into Bullet before a step, dynamic poses back after it.

#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world_parts.h"

namespace vm {

using namespace physics_parts;

namespace {

// A kinematic body that jumps farther than this in one step was placed, not moved.
constexpr float kTeleportDistance = 5.0f;

bool SameShape(const ShapeDescription& a, const ShapeDescription& b,
               const std::vector<Vector3>& builtPoints) {
    if (a.kind != b.kind || a.center != b.center || a.upright != b.upright) {
        return false;
    }
    switch (a.kind) {
        case ColliderShape::Box:
            return a.size == b.size;
        case ColliderShape::Sphere:
            return a.radius == b.radius;
        case ColliderShape::Capsule:
            return a.radius == b.radius && a.height == b.height && a.direction == b.direction;
        case ColliderShape::Convex:
            return a.points && *a.points == builtPoints;
    }
    return false;
}

// A collider's pose in its body's frame, from the local transforms between the two alone: it
// comes out bit for bit the same while they stay put, however the body turns in the world.
btTransform PoseInBody(const Collider& c, const ShapeDescription& d, const Vector3& scale,
                       const Transform& body) {
    if (d.upright) {
        const btTransform world(ToBt(IdentityRotation()),
                                ToBt(c.transform().position() + d.center * scale));
        return btTransform(ToBt(body.rotation()), ToBt(body.position())).inverse() * world;
    }
    Vector3 origin(0);
    Quaternion rot = IdentityRotation();
    for (const Transform* t = &c.transform(); t && t != &body; t = t->parent()) {
        origin = t->localPosition() + t->localRotation() * (t->localScale() * origin);
        rot = t->localRotation() * rot;
    }
    origin = body.lossyScale() * origin + rot * (d.center * scale);
    return btTransform(ToBt(rot), ToBt(origin));
}

bool SamePose(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-10f) {
        return false;
    }
    return std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

// On the body's own object the place depends on the shape and scale alone (a change to either
// rebuilds the record); on a child, on the child's local transform too. Deeper ones are worked
// out every time. Asked before every call of PlaceInBody, where it settles nearly all of them.
bool StillPlaced(const ColliderRecord& rec, const Transform& body) {
    if (!rec.inBodyKnown || rec.built.upright) {
        return false;
    }
    const Transform& t = *rec.transform;
    return &t == &body ||
           (t.parent() == &body && t.localPosition() == rec.placedPosition &&
            t.localRotation() == rec.placedRotation && t.localScale() == rec.placedScale);
}

template <class Record>
void PrefetchWhole(const Record& rec) {
    const char* at = reinterpret_cast<const char*>(&rec);
    for (size_t line = 0; line < sizeof(Record); line += 64) {
        __builtin_prefetch(at + line);
    }
}

}  // namespace

uint64_t PoseProduct::NewStamp() {
    static uint64_t last = 0;  // the main thread's alone, like the rest of physics
    return ++last;
}

void PoseProduct::Keep(const btTransform& outer, uint64_t outerStampNow, const btTransform& inner,
                       uint64_t innerStampNow) {
    basis = outer.getBasis() * inner.getBasis();
    turned = inner.getOrigin().dot3(outer.getBasis()[0], outer.getBasis()[1], outer.getBasis()[2]);
    outerStamp = outerStampNow;
    innerStamp = innerStampNow;
}

const btTransform& PhysicsWorld::PlaceInBody(ColliderRecord& rec, const Transform& body) {
    if (StillPlaced(rec, body)) {
        return rec.inBody;
    }
    const Transform& t = *rec.transform;
    const bool own = &t == &body;
    const bool child = t.parent() == &body;
    rec.inBody = PoseInBody(*rec.collider, rec.built, rec.builtScale, body);
    rec.inBodyStamp = PoseProduct::NewStamp();
    rec.placedPosition = t.localPosition();
    rec.placedRotation = t.localRotation();
    rec.placedScale = t.localScale();
    rec.inBodyKnown = own || child;
    return rec.inBody;
}

void PhysicsWorld::SyncCollider(ColliderRecord& rec) {
    if (rec.parked) {
        return;
    }
    Collider& c = *rec.collider;
    const ShapeDescription d = c.Describe();
    const bool trigger = c.isTrigger;
    const bool shapeChanged = !SameShape(d, rec.built, rec.builtPoints);
    if (trigger != rec.builtTrigger || shapeChanged) {
        // Rebuilt from scratch; a collider that changes its nature starts its touches anew.
        BodyRecord* body = rec.body;
        const bool wasChild = rec.childIndex >= 0;
        Detach(rec);
        if (body && wasChild) {
            RebuildBody(*body);
        }
        if (trigger != rec.builtTrigger) {
            ForgetTouches(&c);
        }
        Attach(rec);
        return;
    }
    if (rec.childIndex >= 0 && rec.body) {
        // Part of a body: only a move against the body matters, and the pose in the body is
        // exact, so any difference is a real one.
        BodyRecord& body = *rec.body;
        const Vector3 scale = AbsScale(LossyScale(*rec.transform));
        if (scale != rec.builtScale) {
            rec.builtScale = scale;
            rec.inBodyKnown = false;
            rec.shape->setLocalScaling(ShapeScaling(d, scale));
            body.needsRebuild = true;  // new inertia and, for a lone collider, a new centre
            return;
        }
        const btTransform& inBody =
            StillPlaced(rec, *body.transform) ? rec.inBody : PlaceInBody(rec, *body.transform);
        if (!(inBody == rec.pose)) {
            rec.pose = inBody;
            if (body.direct) {
                body.needsRebuild = true;  // the centre of mass moves with it
            } else {
                body.compound->updateChildTransform(rec.childIndex, inBody, false);
                body.childrenMoved = true;
            }
        }
        return;
    }
    if (rec.body && rec.object) {
        // A trigger riding on a body: the body's pose and its exact place on the body, without
        // working out its own world matrix every step.
        const Vector3 scale = AbsScale(LossyScale(*rec.transform));
        if (scale != rec.builtScale) {
            rec.builtScale = scale;
            rec.inBodyKnown = false;
            rec.shape->setLocalScaling(ShapeScaling(d, scale));
            NoteShape(rec, rec.shape.get());
        }
        const Transform& bodyTransform = *rec.body->transform;
        const btTransform& inBody =
            StillPlaced(rec, bodyTransform) ? rec.inBody : PlaceInBody(rec, bodyTransform);
        const btTransform pose = rec.onBody.Of(rec.body->objectPose, rec.body->objectBasisStamp,
                                               inBody, rec.inBodyStamp);
        if (!SamePose(pose, rec.pose)) {
            rec.pose = pose;
            rec.object->setWorldTransform(pose);
            rec.object->setInterpolationWorldTransform(pose);
        }
        return;
    }
    // Nothing moved (the common case for the level's dressing): nothing to do.
    const Matrix4& world = rec.transform->localToWorldMatrix();
    if (rec.matrixKnown && world == rec.lastMatrix) {
        return;
    }
    rec.matrixKnown = true;
    rec.lastMatrix = world;
    const Vector3 scale = AbsScale(LossyScale(*rec.transform));
    if (scale != rec.builtScale) {
        rec.builtScale = scale;
        rec.shape->setLocalScaling(ShapeScaling(d, scale));
        NoteShape(rec, rec.shape.get());
        if (rec.object && rec.object->getBroadphaseHandle()) {
            world_->updateSingleAabb(rec.object.get());
        }
    }
    if (rec.object) {
        const btTransform pose = ColliderWorldPose(c, rec.built, rec.builtScale);
        if (!SamePose(pose, rec.pose)) {
            rec.pose = pose;
            rec.object->setWorldTransform(pose);
            rec.object->setInterpolationWorldTransform(pose);
            // Awake objects get their boxes refreshed by the step itself.
            if (rec.category == Category::Static) {
                world_->updateSingleAabb(rec.object.get());
            }
        }
    }
}

void PhysicsWorld::SyncBody(BodyRecord& b) {
    Rigidbody& rb = *b.rb;
    const Transform& t = *b.transform;
    const Vector3 pos = WorldPosition(t);
    const Quaternion rot = t.rotation();
    if (b.objectBasisStamp == 0 || !SameBits(rot, b.objectRotation)) {
        b.objectPose.setRotation(ToBt(rot));
        b.objectRotation = rot;
        b.objectBasisStamp = PoseProduct::NewStamp();
    }
    b.objectPose.setOrigin(ToBt(pos));
    const int freeze = (rb.freezePositionX ? 1 : 0) | (rb.freezePositionY ? 2 : 0) |
                       (rb.freezePositionZ ? 4 : 0) | (rb.freezeRotationX ? 8 : 0) |
                       (rb.freezeRotationY ? 16 : 0) | (rb.freezeRotationZ ? 32 : 0);
    if (rb.isKinematic != b.builtKinematic || rb.mass != b.builtMass || rb.drag != b.builtDrag ||
        rb.angularDrag != b.builtAngularDrag || rb.useGravity != b.builtGravity ||
        freeze != b.builtFreeze || b.needsRebuild) {
        RebuildBody(b);
        return;
    }
    btRigidBody& body = *b.body;
    const btTransform pose = b.centre.Of(b.objectPose, b.objectBasisStamp, b.offset, b.offsetStamp);
    if (b.category == Category::Kinematic) {
        const bool jump = glm::length(pos - b.writtenPosition) > kTeleportDistance;
        static_cast<PoseState*>(b.motion.get())->pose = pose;
        if (jump) {
            body.setWorldTransform(pose);
            body.setInterpolationWorldTransform(pose);
        }
        b.writtenPosition = pos;
        b.writtenRotation = rot;
        return;
    }
    // Dynamic: a transform moved by code since the last write places the body there.
    const bool moved = glm::length(pos - b.writtenPosition) > 1e-4f ||
                       std::fabs(std::fabs(glm::dot(rot, b.writtenRotation)) - 1.0f) > 1e-6f;
    if (moved) {
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
        body.activate(true);
        // The step refreshes the boxes of awake bodies itself; queries between steps need it now.
        if (!stepping_) {
            world_->updateSingleAabb(&body);
        }
        b.writtenPosition = pos;
        b.writtenRotation = rot;
    }
}

void PhysicsWorld::DropPendingForces(Rigidbody& rb) {
    const Vector3 zero(0);
    rb.pendingImpulse_ = rb.pendingAngularImpulse_ = zero;
    rb.pendingVelocityChange_ = rb.pendingAngularVelocityChange_ = zero;
}

void PhysicsWorld::ApplyPendingForces(BodyRecord& b) {
    Rigidbody& rb = *b.rb;
    const Vector3 zero(0);
    if (b.category == Category::Dynamic &&
        (rb.pendingImpulse_ != zero || rb.pendingAngularImpulse_ != zero ||
         rb.pendingVelocityChange_ != zero || rb.pendingAngularVelocityChange_ != zero)) {
        btRigidBody& body = *b.body;
        body.activate(true);
        body.applyCentralImpulse(ToBt(rb.pendingImpulse_));
        body.applyTorqueImpulse(ToBt(rb.pendingAngularImpulse_));
        body.setLinearVelocity(body.getLinearVelocity() +
                               ToBt(rb.pendingVelocityChange_) * body.getLinearFactor());
        body.setAngularVelocity(body.getAngularVelocity() +
                                ToBt(rb.pendingAngularVelocityChange_) * body.getAngularFactor());
    }
    DropPendingForces(rb);
}

void PhysicsWorld::WriteBack(BodyRecord& b) {
    if (b.category != Category::Dynamic || !b.body->isActive()) {
        return;
    }
    const btTransform t = b.body->getWorldTransform() * b.inverseOffset;
    Transform& tr = b.rb->transform();
    tr.setPosition(ToVm(t.getOrigin()));
    tr.setRotation(ToVm(t.getRotation()));
    b.writtenPosition = tr.position();
    b.writtenRotation = tr.rotation();
}

void PhysicsWorld::SyncAll() {
    // Bodies first (a rebuild places the compound), then every collider against its body.
    // The records, their components and transforms lie all over the heap: the next ones are
    // asked for while this one is worked on.
    for (size_t i = 0; i < bodies_.size(); ++i) {
        if (i + 2 < bodies_.size()) {
            const BodyRecord& next = *bodies_[i + 2];
            __builtin_prefetch(next.rb);
            __builtin_prefetch(next.transform);
            __builtin_prefetch(next.motion.get());
        }
        if (i + 4 < bodies_.size()) {
            PrefetchWhole(*bodies_[i + 4]);
        }
        SyncBody(*bodies_[i]);
    }
    for (size_t i = 0; i < colliders_.size(); ++i) {
        if (i + 2 < colliders_.size()) {
            const ColliderRecord& next = *colliders_[i + 2];
            __builtin_prefetch(next.collider);
            __builtin_prefetch(next.transform);
        }
        if (i + 4 < colliders_.size()) {
            PrefetchWhole(*colliders_[i + 4]);
        }
        SyncCollider(*colliders_[i]);
    }
    movers_.clear();
    moverRecords_.clear();
    for (size_t i = 0; i < bodies_.size(); ++i) {
        BodyRecord& b = *bodies_[i];
        if (b.needsRebuild) {
            RebuildBody(b);
        }
        if (b.category == Category::Dynamic) {
            if (b.inWorld) {
                movers_.push_back(b.body.get());
            }
            moverRecords_.push_back(&b);
        } else if (stepping_) {
            // What was pushed on a body the solver does not move is gone by the step: it is
            // dropped here, where the body is at hand, rather than on a walk of its own.
            DropPendingForces(*b.rb);
        }
        if (b.childrenMoved) {
            b.childrenMoved = false;
            if (!b.direct) {
                b.compound->recalculateLocalAabb();
            }
            if (b.inWorld) {
                world_->updateSingleAabb(b.body.get());
            }
        }
    }
}

}  // namespace vm
