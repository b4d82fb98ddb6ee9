#pragma once
// The Bullet world behind a scene: one per scene, alive while it holds any collider or body.
// It keeps a record per collider and per body, mirrors their configured fields and poses into
// Bullet before each step, writes dynamic poses back after it, and turns Bullet's contact
// manifolds into debounced enter events.

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/physics.h"

namespace vm {

struct BodyRecord;

// The product of two poses that keeps its rotation part: while both bases stay as they were (a
// body driven straight ahead), only the translation is worked out again. The sums are Bullet's
// own, so the product comes out the same bit for bit. Each side comes with a stamp that changes
// whenever its basis (or, for the inner side, anything) changes; no two poses share a stamp.
struct PoseProduct {
    static uint64_t NewStamp();
    btTransform Of(const btTransform& outer, uint64_t outerStampNow, const btTransform& inner,
                   uint64_t innerStampNow) {
        if (outerStampNow == 0 || innerStampNow == 0 || outerStampNow != outerStamp ||
            innerStampNow != innerStamp) {
            Keep(outer, outerStampNow, inner, innerStampNow);
        }
        return btTransform(basis, turned + outer.getOrigin());
    }
    // Works out and keeps the rotation part and the turned inner origin.
    void Keep(const btTransform& outer, uint64_t outerStampNow, const btTransform& inner,
              uint64_t innerStampNow);

    btMatrix3x3 basis;
    btVector3 turned;
    uint64_t outerStamp = 0, innerStamp = 0;  // 0: nothing kept
};

// A record is either a collider's own collision object or a body's rigid body; Bullet's user
// pointer on each collision object points at one.
struct ObjectEntry {
    enum class Category { Static, Kinematic, Dynamic };
    bool isBody = false;
    Category category = Category::Static;
    bool trigger = false;
    BodyRecord* owner = nullptr;  // the body the object belongs to (itself for a body)
    uint32_t ownerId = 0;         // a number of that body's own, 0 for none
    int groupMask = 0;
    // The one collider the object stands for (none for a body of several), and its handle.
    Collider* lone = nullptr;
    uint32_t loneHandle = 0;
    // The half extents (with margin) when the object's shape is a plain box, kept here so that
    // the pair tests of every step need not visit the shape.
    bool box = false;
    btVector3 boxHalf{0, 0, 0};
};

struct ColliderRecord : ObjectEntry {
    Collider* collider = nullptr;
    Transform* transform = nullptr;  // the collider's, which an object keeps for life
    BodyRecord* body = nullptr;      // attached body, or null
    std::unique_ptr<btCollisionShape> shape;
    // Own collision object: for body-less colliders and for triggers.
    std::unique_ptr<btCollisionObject> object;
    int childIndex = -1;  // in the body's compound, for solid attached colliders
    // What the Bullet side was built from.
    ShapeDescription built;
    std::vector<Vector3> builtPoints;
    Vector3 builtScale{1, 1, 1};
    bool builtTrigger = false;
    bool builtAttachedSolid = false;
    btTransform pose;    // world pose (own object) or pose in the body (compound child)
    PoseProduct onBody;  // a trigger's pose from its body's
    // The world matrix the pose of an own object was last taken from.
    Matrix4 lastMatrix{1.0f};
    bool matrixKnown = false;
    // Left by its body while its object is being deactivated; it leaves itself right after.
    bool parked = false;
    // The pose in its body, and the local transform it was worked out from.
    btTransform inBody;
    Vector3 placedPosition{0, 0, 0};
    Quaternion placedRotation{1, 0, 0, 0};
    Vector3 placedScale{1, 1, 1};
    bool inBodyKnown = false;
    uint64_t inBodyStamp = 0;
};

struct BodyRecord : ObjectEntry {
    Rigidbody* rb = nullptr;
    Transform* transform = nullptr;  // the body's
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btMotionState> motion;
    std::vector<ColliderRecord*> colliders;  // every collider attached, solid and trigger
    std::vector<ColliderRecord*> children;   // the solid ones, in compound order
    bool needsRebuild = true;
    bool childrenMoved = false;  // the compound's box needs a refresh
    bool direct = false;         // one collider, used as the body's shape without a compound
    // Where Bullet's body sits in the object's frame: a direct body's collider centre.
    btTransform offset = btTransform::getIdentity();
    btTransform inverseOffset = btTransform::getIdentity();
    bool inWorld = false;
    // Mirrors of the configured fields.
    float builtMass = -1, builtDrag = -1, builtAngularDrag = -1;
    bool builtKinematic = false, builtGravity = true;
    int builtFreeze = -1;
    // The object's world pose as the last sync read it, for the triggers riding on the body, and
    // the rotation its basis was built from.
    btTransform objectPose = btTransform::getIdentity();
    Quaternion objectRotation{1, 0, 0, 0};
    uint64_t objectBasisStamp = 0;  // 0 until the first sync
    uint64_t offsetStamp = 0;
    PoseProduct centre;  // Bullet's pose of the body: the object's moved by the offset
    // The pose written to the transform after the last step, to notice moves made by code.
    Vector3 writtenPosition{0, 0, 0};
    Quaternion writtenRotation{1, 0, 0, 0};
    bool poseKnown = false;
    // Bullet's turn rate for a kinematic body whose basis stayed this one over a step: it depends
    // on the basis alone, so a body that keeps its heading reuses it.
    btMatrix3x3 spinBasis;
    btVector3 spin{0, 0, 0};
    bool spinKnown = false;
};

class PhysicsWorld final : public EngineSystem {
  public:
    // The scene's world, created on demand; Find does not create one.
    static PhysicsWorld& For(Scene& scene);
    static PhysicsWorld* Find(Scene& scene);

    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;

    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);

