// Membership: colliders and bodies joining and leaving, their records and Bullet objects.

#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world_parts.h"

namespace vm {

using namespace physics_parts;

namespace {

// Creates and tears down the records that tie Collider and Rigidbody components to their Bullet
// objects. A solid collider with a body above it becomes part of that body's shape, while a
// trigger or a collider without a body gets a collision object of its own. Joining runs through
// Attach, which builds the shape and then calls either RebuildBody or BuildColliderObject. Leaving
// runs through Detach, after which the caller must rebuild the body that lost a child. A
// component's record_ pointer marks it as a member and is what NearestBody looks for, so it is set
// before colliders are matched to bodies and cleared before they are matched again.
uint32_t NewOwnerId() {
    static uint32_t last = 0;
    if (++last == 0) {
        ++last;
    }
    return last;
}

// Sizes here are unscaled; Attach applies the object's scale afterwards through setLocalScaling.
// Lower bounds keep zero or negative sizes from giving a degenerate shape: a box size of (2, 0,
// -4) gives half extents (1, 0.0001, 2).
std::unique_ptr<btCollisionShape> BuildShape(const ShapeDescription& d) {
    switch (d.kind) {
        case ColliderShape::Box: {
            const Vector3 half = glm::max(glm::abs(d.size) * 0.5f, Vector3(1e-4f));
            return std::make_unique<btBoxShape>(ToBt(half));
        }
        case ColliderShape::Sphere:
            return std::make_unique<btSphereShape>(std::max(d.radius, 1e-4f));
        case ColliderShape::Capsule: {
            const float r = std::max(d.radius, 1e-4f);
            // The described height includes both round caps, while Bullet wants only the straight
            // part. Height 2 with radius 0.5 leaves 1; height 0.6 with radius 0.5 would be
            // negative, so it becomes 0 and the capsule is a sphere.
            const float cyl = std::max(d.height - 2 * r, 0.0f);
            switch (std::clamp(d.direction, 0, 2)) {
                case 0:
                    return std::make_unique<btCapsuleShapeX>(r, cyl);
                case 2:
                    return std::make_unique<btCapsuleShapeZ>(r, cyl);
                default:
                    return std::make_unique<btCapsuleShape>(r, cyl);
            }
        }
        case ColliderShape::Convex: {
            auto hull = std::make_unique<btConvexHullShape>();
            if (d.points) {
                for (const Vector3& p : *d.points) {
                    // Passing false puts off the bounds update, so recalcLocalAabb has to run once
                    // after the last point.
                    hull->addPoint(ToBt(p), false);
                }
            }
            // A missing or empty point list still yields a hull with one point at the origin, so
            // its bounds are defined.
            if (!d.points || d.points->empty()) {
                hull->addPoint(btVector3(0, 0, 0), false);
            }
            hull->recalcLocalAabb();
            hull->setMargin(0.005f);
            return hull;
        }
    }
    return nullptr;
}

btTransform BodyWorldPose(const Rigidbody& rb) {
    const Transform& t = rb.transform();
    return btTransform(ToBt(t.rotation()), ToBt(WorldPosition(t)));
}

}  // namespace

namespace physics_parts {

// Bullet's scaling for each shape kind, following how the shape should grow with its object.
btVector3 ShapeScaling(const ShapeDescription& d, const Vector3& s) {
    switch (d.kind) {
        case ColliderShape::Sphere: {
            // A sphere can't stretch, so the largest axis wins: scale (1, 3, 2) gives 3 on all
            // axes.
            const float m = std::max({s.x, s.y, s.z});
            return {m, m, m};
        }
        case ColliderShape::Capsule: {
            const int axis = std::clamp(d.direction, 0, 2);
            // The length follows the capsule's own axis and the radius the larger of the other
            // two. For direction 1 and scale (1, 3, 2) the result is (2, 3, 2).
            float other = 0;
            for (int i = 0; i < 3; ++i) {
                if (i != axis) {
                    other = std::max(other, s[i]);
                }
            }
            btVector3 out(other, other, other);
            out[axis] = s[axis];
            return out;
        }
        default:
            return ToBt(s);
    }
}

// The collider's world pose: its object's, moved to the shape's centre, upright if asked.
btTransform ColliderWorldPose(const Collider& c, const ShapeDescription& d, const Vector3& scale) {
    const Transform& t = c.transform();
    const Quaternion rot = d.upright ? IdentityRotation() : t.rotation();
    // The centre is scaled first and then rotated, so an upright shape also ignores the object's
    // rotation when its centre is placed. Without rotation, position (5, 0, 0), centre (0, 1, 0)
    // and scale 2 give (5, 2, 0).
    const Vector3 origin = t.position() + rot * (d.center * scale);
    return btTransform(ToBt(rot), ToBt(origin));
}

}  // namespace physics_parts

// Searches the collider's own object first and then its ancestors, and returns null if none has a
// body. Rigidbodies whose record_ is null are passed over, so the answer changes as soon as
// AddBody sets that pointer or RemoveBody clears it.
BodyRecord* PhysicsWorld::NearestBody(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        for (const auto& comp : t->gameObject().components()) {
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->record_) {
                return static_cast<BodyRecord*>(rb->record_);
            }
        }
    }
    return nullptr;
}

