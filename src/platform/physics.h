#pragma once
// Rigid-body physics: bodies, colliders (box, sphere, capsule, convex point cloud), the character
// mover, contact and trigger callbacks, rays and planes.
//
// How the world behaves:
// - A scene's physics world comes to life with its first enabled collider or body and steps on
//   every fixed step of the frame loop (none while the time scale is 0).
// - Bodies and colliders join the world when they are enabled on an active object and leave it
//   when disabled, deactivated or destroyed. A leaving body forgets its velocity.
// - Configured fields (isTrigger, sizes, mass, isKinematic, constraints, ...) may be changed at
//   any time; the world picks the change up at the next fixed step.
// - Kinematic bodies and body-less colliders follow their transforms; dynamic bodies write their
//   transforms after each step, and a transform moved by code teleports its dynamic body.
//   Collider scale follows the hierarchy.
// - The colliders of an object and of its children belong to the nearest enabled Rigidbody at or
//   above them. Solid ones form one compound body; triggers ride along with the body. A body
//   with one solid collider has its mass centred on it; one with several, at its object.
// - After each step the new touches are reported, once per touch (a touch must be gone for a
//   few steps before it can begin again, since contact manifolds flicker):
//     collision-enter for two solid colliders when at least one has a dynamic body;
//     trigger-enter when one of the two is a trigger and at least one has a body (kinematic
//     counts) or is a character mover. Two body-less colliders never report anything.
//   Each side hears it on the collider's object and, when different, on its body's object, in
//   every behaviour there (enabled or not, as long as the object is active). A callback whose
//   object was deactivated or destroyed earlier in the same dispatch is skipped.
// - Forces given with AddForce are gathered and applied at the next step: a continuous force F
//   changes the momentum by F x fixed step, an impulse J by J.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/scene.h"

namespace vm {

class Rigidbody;
class Collider;
class PhysicsWorld;

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
VM_ENUM(ForceMode, Force, Acceleration, Impulse, VelocityChange)

// An axis-aligned box in world space.
struct Bounds {
    Vector3 center{0, 0, 0};
    Vector3 extents{0, 0, 0};

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    bool Contains(const Vector3& p) const;
};

struct ContactPoint {
    Vector3 point{0, 0, 0};
    // Points from the other collider toward this one (the way this one is pushed).
    Vector3 normal{0, 1, 0};
    float separation = 0;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a collision-enter callback receives. Pointers are valid during the callback only.
struct Collision {
    // The other body's object; the other collider's object when it has no body.
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    Collider* collider = nullptr;    // the other collider
    Rigidbody* rigidbody = nullptr;  // the other body, or null
    Vector3 relativeVelocity{0, 0, 0};
    int contactCount = 0;
    std::array<ContactPoint, 4> contacts{};

    const ContactPoint& GetContact(int i) const { return contacts[static_cast<size_t>(i)]; }
};

struct Ray {
    Vector3 origin{0, 0, 0};
    Vector3 direction{0, 0, 1};  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct RaycastHit {
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0};
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Transform* transform() const;
};

// An infinite plane: the points p with dot(normal, p) + distance == 0.
struct Plane {
    Vector3 normal{0, 1, 0};
    float distance = 0;

    Plane() = default;
    Plane(const Vector3& inNormal, const Vector3& inPoint);
    // The distance along the ray to the plane in `enter`; false when the ray is parallel or the
    // plane lies behind its origin (then `enter` is 0 or negative).
    bool Raycast(const Ray& ray, float& enter) const;
    float GetDistanceToPoint(const Vector3& p) const { return glm::dot(normal, p) + distance; }
};

// ---- bodies ---------------------------------------------------------------------------------

class Rigidbody final : public Behaviour {
    VM_COMPONENT(Rigidbody, Behaviour)
  public:
    ~Rigidbody() override;

    // Configured fields.
    float mass = 1;
    float drag = 0;             // linear, per second
    float angularDrag = 0.05f;  // per second
    bool useGravity = true;
    bool isKinematic = false;
    bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;

    // All three rotation axes at once.
    void setFreezeRotation(bool freeze) {
        freezeRotationX = freezeRotationY = freezeRotationZ = freeze;
    }

