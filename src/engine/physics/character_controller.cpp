/*
 * Describes a character mover to the physics world as an upright capsule and hands its moves to
 * that world, which sweeps the capsule and sets the contact flags.
 */
#include "engine/physics/physics_world.h"
#include "platform/physics.h"

namespace vm {

VM_REFLECT(CharacterController) {
    b.Field("center", &Self::center);
    b.Field("radius", &Self::radius);
    b.Field("height", &Self::height);
    b.Field("skinWidth", &Self::skinWidth);
    b.Property("isGrounded", &Self::isGrounded);
}

ShapeDescription CharacterController::Describe() const {
    ShapeDescription d;
    d.kind = ColliderShape::Capsule;
    d.center = center;
    d.radius = radius;
    d.height = height;
    // Axis 1 is y; upright makes the pose ignore the object's rotation.
    d.direction = 1;
    d.upright = true;
    return d;
}

void CharacterController::Move(const Vector3& delta) {
    // A disabled mover stays put and keeps its last contact flags.
    if (!isActiveAndEnabled()) {
        return;
    }
    PhysicsWorld* w = PhysicsWorld::Find(gameObject().scene());
    if (!w) {
        return;
    }
    w->MoveCharacter(*this, delta, grounded_, sides_, above_);
}

}  // namespace vm