void PhysicsWorld::AddCollider(Collider& c) {
    if (c.record_) {
        return;
    }
    std::unique_ptr<ColliderRecord> rec = NewColliderRecord();
    rec->collider = &c;
    rec->transform = &c.transform();
    rec->lone = &c;
    rec->loneHandle = c.handleIndex();
    c.record_ = rec.get();
    // The reference stays valid after the move below, since the list takes over the pointer and
    // the record itself stays where it is on the heap.
    ColliderRecord& r = *rec;
    colliders_.push_back(std::move(rec));
    peakColliders_ = std::max(peakColliders_, colliders_.size());
    Attach(r);
}

// Does nothing for a collider without a record. The record is retired last, because until
// RebuildBody has run the body's shape may still refer to the collider's shape.
void PhysicsWorld::RemoveCollider(Collider& c) {
    auto* rec = static_cast<ColliderRecord*>(c.record_);
    if (!rec) {
        return;
    }
    // Both values are read before Detach, which resets them.
    BodyRecord* body = rec->body;
    const bool wasChild = rec->childIndex >= 0;
    Detach(*rec);
    // Only a solid child is part of the body's shape; losing a trigger leaves the body as it was.
    if (body && wasChild) {
        RebuildBody(*body);
    }
    ForgetTouches(&c);
    c.record_ = nullptr;
    for (auto& p : colliders_) {
        if (p.get() == rec) {
            RetireColliderRecord(std::move(p));
            break;
        }
    }
    // Moving the record out left a null slot in the list.
    std::erase(colliders_, nullptr);
}

// Pooled objects leave the world and come back all the time: their records (and the lists in
// them) are kept and handed out again, so that coming back asks the heap for nothing. The Bullet
// objects in a record go at once, as they did with the record itself, and come from Bullet's
// pooled blocks when built again.
std::unique_ptr<ColliderRecord> PhysicsWorld::NewColliderRecord() {
    if (spareColliders_.empty()) {
        return std::make_unique<ColliderRecord>();
    }
    std::unique_ptr<ColliderRecord> rec = std::move(spareColliders_.back());
    spareColliders_.pop_back();
    return rec;
}

void PhysicsWorld::RetireColliderRecord(std::unique_ptr<ColliderRecord> rec) {
    // The collision object points at the shape without owning it, so it goes first.
    rec->object.reset();
    rec->shape.reset();
    std::vector<Vector3> points = std::move(rec->builtPoints);
    points.clear();
    // Built afresh in place, as a new one would be (value-initialised: the poses are zeros).
    ColliderRecord* raw = rec.release();
    // release() has given up ownership, so the record is destroyed by hand and a fresh one built
    // in the same memory. No field of the old member can leak into the next one this way.
    raw->~ColliderRecord();
    rec.reset(new (raw) ColliderRecord());
    rec->builtPoints = std::move(points);
    spareColliders_.push_back(std::move(rec));
}

// Tops up the spares to the highest number of members seen at once and reserves the lists to
// match. With 3 live colliders, 2 spares and a peak of 10, room is made for 13 and the spares grow
// to 10, so even retiring all live ones fits without growing the list.
void PhysicsWorld::OnKeepSpares() {
    const size_t colliders = colliders_.size() + std::max(spareColliders_.size(), peakColliders_);
    spareColliders_.reserve(colliders);
    colliders_.reserve(colliders);
    while (spareColliders_.size() < peakColliders_) {
        spareColliders_.push_back(std::make_unique<ColliderRecord>());
    }
    const size_t bodies = bodies_.size() + std::max(spareBodies_.size(), peakBodies_);
    spareBodies_.reserve(bodies);
    bodies_.reserve(bodies);
    movers_.reserve(bodies);
    moverRecords_.reserve(bodies);
    while (spareBodies_.size() < peakBodies_) {
        spareBodies_.push_back(std::make_unique<BodyRecord>());
    }
}