    void OnFixedStep(float dt) override;
    void OnFrameEnd() override;
    // Spare records for as many bodies and colliders as were ever in use at once, and room in
    // the lists for all of them: a run with twice the bodies of any before makes none.
    void OnKeepSpares() override;

    // Runs one step now (tests and benchmarks step without a frame loop).
    void Step(float dt) { OnFixedStep(dt); }

    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                 bool hitTriggers);
    // Collide-and-slide for a character mover.
    void MoveCharacter(CharacterController& cc, const Vector3& delta, bool& grounded, bool& sides,
                       bool& above);

    btDiscreteDynamicsWorld& bullet() { return *world_; }
    size_t memberCount() const { return colliders_.size() + bodies_.size(); }
    // Touches still remembered (for tests of the debounce).
    size_t rememberedTouches() const { return pairs_.size(); }

    // Resolves a collision object and a compound child index to a collider (a body with several
    // colliders and no index resolves to none).
    Collider* ColliderOf(const btCollisionObject* object, int childIndex) const;
    // A trigger touch between the two (by handle index) has begun and not ended.
    bool Touching(uint32_t a, uint32_t b) const {
        if (!MaybeTriggerHandle(a) || !MaybeTriggerHandle(b)) {
            return false;  // one of them is in no trigger touch: most pairs end here
        }
        const TouchSlot* slot = FindSlot(PairKey(a, b));
        return slot && slot->trigger;
    }

  private:
    class TouchAwareDispatcher;
    class DynamicsWorld;
    struct Touch {
        uint64_t key = 0;
        Collider* a = nullptr;
        Collider* b = nullptr;
        bool trigger = false;
        Vector3 point{0, 0, 0};
        Vector3 normalOnA{0, 1, 0};  // points from b toward a
        float separation = 0;
        int64_t lastStep = 0;
    };

    struct TouchSlot {
        uint64_t key;
        uint32_t index;  // in pairs_
        bool trigger;
    };
    // A filter of the handles in some trigger touch, one bit per hash of a handle: a clear bit
    // settles that the handle is in none, a set one sends the question on to the table.
    static size_t TriggerHandleBit(uint32_t handle) {
        return static_cast<size_t>((handle * 0x9E3779B1u) >> 20);  // 12 bits
    }
    bool MaybeTriggerHandle(uint32_t handle) const {
        const size_t bit = TriggerHandleBit(handle);
        return (triggerHandles_[bit >> 6] >> (bit & 63)) & 1;
    }
    void NoteTriggerHandle(uint32_t handle) {
        const size_t bit = TriggerHandleBit(handle);
        triggerHandles_[bit >> 6] |= uint64_t{1} << (bit & 63);
    }
    // An empty slot of the touch table: no key has both halves all ones.
    static constexpr uint64_t kNoKey = ~uint64_t{0};
    static size_t KeySlot(uint64_t key, size_t mask) {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    }
    static uint64_t PairKey(uint32_t a, uint32_t b) {
        return a < b ? (static_cast<uint64_t>(a) << 32) | b : (static_cast<uint64_t>(b) << 32) | a;
    }
    // The table's slot of the remembered touch of that key, if any. Both ask every step: the
    // dispatcher for every trigger pair, the collection for every touch.
    const TouchSlot* FindSlot(uint64_t key) const {
        if (touchSlots_.empty()) {
            return nullptr;
        }
        const size_t mask = touchSlots_.size() - 1;
        for (size_t i = KeySlot(key, mask);; i = (i + 1) & mask) {
            if (touchSlots_[i].key == key) {
                return &touchSlots_[i];
            }
            if (touchSlots_[i].key == kNoKey) {
                return nullptr;
            }
        }
    }

    std::unique_ptr<ColliderRecord> NewColliderRecord();
    void RetireColliderRecord(std::unique_ptr<ColliderRecord> rec);
    std::unique_ptr<BodyRecord> NewBodyRecord();
    void RetireBodyRecord(std::unique_ptr<BodyRecord> rec);
    void Attach(ColliderRecord& rec);
    void Detach(ColliderRecord& rec);
    BodyRecord* NearestBody(const Collider& c) const;
    void SyncBody(BodyRecord& b);
    void RebuildBody(BodyRecord& b);
    void SyncCollider(ColliderRecord& rec);
    const btTransform& PlaceInBody(ColliderRecord& rec, const Transform& body);
    void BuildColliderObject(ColliderRecord& rec);
    void RemoveColliderObject(ColliderRecord& rec);
    void UpdateCategory(ColliderRecord& rec);
    void SyncAll();
    void ApplyPendingForces(BodyRecord& b);
    static void DropPendingForces(Rigidbody& rb);
    void WriteBack(BodyRecord& b);
    void CollectTouches();
    void AddSeen(Collider* c0, Collider* c1, bool trigger, const Vector3& point, Vector3 normalOn0,
                 float separation);
    void AddSeen(Collider* c0, uint32_t h0, Collider* c1, uint32_t h1, bool trigger,
                 const Vector3& point, Vector3 normalOn0, float separation);
    void Dispatch();
    void ForgetTouches(const Collider* c);
    void NoteTouchKeys();

    void MaybeRetire();

    Scene& scene_;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    btEmptyShape emptyShape_;

    std::vector<std::unique_ptr<ColliderRecord>> colliders_;
    std::vector<std::unique_ptr<BodyRecord>> bodies_;
    // The dynamic bodies in the world as the last sync left them: all the step's own passes visit.
    std::vector<btRigidBody*> movers_;
    std::vector<BodyRecord*> moverRecords_;  // their records, in the same order
    // Records of members that left, ready for the next to come.
    std::vector<std::unique_ptr<ColliderRecord>> spareColliders_;
    std::vector<std::unique_ptr<BodyRecord>> spareBodies_;
    size_t peakColliders_ = 0;
    size_t peakBodies_ = 0;
    // Scratch lists of membership changes, kept for their room.
    std::vector<Collider*> collidersBelow_;
    std::vector<ColliderRecord*> orphans_;
    Vector3 builtGravity_{0, 0, 0};

    // Touches: those seen this step (sorted, unique), and those remembered (sorted by key).
    std::vector<Touch> seen_;
    std::vector<std::pair<uint64_t, uint32_t>> order_;  // seen_ by key, then discovery
    // Trigger touches the dispatcher found (or kept) without Bullet's narrow phase this step.
    struct QuickTouch {
        Collider* a;
        Collider* b;
        uint32_t handleA, handleB;  // their handle indices, from the entries
    };
    std::vector<QuickTouch> quickTouches_;
    std::vector<Touch> pairs_;
    std::vector<TouchSlot> touchSlots_;          // the keys of the touches in pairs_, hashed
    std::array<uint64_t, 64> triggerHandles_{};  // 4096 bits, filled with the table
    std::vector<Touch> merged_;
    std::vector<Touch> events_;
    int64_t stepCount_ = 0;
    bool stepping_ = false;
    bool retired_ = false;
};

}  // namespace vm
