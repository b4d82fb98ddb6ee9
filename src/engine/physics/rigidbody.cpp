/*
 * Ties a body component to a Bullet rigid body in its scene's physics world: enabling adds it,
 * disabling takes it out. Velocities come from Bullet while the body is in the world and dynamic,
 * and from the component's own fields otherwise. Forces and torques don't touch Bullet here; they
 * gather in pending sums, with those that depend on mass kept apart from plain velocity changes.
 */
#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world.h"
#include "platform/physics.h"

namespace vm {

VM_REFLECT(Rigidbody) {
    b.Field("mass", &Self::mass);
    b.Field("drag", &Self::drag);
    b.Field("angularDrag", &Self::angularDrag);
    b.Field("useGravity", &Self::useGravity);
    b.Field("isKinematic", &Self::isKinematic);
    b.Field("freezePositionX", &Self::freezePositionX);
    b.Field("freezePositionY", &Self::freezePositionY);
    b.Field("freezePositionZ", &Self::freezePositionZ);
    b.Field("freezeRotationX", &Self::freezeRotationX);
    b.Field("freezeRotationY", &Self::freezeRotationY);
    b.Field("freezeRotationZ", &Self::freezeRotationZ);
    b.Property("velocity", &Self::velocity, &Self::setVelocity);
    b.Property("angularVelocity", &Self::angularVelocity, &Self::setAngularVelocity);
}

namespace {
// Gives null for no record, a body outside the world, or a static or kinematic one. The cast from
// void* checks nothing, so the pointer must have been stored as a BodyRecord.
btRigidBody* LiveDynamic(void* record) {
    auto* b = static_cast<BodyRecord*>(record);
    if (b && b->inWorld && b->category == ObjectEntry::Category::Dynamic) {
        return b->body.get();
    }
    return nullptr;
}
}  // namespace

Rigidbody::~Rigidbody() = default;

void Rigidbody::OnEnable() {
    PhysicsWorld::For(gameObject().scene()).AddBody(*this);
}

void Rigidbody::OnDisable() {
    // Find rather than For, so that disabling never creates a world just to leave it.
    if (PhysicsWorld* w = PhysicsWorld::Find(gameObject().scene())) {
        w->RemoveBody(*this);
    }
}

Vector3 Rigidbody::velocity() const {
    if (btRigidBody* b = LiveDynamic(record_)) {
        return ToVm(b->getLinearVelocity());
    }
    return velocity_;
}

void Rigidbody::setVelocity(const Vector3& v) {
    // Stored even when no live body takes it, so that the getter can return it until there is one.
    velocity_ = v;
    if (btRigidBody* b = LiveDynamic(record_)) {
        b->setLinearVelocity(ToBt(v));
        // Setting a velocity doesn't wake a sleeping Bullet body, which would then stay where it
        // is.
        b->activate(true);
    }
}

Vector3 Rigidbody::angularVelocity() const {
    if (btRigidBody* b = LiveDynamic(record_)) {
        return ToVm(b->getAngularVelocity());
    }
    return angularVelocity_;
}

void Rigidbody::setAngularVelocity(const Vector3& w) {
    angularVelocity_ = w;
    if (btRigidBody* b = LiveDynamic(record_)) {
        b->setAngularVelocity(ToBt(w));
        b->activate(true);
    }
}

Vector3 Rigidbody::position() const {
    return transform().position();
}

Vector3 Rigidbody::worldCenterOfMass() const {
    auto* b = static_cast<BodyRecord*>(record_);
    if (!b || !b->inWorld) {
        return position();
    }
    // From the transform rather than Bullet's pose, so that a body just placed by code answers
    // for where it now is.
    const btTransform pose(ToBt(transform().rotation()), ToBt(position()));
    // With an offset of (0, 1, 0), a body at (2, 0, 0) turned 90 degrees about z has its centre at
    // (1, 0, 0). While the offset is identity, this is the position itself.
    return ToVm((pose * b->offset).getOrigin());
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    const float dt = Scene::kFixedDeltaTime;
    switch (mode) {
        case ForceMode::Force:
            // A force times one fixed step is an impulse: at a step of 0.02 s, 50 would add 1. One
            // call thus stands for one step's push.
            pendingImpulse_ += force * dt;
            break;
        case ForceMode::Impulse:
            pendingImpulse_ += force;
            break;
        case ForceMode::Acceleration:
            pendingVelocityChange_ += force * dt;
            break;
        case ForceMode::VelocityChange:
            pendingVelocityChange_ += force;
            break;
    }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    const float dt = Scene::kFixedDeltaTime;
    switch (mode) {
        case ForceMode::Force:
            pendingAngularImpulse_ += torque * dt;
            break;
        case ForceMode::Impulse:
            pendingAngularImpulse_ += torque;
            break;
        case ForceMode::Acceleration:
            pendingAngularVelocityChange_ += torque * dt;
            break;
        case ForceMode::VelocityChange:
            pendingAngularVelocityChange_ += torque;
            break;
    }
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPosition,
                                   ForceMode mode) {
    AddForce(force, mode);
    // The turning part about the centre of mass; mass-free modes turn as their impulse would.
    Vector3 torque = glm::cross(worldPosition - worldCenterOfMass(), force);
    ForceMode torqueMode = mode;
    if (mode == ForceMode::VelocityChange || mode == ForceMode::Acceleration) {
        // An arm of (1, 0, 0) and a velocity change of (0, 3, 0) give (0, 0, 3); a mass of 2 makes
        // that an impulse of (0, 0, 6). Acceleration goes on as Force, so that AddTorque applies
        // the time step once.
        torque *= mass;
        torqueMode = mode == ForceMode::VelocityChange ? ForceMode::Impulse : ForceMode::Force;
    }
    AddTorque(torque, torqueMode);
}

bool Rigidbody::IsSleeping() const {
    auto* b = static_cast<BodyRecord*>(record_);
    // The order matters: the Bullet body is read only once the record is known to be in the world.
    return b && b->inWorld && !isKinematic && !b->body->isActive();
}

void Rigidbody::WakeUp() {
    if (btRigidBody* b = LiveDynamic(record_)) {
        b->activate(true);
    }
}

}  // namespace vm