std::unique_ptr<BodyRecord> PhysicsWorld::NewBodyRecord() {
    if (spareBodies_.empty()) {
        return std::make_unique<BodyRecord>();
    }
    std::unique_ptr<BodyRecord> rec = std::move(spareBodies_.back());
    spareBodies_.pop_back();
    return rec;
}

void PhysicsWorld::RetireBodyRecord(std::unique_ptr<BodyRecord> rec) {
    // The rigid body refers to the compound and the motion state, so it is freed before them. It
    // must already be out of the world, which RemoveBody sees to.
    rec->body.reset();
    rec->compound.reset();
    rec->motion.reset();
    // The two lists are carried across the reconstruction emptied but with their storage, so the
    // next body can fill them without allocating.
    std::vector<ColliderRecord*> colliders = std::move(rec->colliders);
    std::vector<ColliderRecord*> children = std::move(rec->children);
    colliders.clear();
    children.clear();
    BodyRecord* raw = rec.release();
    raw->~BodyRecord();
    rec.reset(new (raw) BodyRecord());
    rec->colliders = std::move(colliders);
    rec->children = std::move(children);
    spareBodies_.push_back(std::move(rec));
}

void PhysicsWorld::AddBody(Rigidbody& rb) {
    if (rb.record_) {
        return;
    }
    std::unique_ptr<BodyRecord> rec = NewBodyRecord();
    rec->rb = &rb;
    rec->transform = &rb.transform();
    rec->isBody = true;
    rec->owner = rec.get();
    rec->ownerId = NewOwnerId();
    rec->motion = std::make_unique<PoseState>();
    // Set before the search below, since NearestBody only finds bodies that have a record.
    rb.record_ = rec.get();
    BodyRecord& b = *rec;
    bodies_.push_back(std::move(rec));
    peakBodies_ = std::max(peakBodies_, bodies_.size());
    // Colliders below that now belong to this body move over.
    std::vector<Collider*>& below = collidersBelow_;
    below.clear();
    rb.gameObject().GetComponentsInChildren(below);
    for (Collider* c : below) {
        auto* cr = static_cast<ColliderRecord*>(c->record_);
        // A collider under a nested body has that one as its nearest and stays with it. Colliders
        // without a record are not members and are skipped.
        if (cr && cr->body != &b && NearestBody(*c) == &b) {
            BodyRecord* old = cr->body;
            const bool wasChild = cr->childIndex >= 0;
            Detach(*cr);
            // The old body's shape still contains the collider until it is rebuilt.
            if (old && wasChild) {
                RebuildBody(*old);
            }
            // The shape built by Attach is kept, and the collider is only listed here, so that one
            // RebuildBody after the loop takes in all of them instead of one rebuild for each.
            cr->body = &b;
            b.colliders.push_back(cr);
        }
    }
    RebuildBody(b);
    // Detach took the moved triggers' objects out of the world, and RebuildBody only refreshes
    // triggers that are still in it, so they are put back here.
    for (ColliderRecord* cr : b.colliders) {
        if (cr->builtTrigger) {
            BuildColliderObject(*cr);
        }
    }
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    auto* b = static_cast<BodyRecord*>(rb.record_);
    if (!b) {
        return;
    }
    if (b->inWorld) {
        world_->removeRigidBody(b->body.get());
        b->inWorld = false;
    }
    // Cleared before the colliders are attached again, so that NearestBody passes over this body
    // and finds an outer one, if there is one.
    rb.record_ = nullptr;
    rb.velocity_ = rb.angularVelocity_ = Vector3(0);
    rb.pendingImpulse_ = rb.pendingAngularImpulse_ = Vector3(0);
    rb.pendingVelocityChange_ = rb.pendingAngularVelocityChange_ = Vector3(0);
    // Its colliders fall back to an outer body or stand alone.
    std::vector<ColliderRecord*>& orphans = orphans_;
    // A copy is needed because the body's own list is emptied below, while the loop further down
    // still has to visit each collider.
    orphans.assign(b->colliders.begin(), b->colliders.end());
    for (ColliderRecord* cr : orphans) {
        RemoveColliderObject(*cr);
        cr->body = nullptr;
        cr->childIndex = -1;
    }
    b->colliders.clear();
    b->children.clear();
    std::unique_ptr<BodyRecord> keep;
    for (auto& p : bodies_) {
        if (p.get() == b) {
            keep = std::move(p);
        }
    }
    std::erase(bodies_, nullptr);
    // When the whole object goes inactive its colliders are about to leave as well: they wait
    // parked instead of being rebuilt as free colliders for a moment.
    const bool objectLeaving = !rb.gameObject().activeInHierarchy();
    for (ColliderRecord* cr : orphans) {
        // A parked collider keeps its record but has neither a body nor an object in the world;
        // Attach ends that state. A collider no longer under this transform isn't leaving with it
        // and is attached at once.
        if (objectLeaving && cr->collider->transform().IsChildOf(&rb.transform())) {
            cr->parked = true;
        } else {
            Attach(*cr);
        }
    }
    if (keep) {
        RetireBodyRecord(std::move(keep));
    }
}