    Vector3 velocity() const;
    void setVelocity(const Vector3& v);
    // Radians per second.
    Vector3 angularVelocity() const;
    void setAngularVelocity(const Vector3& w);
    // The body's world position (its object's).
    Vector3 position() const;
    // Where its mass is centred: the centre of a lone collider, else the object's position.
    Vector3 worldCenterOfMass() const;

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPosition,
                            ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    bool IsSleeping() const;
    void WakeUp();

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;
    void* record_ = nullptr;  // the world's record while in the world
    Vector3 velocity_{0, 0, 0};
    Vector3 angularVelocity_{0, 0, 0};
    // Gathered until the next step: momentum and angular momentum changes, and velocity changes.
    Vector3 pendingImpulse_{0, 0, 0};
    Vector3 pendingAngularImpulse_{0, 0, 0};
    Vector3 pendingVelocityChange_{0, 0, 0};
    Vector3 pendingAngularVelocityChange_{0, 0, 0};
};

// ---- colliders ------------------------------------------------------------------------------

enum class ColliderShape { Box, Sphere, Capsule, Convex };

// The shape of a collider in its object's own space, before scale.
struct ShapeDescription {
    ColliderShape kind = ColliderShape::Box;
    Vector3 center{0, 0, 0};
    Vector3 size{1, 1, 1};                         // box
    float radius = 0.5f;                           // sphere, capsule
    float height = 2;                              // capsule, end to end
    int direction = 1;                             // capsule axis: 0 x, 1 y, 2 z
    const std::vector<Vector3>* points = nullptr;  // convex
    bool upright = false;  // ignores the object's rotation (the character mover)
};

class Collider : public Behaviour {
    VM_COMPONENT(Collider, Behaviour)
  public:
    ~Collider() override;

    bool isTrigger = false;

    // The nearest enabled body at or above this collider's object, or null.
    Rigidbody* attachedRigidbody() const;
    // World-space axis-aligned box around the collider.
    Bounds bounds() const;
    // The point of the collider nearest to `worldPoint`; the point itself when it is inside.
    Vector3 ClosestPoint(const Vector3& worldPoint) const;

    virtual ShapeDescription Describe() const = 0;
    // Character movers count as bodies for trigger rules.
    virtual bool isCharacterMover() const { return false; }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;
    void* record_ = nullptr;
};

class BoxCollider final : public Collider {
    VM_COMPONENT(BoxCollider, Collider)
  public:
    Vector3 center{0, 0, 0};
    Vector3 size{1, 1, 1};
    ShapeDescription Describe() const override;
};

class SphereCollider final : public Collider {
    VM_COMPONENT(SphereCollider, Collider)
  public:
    Vector3 center{0, 0, 0};
    float radius = 0.5f;
    ShapeDescription Describe() const override;
};

class CapsuleCollider final : public Collider {
    VM_COMPONENT(CapsuleCollider, Collider)
  public:
    Vector3 center{0, 0, 0};
    float radius = 0.5f;
    float height = 2;
    int direction = 1;  // 0 x, 1 y, 2 z
    ShapeDescription Describe() const override;
};

// A convex hull around a point list in the object's own space.
class MeshCollider final : public Collider {
    VM_COMPONENT(MeshCollider, Collider)
  public:
    bool convex = true;  // only convex hulls are supported
    std::vector<Vector3> points;
    ShapeDescription Describe() const override;
};

// An upright capsule moved by code with collide-and-slide. It is solid for others (a dynamic
// body bumping into it reports a collision) and enters triggers like a body.
class CharacterController final : public Collider {
    VM_COMPONENT(CharacterController, Collider)
  public:
    Vector3 center{0, 0, 0};
    float radius = 0.5f;
    float height = 2;
    float skinWidth = 0.01f;

    // Moves by `delta` (world units), sliding along whatever it meets; stops short of solid
    // colliders instead of passing through them. Does nothing while disabled.
    void Move(const Vector3& delta);
    bool isGrounded() const { return grounded_; }
    // What the last Move touched.
    bool collidedSides() const { return sides_; }
    bool collidedAbove() const { return above_; }

    ShapeDescription Describe() const override;
    bool isCharacterMover() const override { return true; }

  private:
    bool grounded_ = false;
    bool sides_ = false;
    bool above_ = false;
};

// ---- queries --------------------------------------------------------------------------------

class Physics {
  public:
    static Vector3 gravity();
    static void setGravity(const Vector3& g);
    // Heap allocations the physics backend has made since start (benchmarks watch it). Blocks
    // it frees are kept for reuse, so after warm-up a step normally makes none.
    static uint64_t backendAllocationCount();

    // The nearest solid collider along the ray within `maxDistance`, on a layer in `layerMask`
    // (bit per layer). Triggers are hit only when asked.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = 1e30f,
                        uint32_t layerMask = 0xffffffffu, bool hitTriggers = false);
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = 1e30f, uint32_t layerMask = 0xffffffffu,
                        bool hitTriggers = false);

    // A ray from a perspective camera through a viewport point ((0, 0) bottom left, (1, 1) top
    // right). The camera looks along its forward (+z) with its right (+x) to the screen's right
    // and its up (+y) to the screen's top; `fieldOfViewDegrees` is vertical, `aspect` is width
    // over height.
    static Ray ViewportPointToRay(const Vector3& cameraPosition, const Quaternion& cameraRotation,
                                  float fieldOfViewDegrees, float aspect,
                                  const Vector2& viewportPoint);
};

}  // namespace vm