// Records the description, scale and trigger state the collider is built from, makes its shape and
// puts it in the world. A body already set in the record is kept; otherwise the nearest one is
// looked up and the collider is listed there before the rebuild.
void PhysicsWorld::Attach(ColliderRecord& rec) {
    rec.matrixKnown = false;
    rec.inBodyKnown = false;
    rec.parked = false;
    const ShapeDescription d = rec.collider->Describe();
    rec.built = d;
    rec.builtPoints = d.points ? *d.points : std::vector<Vector3>{};
    // The record holds its own copy of the points, so the pointer to the collider's list is
    // dropped and can't dangle. BuildShape therefore gets d and not rec.built.
    rec.built.points = nullptr;
    rec.builtScale = AbsScale(rec.collider->transform().lossyScale());
    rec.shape = BuildShape(d);
    rec.shape->setLocalScaling(ShapeScaling(d, rec.builtScale));
    rec.builtTrigger = rec.collider->isTrigger;
    if (!rec.body) {
        rec.body = NearestBody(*rec.collider);
        if (rec.body) {
            rec.body->colliders.push_back(&rec);
        }
    }
    // A solid collider with a body lives inside the body's shape and needs no object. A trigger
    // keeps its own object even with a body, as it must not add to the body's contacts or mass.
    rec.builtAttachedSolid = rec.body && !rec.builtTrigger;
    if (rec.builtAttachedSolid) {
        RebuildBody(*rec.body);
    } else {
        BuildColliderObject(rec);
    }
}

// Unlinks the collider but does not rebuild the body, whose Bullet shape may still hold this one.
// Callers note body and childIndex beforehand and call RebuildBody for a former child.
void PhysicsWorld::Detach(ColliderRecord& rec) {
    RemoveColliderObject(rec);
    if (rec.body) {
        std::erase(rec.body->colliders, &rec);
        std::erase(rec.body->children, &rec);
    }
    rec.body = nullptr;
    rec.childIndex = -1;
    rec.builtAttachedSolid = false;
}

void PhysicsWorld::RemoveColliderObject(ColliderRecord& rec) {
    // Bullet gives an object a broadphase handle when it is added and clears it on removal, so
    // this tells whether it is in the world. The object itself is kept for reuse.
    if (rec.object && rec.object->getBroadphaseHandle()) {
        world_->removeCollisionObject(rec.object.get());
    }
}

void PhysicsWorld::UpdateCategory(ColliderRecord& rec) {
    rec.trigger = rec.builtTrigger;
    rec.owner = rec.body;
    // Zero means no body, which is why NewOwnerId skips it when the counter wraps.
    rec.ownerId = rec.body ? rec.body->ownerId : 0;
    if (rec.body) {
        rec.category = rec.body->category;
    } else {
        rec.category = rec.collider->isCharacterMover() ? Category::Kinematic : Category::Static;
    }
}

void PhysicsWorld::BuildColliderObject(ColliderRecord& rec) {
    // Bullet takes the filter group and mask when an object is added, so a change of category
    // means removing it and adding it again.
    RemoveColliderObject(rec);
    UpdateCategory(rec);
    if (!rec.object) {
        rec.object = std::make_unique<btCollisionObject>();
    }
    btCollisionObject& o = *rec.object;
    o.setCollisionShape(rec.shape.get());
    NoteShape(rec, rec.shape.get());
    // The cast to ObjectEntry comes before the conversion to void, so code reading the pointer
    // back must cast it to ObjectEntry as well and not to the record type.
    o.setUserPointer(static_cast<ObjectEntry*>(&rec));
    int flags = 0;
    if (rec.category == Category::Static) {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    } else {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    }
    if (rec.trigger) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    o.setCollisionFlags(flags);
    rec.pose = ColliderWorldPose(*rec.collider, rec.built, rec.builtScale);
    o.setWorldTransform(rec.pose);
    o.setInterpolationWorldTransform(rec.pose);
    world_->addCollisionObject(&o, FilterGroup(rec), FilterMask(rec));
    // Still objects sleep (the world refreshes their boxes when they move); moving ones stay
    // awake so that resting neighbours still meet them.
    o.forceActivationState(rec.category == Category::Static ? ISLAND_SLEEPING
                                                            : DISABLE_DEACTIVATION);
    world_->updateSingleAabb(&o);
}

// Takes the body out of the world, gathers its solid colliders into one shape, applies the
// Rigidbody's settings and adds it again. It can be repeated at any time: the btRigidBody is made
// once and then reused, and velocity carries over.
void PhysicsWorld::RebuildBody(BodyRecord& b) {
    Rigidbody& rb = *b.rb;
    if (b.inWorld) {
        // Bullet holds the current velocity of a dynamic body, so it is saved here and set again
        // further down. The category is that of the last build, which still holds if isKinematic
        // has just been switched.
        if (b.category == Category::Dynamic) {
            rb.velocity_ = ToVm(b.body->getLinearVelocity());
            rb.angularVelocity_ = ToVm(b.body->getAngularVelocity());
        }
        world_->removeRigidBody(b.body.get());
        b.inWorld = false;
    }
    if (!b.compound) {
        b.compound = std::make_unique<btCompoundShape>(true);
    }
    while (b.compound->getNumChildShapes() > 0) {
        b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    }
    b.children.clear();
    const btTransform bodyPose = BodyWorldPose(rb);
    for (ColliderRecord* cr : b.colliders) {
        if (cr->builtTrigger) {
            continue;
        }
        // Children are added to the compound in this same order, so the index also names the
        // compound's child when there are several.
        cr->childIndex = static_cast<int>(b.children.size());
        cr->matrixKnown = false;
        cr->builtAttachedSolid = true;
        cr->inBodyKnown = false;
        cr->pose = PlaceInBody(*cr, rb.transform());
        b.children.push_back(cr);
    }
    // A lone collider is the body's shape itself, with the body's centre of mass at the
    // collider's centre: Bullet's pairs of plain shapes are much cheaper than those of compounds
    // (and allocate nothing), and that is where the mass of a lone box sits anyway.
    b.direct = b.children.size() == 1;
    b.lone = b.direct ? b.children[0]->collider : nullptr;
    b.loneHandle = b.lone ? b.lone->handleIndex() : 0;
    // Bullet's pose for the body is its own pose times this offset. A lone box centred at (0, 1,
    // 0) on an unrotated body at (0, 5, 0) puts Bullet's transform at (0, 6, 0); with no child or
    // several, the two poses coincide.
    b.offset = b.direct ? b.children[0]->pose : btTransform::getIdentity();
    b.inverseOffset = b.offset.inverse();
    b.offsetStamp = PoseProduct::NewStamp();
    if (!b.direct) {
        for (ColliderRecord* cr : b.children) {
            b.compound->addChildShape(cr->pose, cr->shape.get());
        }
    }

    b.builtKinematic = rb.isKinematic;
    b.builtMass = rb.mass;
    b.builtDrag = rb.drag;
    b.builtAngularDrag = rb.angularDrag;
    b.builtGravity = rb.useGravity;
    // One bit for each axis, position in the low three and rotation in the next three: freezing
    // position X and rotation Z gives 1 + 32 = 33.
    b.builtFreeze = (rb.freezePositionX ? 1 : 0) | (rb.freezePositionY ? 2 : 0) |
                    (rb.freezePositionZ ? 4 : 0) | (rb.freezeRotationX ? 8 : 0) |
                    (rb.freezeRotationY ? 16 : 0) | (rb.freezeRotationZ ? 32 : 0);
    b.category = rb.isKinematic ? Category::Kinematic : Category::Dynamic;
    b.trigger = false;

    btCollisionShape* shape = b.children.empty()
                                  ? static_cast<btCollisionShape*>(&emptyShape_)
                                  : (b.direct ? b.children[0]->shape.get() : b.compound.get());
    // Bullet treats zero mass as immovable, so only a kinematic body gets it and a dynamic one has
    // a small minimum.
    const float mass = rb.isKinematic ? 0.0f : std::max(rb.mass, 1e-6f);
    btVector3 inertia(0, 0, 0);
    if (!rb.isKinematic) {
        if (b.children.empty()) {
            // Without colliders there is no shape to take inertia from, so that of a solid sphere
            // of radius 1 stands in: mass 5 gives 2 on each axis.
            inertia = btVector3(mass, mass, mass) * 0.4f;
        } else {
            shape->calculateLocalInertia(mass, inertia);
        }
    }
    NoteShape(b, shape);
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, b.motion.get(), shape, inertia);
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(static_cast<ObjectEntry*>(&b));
    } else {
        b.body->setCollisionShape(shape);
        b.body->setMassProps(mass, inertia);
        b.body->updateInertiaTensor();
    }
    btRigidBody& body = *b.body;
    // Bullet marks a body with zero mass as static, so that flag is cleared along with the
    // kinematic one before the right one is set.
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (rb.isKinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    }
    body.setCollisionFlags(flags);
    // This has to be set before addRigidBody, which otherwise gives a dynamic body the world's
    // gravity.
    body.setFlags(rb.useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
    // Per-step drag factor 1 / (1 + drag * step), as Bullet's per-second damping.
    const float dt = Scene::kFixedDeltaTime;
    const auto damping = [dt](float d) {
        // Bullet multiplies velocity by (1 - damping) to the power of the step, and the exponent
        // -1 / dt cancels that power. With a step of 0.02 and drag 5, damping is about 0.9915 and
        // each step keeps 1 / 1.1 of the speed.
        return std::clamp(1.0f - std::pow(1.0f + std::max(d, 0.0f) * dt, -1.0f / dt), 0.0f, 1.0f);
    };
    body.setDamping(damping(rb.drag), damping(rb.angularDrag));
    body.setLinearFactor(btVector3(rb.freezePositionX ? 0 : 1, rb.freezePositionY ? 0 : 1,
                                   rb.freezePositionZ ? 0 : 1));
    body.setAngularFactor(btVector3(rb.freezeRotationX ? 0 : 1, rb.freezeRotationY ? 0 : 1,
                                    rb.freezeRotationZ ? 0 : 1));
    const btTransform centre = bodyPose * b.offset;
    body.setWorldTransform(centre);
    body.setInterpolationWorldTransform(centre);
    // Bullet reads a kinematic body's pose from its motion state on each step, so an old pose left
    // here would pull the body back.
    static_cast<PoseState*>(b.motion.get())->pose = centre;
    if (rb.isKinematic) {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
        body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    } else {
        body.setLinearVelocity(ToBt(rb.velocity_));
        body.setAngularVelocity(ToBt(rb.angularVelocity_));
    }
    world_->addRigidBody(&body, FilterGroup(b), FilterMask(b));
    b.inWorld = true;
    if (rb.isKinematic) {
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        // A body that was kinematic still has DISABLE_DEACTIVATION, which the plain setter would
        // not replace, so the state is forced. activate then restarts the sleep timer.
        body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
    }
    // A reused body may still carry gravity from an earlier build, and the flag alone doesn't
    // remove it.
    if (!rb.useGravity) {
        body.setGravity(btVector3(0, 0, 0));
    }
    // These hold the object's own pose, without the offset used for Bullet's transform.
    b.writtenPosition = WorldPosition(rb.transform());
    b.writtenRotation = rb.transform().rotation();
    b.poseKnown = true;
    b.needsRebuild = false;
    // The body's triggers take its category.
    for (ColliderRecord* cr : b.colliders) {
        // Triggers outside the world are left to whoever is moving them, as AddBody does.
        // BuildColliderObject doesn't change b.colliders or call back into RebuildBody, so the
        // loop can call it directly.
        if (cr->builtTrigger && cr->object && cr->object->getBroadphaseHandle() &&
            cr->category != b.category) {
            BuildColliderObject(*cr);
        }
    }
}

}  // namespace vm
