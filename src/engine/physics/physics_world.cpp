#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "engine/physics/bullet_math.h"
#include "platform/log.h"

namespace vm {

namespace {

// A touch must be missing this many steps before it counts as over: manifolds of a resting or
// pushed pair drop their points for a step now and then.
constexpr int64_t kHysteresisSteps = 4;
// Solid pairs count as touching a little before they overlap, as contact offsets do.
constexpr float kSolidContactDistance = 0.01f;
// A kinematic body that jumps farther than this in one step was placed, not moved.
constexpr float kTeleportDistance = 5.0f;

// Bullet allocates and frees small blocks all the time as objects meet and part (collision
// algorithms, broad-phase nodes, lists of manifolds). Freed blocks wait on a list per size class
// and are handed out again, so a running game stops asking the heap for them after warm-up.
// Only the main thread touches physics, so the lists need no lock. Sanitized builds go straight
// to the heap, so that the address checker still sees every block.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoolBlocks = false;
#else
constexpr bool kPoolBlocks = true;
#endif
#else
constexpr bool kPoolBlocks = true;
#endif

// Counting the heap requests shows whether a step allocates.
std::atomic<uint64_t> gBulletAllocations{0};

// Blocks are carved from 64 KiB chunks, each of one size class (64 bytes to 32 KiB) and named
// by a header at the chunk's start, so a block needs no header of its own: blocks of one class
// lie side by side, and every block starts on a cache line. A broad-phase node or a small shape
// then fills one line instead of straddling two, which is most of what a step's tree walks and
// pair tests wait for. Bigger requests get a chunk-aligned run of their own.
constexpr size_t kChunk = size_t{64} * 1024;
constexpr size_t kChunkHeader = 64;
constexpr int kBlockClasses = 10;  // 64 bytes to 32 KiB
constexpr int kLargeBlock = -1;
void* gFreeBlocks[kBlockClasses] = {};  // each free block starts with the next one's address
char* gCarve[kBlockClasses] = {};       // the unused rest of each class's newest chunk
char* gCarveEnd[kBlockClasses] = {};

char* NewChunk(size_t bytes, int cls) {
    gBulletAllocations.fetch_add(1, std::memory_order_relaxed);
    auto* chunk = static_cast<char*>(std::aligned_alloc(kChunk, bytes));
    if (chunk) {
        *reinterpret_cast<int*>(chunk) = cls;
    }
    return chunk;
}

void* PooledAlignedAlloc(size_t size, int alignment) {
    if (!kPoolBlocks) {
        gBulletAllocations.fetch_add(1, std::memory_order_relaxed);
        const size_t align = std::max<size_t>(static_cast<size_t>(alignment), alignof(void*));
        return std::aligned_alloc(align, (size + align - 1) / align * align);
    }
    const auto align = static_cast<size_t>(std::max(alignment, 1));
    int cls = 0;
    size_t capacity = 64;
    while (capacity < size && cls < kBlockClasses) {
        capacity <<= 1;
        ++cls;
    }
    if (cls >= kBlockClasses || align > kChunkHeader) {
        const size_t offset = std::max(kChunkHeader, align);
        char* chunk = NewChunk((size + offset + kChunk - 1) / kChunk * kChunk, kLargeBlock);
        return chunk ? chunk + offset : nullptr;
    }
    if (void* block = gFreeBlocks[cls]) {
        gFreeBlocks[cls] = *static_cast<void**>(block);
        return block;
    }
    if (static_cast<size_t>(gCarveEnd[cls] - gCarve[cls]) < capacity) {
        char* chunk = NewChunk(kChunk, cls);
        if (!chunk) {
            return nullptr;
        }
        gCarve[cls] = chunk + kChunkHeader;
        gCarveEnd[cls] = chunk + kChunk;
    }
    char* block = gCarve[cls];
    gCarve[cls] += capacity;
    return block;
}

void PooledAlignedFree(void* p) {
    if (!kPoolBlocks || !p) {
        std::free(p);
        return;
    }
    char* chunk = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(p) & ~(kChunk - 1));
    const int cls = *reinterpret_cast<int*>(chunk);
    if (cls == kLargeBlock) {
        std::free(chunk);
        return;
    }
    *static_cast<void**>(p) = gFreeBlocks[cls];
    gFreeBlocks[cls] = p;
}

void* PooledAlloc(size_t size) {
    return PooledAlignedAlloc(size, 16);
}

[[maybe_unused]] const bool kAllocatorInstalled = [] {
    btAlignedAllocSetCustom(&PooledAlloc, &PooledAlignedFree);
    btAlignedAllocSetCustomAligned(&PooledAlignedAlloc, &PooledAlignedFree);
    return true;
}();

std::map<const Scene*, PhysicsWorld*>& Worlds() {
    static std::map<const Scene*, PhysicsWorld*> worlds;
    return worlds;
}

using Category = ObjectEntry::Category;

bool PairWanted(const ObjectEntry& a, const ObjectEntry& b) {
    if (a.owner && a.owner == b.owner) {
        return false;
    }
    if (a.trigger || b.trigger) {
        return a.category != Category::Static || b.category != Category::Static;
    }
    return a.category == Category::Dynamic || b.category == Category::Dynamic;
}

const ObjectEntry* EntryOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjectEntry*>(o->getUserPointer()) : nullptr;
}

// Called whenever an object's shape is set or scaled.
void NoteShape(ObjectEntry& e, const btCollisionShape* shape) {
    e.box = shape && shape->getShapeType() == BOX_SHAPE_PROXYTYPE;
    e.boxHalf = e.box ? static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin()
                      : btVector3(0, 0, 0);
}

// What the pair filter needs of an entry rides in its broad-phase proxy as the group and mask,
// since the tree walk that asks has the proxies at hand and the entries lie elsewhere. Bullet
// reads groups and masks nowhere else here: the pair filter replaces its own test, and the
// queries take every group.
constexpr int kFilterKnown = 1;
constexpr int kFilterTrigger = 2;
constexpr int kFilterCategoryShift = 2;

int FilterGroup(const ObjectEntry& e) {
    return kFilterKnown | (e.trigger ? kFilterTrigger : 0) |
           (static_cast<int>(e.category) << kFilterCategoryShift);
}

int FilterMask(const ObjectEntry& e) {
    return static_cast<int>(e.ownerId);
}

uint32_t NewOwnerId() {
    static uint32_t last = 0;
    if (++last == 0) {
        ++last;
    }
    return last;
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
Vector3 LossyScale(const Transform& t) {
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

// Bullet's scaling for each shape kind, following how the shape should grow with its object.
btVector3 ShapeScaling(const ShapeDescription& d, const Vector3& s) {
    switch (d.kind) {
        case ColliderShape::Sphere: {
            const float m = std::max({s.x, s.y, s.z});
            return {m, m, m};
        }
        case ColliderShape::Capsule: {
            const int axis = std::clamp(d.direction, 0, 2);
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
                    hull->addPoint(ToBt(p), false);
                }
            }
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

// The collider's world pose: its object's, moved to the shape's centre, upright if asked.
btTransform ColliderWorldPose(const Collider& c, const ShapeDescription& d, const Vector3& scale) {
    const Transform& t = c.transform();
    const Quaternion rot = d.upright ? IdentityRotation() : t.rotation();
    const Vector3 origin = t.position() + rot * (d.center * scale);
    return btTransform(ToBt(rot), ToBt(origin));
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

// A root's world position is its local one. Reading it directly spares working out the world
// matrix of an object that code moves every frame; adding zero turns a -0 into 0, as the matrix
// product does, so the two agree bit for bit.
Vector3 WorldPosition(const Transform& t) {
    return t.parent() ? t.position() : t.localPosition() + Vector3(0.0f);
}

btTransform BodyWorldPose(const Rigidbody& rb) {
    const Transform& t = rb.transform();
    return btTransform(ToBt(t.rotation()), ToBt(WorldPosition(t)));
}

bool SamePose(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-10f) {
        return false;
    }
    return std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

}  // namespace

namespace {

bool SameBits(float a, float b) {
    uint32_t ia = 0, ib = 0;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    return ia == ib;
}

bool SameBits(const btVector3& a, const btVector3& b) {
    return SameBits(a.x(), b.x()) && SameBits(a.y(), b.y()) && SameBits(a.z(), b.z());
}

bool SameBits(const btMatrix3x3& a, const btMatrix3x3& b) {
    return SameBits(a[0], b[0]) && SameBits(a[1], b[1]) && SameBits(a[2], b[2]);
}

bool SameBits(const Quaternion& a, const Quaternion& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
}

// Whether two boxes overlap, by the separating axis test over their 15 axes. Boxes that only
// touch do not overlap, as a trigger needs a real overlap.
bool BoxesOverlap(const btTransform& ta, const btVector3& ha, const btTransform& tb,
                  const btVector3& hb) {
    const btMatrix3x3& a = ta.getBasis();
    const btMatrix3x3& b = tb.getBasis();
    const btVector3 d = tb.getOrigin() - ta.getOrigin();
    const btVector3 bj[3] = {b.getColumn(0), b.getColumn(1), b.getColumn(2)};
    float r[3][3], ar[3][3], t[3];
    // Each of a's axes is tested as soon as its row is known: most pairs part on one of them.
    // Up first, since a trigger over the ground (the pairs that get this far most) parts there;
    // each test stands alone, so the order changes nothing but the time.
    for (const int i : {1, 0, 2}) {
        const btVector3 ai = a.getColumn(i);
        t[i] = ai.dot(d);
        for (int j = 0; j < 3; ++j) {
            r[i][j] = ai.dot(bj[j]);
            ar[i][j] = std::fabs(r[i][j]);
        }
        const float rb = hb[0] * ar[i][0] + hb[1] * ar[i][1] + hb[2] * ar[i][2];
        if (std::fabs(t[i]) >= ha[i] + rb) {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ha[0] * ar[0][j] + ha[1] * ar[1][j] + ha[2] * ar[2][j];
        const float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(tj) >= ra + hb[j]) {
            return false;
        }
    }
    // Near-parallel edges make a cross product of almost nothing: a small margin keeps those
    // axes from separating boxes that overlap.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            ar[i][j] += 1e-6f;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float ra = ha[i1] * ar[i2][j] + ha[i2] * ar[i1][j];
            const float rb = hb[j1] * ar[i][j2] + hb[j2] * ar[i][j1];
            const float tl = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::fabs(tl) >= ra + rb) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Trigger pairs skip Bullet's narrow phase wherever they can: a pair whose touch has begun only
// needs its boxes to overlap to go on touching (until the broad phase drops the pair), and two
// plain boxes are tested here, which is much cheaper than building a contact manifold nobody
// reads. Either way the touch is noted for the step's collection. Other shapes go through
// Bullet, and solid pairs always do.
class PhysicsWorld::TouchAwareDispatcher final : public btCollisionDispatcher {
  public:
    TouchAwareDispatcher(btCollisionConfiguration* config, PhysicsWorld& world)
        : btCollisionDispatcher(config), world_(world) {
        setNearCallback(&NearCallback);
    }

    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        return Judge(a, b, a->getBroadphaseHandle(), b->getBroadphaseHandle());
    }

  private:
    // Pairs settled here never reach Bullet's pair machinery; the rest go through it as usual
    // (which asks needsCollision again, with the same answer and nothing noted twice).
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                             const btDispatcherInfo& info) {
        auto& self = static_cast<TouchAwareDispatcher&>(dispatcher);
        self.PrefetchAfter(pair);
        const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (self.Judge(a, b, pair.m_pProxy0, pair.m_pProxy1)) {
            defaultNearCallback(pair, dispatcher, info);
        }
    }

    // The pairs stay where they are while they are dispatched: the near callback finds its place
    // among them without asking the cache each time.
    void dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override {
        btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
        pairsBegin_ = pairs.size() > 0 ? &pairs[0] : nullptr;
        pairsEnd_ = pairsBegin_ ? pairsBegin_ + pairs.size() : nullptr;
        btCollisionDispatcher::dispatchAllCollisionPairs(cache, info, dispatcher);
        pairsBegin_ = pairsEnd_ = nullptr;
    }

    // Bullet walks its pairs in order, and their proxies, objects and entries lie all over the
    // heap: each is asked for a few pairs ahead, the proxies first, then what they lead to.
    void PrefetchAfter(const btBroadphasePair& pair) const {
        if (&pair < pairsBegin_ || &pair >= pairsEnd_) {
            return;
        }
        const ptrdiff_t left = pairsEnd_ - &pair;
        if (left > 6) {
            __builtin_prefetch((&pair)[6].m_pProxy0);
            __builtin_prefetch((&pair)[6].m_pProxy1);
        }
        if (left > 4) {
            for (const btBroadphaseProxy* proxy : {(&pair)[4].m_pProxy0, (&pair)[4].m_pProxy1}) {
                const auto* object = static_cast<const char*>(proxy->m_clientObject);
                for (int line = 0; line < 5; ++line) {
                    __builtin_prefetch(object + line * 64);
                }
            }
        }
        if (left > 2) {
            for (const btBroadphaseProxy* proxy : {(&pair)[2].m_pProxy0, (&pair)[2].m_pProxy1}) {
                __builtin_prefetch(
                    static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
            }
        }
    }

    // Bullet's own test: false for two sleeping objects, as nothing can have changed between
    // them, and for pairs told to ignore each other.
    static bool Awake(const btCollisionObject* a, const btCollisionObject* b) {
        return (a->isActive() || b->isActive()) && a->checkCollideWith(b) && b->checkCollideWith(a);
    }

    bool Judge(const btCollisionObject* a, const btCollisionObject* b, const btBroadphaseProxy* pxa,
               const btBroadphaseProxy* pxb) {
        const ObjectEntry* ea = EntryOf(a);
        const ObjectEntry* eb = EntryOf(b);
        // Trigger pairs of two lone colliders are settled here; the rest go to Bullet if awake.
        const bool quick = ea && eb && (ea->trigger || eb->trigger) && ea->lone && eb->lone;
        // A touch goes on while both sleep, as it would have without them falling asleep.
        if (quick && world_.Touching(ea->loneHandle, eb->loneHandle)) {
            world_.quickTouches_.push_back({ea->lone, eb->lone, ea->loneHandle, eb->loneHandle});
            return false;
        }
        if (!Awake(a, b)) {
            return false;
        }
        if (!quick) {
            return true;
        }
        Collider* ca = ea->lone;
        Collider* cb = eb->lone;
        if (!ea->box || !eb->box) {
            return true;
        }
        // The broad phase's own boxes hold the shapes and are fresh for every object that moved
        // (until Bullet gives up on one it finds absurdly large): apart, they settle a pair of
        // boxes at once, which is so for about half the pairs its fattened leaves report.
        if (a->getActivationState() != DISABLE_SIMULATION &&
            b->getActivationState() != DISABLE_SIMULATION) {
            if (pxa && pxb &&
                !TestAabbAgainstAabb2(pxa->m_aabbMin, pxa->m_aabbMax, pxb->m_aabbMin,
                                      pxb->m_aabbMax)) {
                return false;
            }
        }
        if (BoxesOverlap(a->getWorldTransform(), ea->boxHalf, b->getWorldTransform(),
                         eb->boxHalf)) {
            world_.quickTouches_.push_back({ca, cb, ea->loneHandle, eb->loneHandle});
        }
        return false;
    }

    PhysicsWorld& world_;
    const btBroadphasePair* pairsBegin_ = nullptr;  // the pairs being dispatched, if any
    const btBroadphasePair* pairsEnd_ = nullptr;
};

namespace {

// Bullet's tree broad phase, with its box updates done here: the same steps on the same trees,
// in the same order, so the trees and the pairs come out as Bullet's own would.
// A moving object's leaf is fattened ahead of its motion, so most steps its new box still lies
// inside the leaf: both trees stay as they are and only the proxy is filed anew (its box, and its
// place at the head of the current stage's list). A leaf that moved is looked up in both trees,
// by a walk that visits their nodes in Bullet's own order, so new pairs reach the pair cache in
// the order they always did; unlike Bullet's, the walk holds one side fixed and calls nothing
// through a table for each overlap.
class Broadphase final : public btDbvtBroadphase {
  public:
    void setAabb(btBroadphaseProxy* proxy, const btVector3& low, const btVector3& high,
                 btDispatcher* /*dispatcher*/) override {
        Move(proxy, low, high);
    }

    void Move(btBroadphaseProxy* handle, const btVector3& low, const btVector3& high) {
        auto* proxy = static_cast<btDbvtProxy*>(handle);
        btDbvtVolume box = btDbvtVolume::FromMM(low, high);
        bool moved = false;
        if (proxy->stage == STAGECOUNT) {
            // Resting in the fixed tree until now: back into the moving one.
            m_sets[1].remove(proxy->leaf);
            proxy->leaf = m_sets[0].insert(box, proxy);
            moved = true;
        } else {
            ++m_updates_call;
            const btDbvtVolume& leaf = proxy->leaf->volume;
            if (!Overlap(leaf, box)) {
                m_sets[0].update(proxy->leaf, box);  // a jump
                ++m_updates_done;
                moved = true;
            } else if (!leaf.Contain(box)) {
                // Out of its leaf: fattened again, ahead of the way it went.
                const btVector3 delta = low - proxy->m_aabbMin;
                btVector3 ahead((proxy->m_aabbMax - proxy->m_aabbMin) / 2 * m_prediction);
                for (int i = 0; i < 3; ++i) {
                    if (delta[i] < 0) {
                        ahead[i] = -ahead[i];
                    }
                }
                if (m_sets[0].update(proxy->leaf, box, ahead, gDbvtMargin)) {
                    ++m_updates_done;
                    moved = true;
                }
            }
        }
        Unlink(proxy, m_stageRoots[proxy->stage]);
        proxy->m_aabbMin = low;
        proxy->m_aabbMax = high;
        proxy->stage = m_stageCurrent;
        LinkFirst(proxy, m_stageRoots[m_stageCurrent]);
        if (moved) {
            m_needcleanup = true;
            if (!m_deferedcollide) {
                FindPairs(m_sets[1].m_root, proxy->leaf);
                FindPairs(m_sets[0].m_root, proxy->leaf);
            }
        }
    }

  private:
    // Bullet's test, comparison for comparison (a box holding a NaN overlaps nothing).
    static bool Overlap(const btDbvtVolume& a, const btDbvtVolume& b) {
#if defined(__SSE__)
        // Ordered comparisons, false for a NaN as Bullet's are; the fourth lane is ignored.
        const __m128 below =
            _mm_cmple_ps(_mm_load_ps(a.Mins().m_floats), _mm_load_ps(b.Maxs().m_floats));
        const __m128 above =
            _mm_cmpge_ps(_mm_load_ps(a.Maxs().m_floats), _mm_load_ps(b.Mins().m_floats));
        return (_mm_movemask_ps(_mm_and_ps(below, above)) & 7) == 7;
#else
        const btVector3& amin = a.Mins();
        const btVector3& amax = a.Maxs();
        const btVector3& bmin = b.Mins();
        const btVector3& bmax = b.Maxs();
        return amin.x() <= bmax.x() && amax.x() >= bmin.x() && amin.y() <= bmax.y() &&
               amax.y() >= bmin.y() && amin.z() <= bmax.z() && amax.z() >= bmin.z();
#endif
    }

    // Every leaf of the tree under `root` whose box overlaps `leaf`'s is paired with it. Depth
    // first with the second child before the first, as Bullet's walk of a tree against one leaf.
    void FindPairs(const btDbvtNode* root, const btDbvtNode* leaf) {
        if (!root || !leaf) {
            return;
        }
        const btDbvtVolume& box = leaf->volume;
        auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
        // Two more entries per level at most: room for a tree far deeper than any balanced one.
        if (stack_.size() < 2 * static_cast<size_t>(m_sets[0].m_leaves + m_sets[1].m_leaves) + 2) {
            stack_.resize(2 * static_cast<size_t>(m_sets[0].m_leaves + m_sets[1].m_leaves) + 64);
        }
        // Nodes are tested before they go on the stack, which keeps the order of the visits.
        const auto wanted = [leaf, &box](const btDbvtNode* node) {
            return node != leaf && Overlap(node->volume, box);
        };
        if (!wanted(root)) {
            return;
        }
        const btDbvtNode** stack = stack_.data();
        size_t depth = 0;
        stack[depth++] = root;
        while (depth > 0) {
            const btDbvtNode* node = stack[--depth];
            if (node->isinternal()) {
                if (wanted(node->childs[0])) {
                    stack[depth++] = node->childs[0];
                }
                if (wanted(node->childs[1])) {
                    stack[depth++] = node->childs[1];
                }
            } else {
                auto* other = static_cast<btBroadphaseProxy*>(node->data);
                // The pair cache would ask the same filter (ours) first and do nothing on a no.
                if (PairFilter::Wanted(other, proxy)) {
                    m_paircache->addOverlappingPair(other, proxy);
                }
                ++m_newpairs;
            }
        }
    }

    static void Unlink(btDbvtProxy* proxy, btDbvtProxy*& list) {
        btDbvtProxy* before = proxy->links[0];
        btDbvtProxy* after = proxy->links[1];
        (before ? before->links[1] : list) = after;
        if (after) {
            after->links[0] = before;
        }
    }
    static void LinkFirst(btDbvtProxy* proxy, btDbvtProxy*& list) {
        proxy->links[0] = nullptr;
        proxy->links[1] = list;
        if (list) {
            list->links[0] = proxy;
        }
        list = proxy;
    }

    std::vector<const btDbvtNode*> stack_;
};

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

// Before each step Bullet derives every kinematic body's velocity from its last two poses. Most
// of the work is the turn between the two bases, and a body driven straight ahead keeps its
// basis: its turn rate is then the one Bullet worked out for that basis before, and only the
// linear part is new. Everything else is left to Bullet, so the velocities come out the same.
class PhysicsWorld::DynamicsWorld final : public btDiscreteDynamicsWorld {
  public:
    DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                  btConstraintSolver* solver, btCollisionConfiguration* config, PhysicsWorld& world)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), world_(world) {}

    // Bullet's own refresh, with the boxes of plain box shapes that need no sweep worked out in
    // place: the same sums as Bullet's box bounds, without two calls through the shape per object.
    void updateAabbs() override {
        const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                                  gContactBreakingThreshold);
        const bool continuous = getDispatchInfo().m_useContinuous;
        const int count = m_collisionObjects.size();
        for (int i = 0; i < count; ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            // The objects lie all over the heap: the next few are asked for ahead of time.
            if (i + 4 < count) {
                const char* ahead = reinterpret_cast<const char*>(m_collisionObjects[i + 4]);
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
                __builtin_prefetch(ahead + 192);
                __builtin_prefetch(ahead + 256);
            }
            if (i + 2 < count) {
                __builtin_prefetch(m_collisionObjects[i + 2]->getCollisionShape());
                __builtin_prefetch(m_collisionObjects[i + 2]->getBroadphaseHandle());
            }
            // The next one's leaf in the tree, which its proxy (asked for above) leads to: the
            // box test against the leaf waits on it otherwise.
            if (i + 1 < count) {
                if (const auto* next = static_cast<const btDbvtProxy*>(
                        m_collisionObjects[i + 1]->getBroadphaseHandle())) {
                    __builtin_prefetch(next->leaf);
                }
            }
            if (!m_forceUpdateAllAabbs && !o->isActive()) {
                continue;
            }
            const btCollisionShape* shape = o->getCollisionShape();
            const bool swept = continuous &&
                               o->getInternalType() == btCollisionObject::CO_RIGID_BODY &&
                               !o->isStaticOrKinematicObject();
            if (swept || shape->getShapeType() != BOX_SHAPE_PROXYTYPE) {
                updateSingleAabb(o);
                continue;
            }
            const auto* box = static_cast<const btBoxShape*>(shape);
            const btScalar margin = box->getMargin();
            const btVector3 half =
                box->getHalfExtentsWithoutMargin() + btVector3(margin, margin, margin);
            const btTransform& t = o->getWorldTransform();
            const btMatrix3x3 turn = t.getBasis().absolute();
            const btVector3 extent = half.dot3(turn[0], turn[1], turn[2]);
            btVector3 low = t.getOrigin() - extent;
            btVector3 high = t.getOrigin() + extent;
            low -= threshold;
            high += threshold;
            if (!o->isStaticObject() && (high - low).length2() >= btScalar(1e12)) {
                updateSingleAabb(o);  // Bullet gives up on it, and says so
                continue;
            }
            static_cast<Broadphase*>(m_broadphasePairCache)
                ->Move(o->getBroadphaseHandle(), low, high);
        }
    }

    // The passes below touch only the bodies the solver moves. Bullet's own walk every non-static
    // body, and for a kinematic one (which never sleeps, feels no force and is placed by its
    // pose alone) they do nothing but read it from memory: most bodies are kinematic cars. Each
    // body's work stands alone, so the order of the walk changes nothing.
    void applyGravity() override {
        for (btRigidBody* body : world_.movers_) {
            if (body->isActive()) {
                body->applyGravity();
            }
        }
    }
    void clearForces() override {
        for (btRigidBody* body : world_.movers_) {
            body->clearForces();
        }
    }
    void synchronizeMotionStates() override {
        if (m_synchronizeAllMotionStates) {
            btDiscreteDynamicsWorld::synchronizeMotionStates();
            return;
        }
        for (btRigidBody* body : world_.movers_) {
            if (body->isActive()) {
                synchronizeSingleMotionState(body);
            }
        }
    }

  protected:
    void predictUnconstraintMotion(btScalar dt) override {
        for (btRigidBody* body : world_.movers_) {
            body->applyDamping(dt);
            body->predictIntegratedTransform(dt, body->getInterpolationWorldTransform());
        }
    }
    void createPredictiveContacts(btScalar dt) override {
        releasePredictiveContacts();
        if (!world_.movers_.empty()) {
            createPredictiveContactsInternal(world_.movers_.data(),
                                             static_cast<int>(world_.movers_.size()), dt);
        }
    }
    void integrateTransforms(btScalar dt) override {
        if (m_applySpeculativeContactRestitution) {
            btDiscreteDynamicsWorld::integrateTransforms(dt);
            return;
        }
        if (!world_.movers_.empty()) {
            integrateTransformsInternal(world_.movers_.data(),
                                        static_cast<int>(world_.movers_.size()), dt);
        }
    }
    void updateActivationState(btScalar dt) override {
        for (btRigidBody* body : world_.movers_) {
            body->updateDeactivation(dt);
            if (body->wantsSleeping()) {
                if (body->getActivationState() == ACTIVE_TAG) {
                    body->setActivationState(WANTS_DEACTIVATION);
                }
                if (body->getActivationState() == ISLAND_SLEEPING) {
                    body->setAngularVelocity(btVector3(0, 0, 0));
                    body->setLinearVelocity(btVector3(0, 0, 0));
                }
            } else if (body->getActivationState() != DISABLE_DEACTIVATION) {
                body->setActivationState(ACTIVE_TAG);
            }
        }
    }

    void saveKinematicState(btScalar dt) override {
        if (dt == btScalar(0)) {
            return;
        }
        const auto& bodies = world_.bodies_;
        for (size_t i = 0; i < bodies.size(); ++i) {
            if (i + 3 < bodies.size()) {
                // Bodies lie all over the heap: the next ones are asked for ahead of time.
                const BodyRecord& next = *bodies[i + 3];
                const char* body = reinterpret_cast<const char*>(next.body.get());
                __builtin_prefetch(body + 64);
                __builtin_prefetch(body + 128);
                __builtin_prefetch(body + 192);
                __builtin_prefetch(next.motion.get());
            }
            BodyRecord& b = *bodies[i];
            if (!b.inWorld || !b.body->isKinematicObject() ||
                b.body->getActivationState() == ISLAND_SLEEPING) {
                continue;
            }
            btRigidBody& body = *b.body;
            const btTransform& now = static_cast<PoseState*>(b.motion.get())->pose;
            const btTransform before = body.getInterpolationWorldTransform();
            const bool steady = SameBits(now.getBasis(), before.getBasis());
            if (steady && b.spinKnown && SameBits(now.getBasis(), b.spinBasis)) {
                const btVector3 velocity = (now.getOrigin() - before.getOrigin()) / dt;
                body.setWorldTransform(now);
                body.setInterpolationWorldTransform(now);
                body.setLinearVelocity(velocity);
                body.setAngularVelocity(b.spin);
                body.setInterpolationLinearVelocity(velocity);
                body.setInterpolationAngularVelocity(b.spin);
                continue;
            }
            body.saveKinematicState(dt);
            if (steady) {
                b.spinBasis = now.getBasis();
                b.spin = body.getAngularVelocity();
                b.spinKnown = true;
            }
        }
    }

  private:
    PhysicsWorld& world_;
};

namespace {
// An empty slot of the touch table: no key has both halves all ones.
constexpr uint64_t kNoKey = ~uint64_t{0};

size_t KeySlot(uint64_t key, size_t mask) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

uint64_t PairKey(uint32_t a, uint32_t b) {
    return a < b ? (static_cast<uint64_t>(a) << 32) | b : (static_cast<uint64_t>(b) << 32) | a;
}
}  // namespace

// Both ask every step: the dispatcher for every trigger pair, the collection for every touch.
inline const PhysicsWorld::TouchSlot* PhysicsWorld::FindSlot(uint64_t key) const {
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

bool PhysicsWorld::Touching(uint32_t a, uint32_t b) const {
    const TouchSlot* slot = FindSlot(PairKey(a, b));
    return slot && slot->trigger;
}

// The dispatcher asks about every trigger pair of every step, and the step's collection about
// every touch it sees: the keys go into an open table at most half full, so that an answer takes
// a probe or two instead of a search through them all.
void PhysicsWorld::NoteTouchKeys() {
    size_t size = 16;
    while (size < pairs_.size() * 2) {
        size <<= 1;
    }
    touchSlots_.assign(size, TouchSlot{kNoKey, 0, false});
    const size_t mask = size - 1;
    for (size_t k = 0; k < pairs_.size(); ++k) {
        size_t i = KeySlot(pairs_[k].key, mask);
        while (touchSlots_[i].key != kNoKey) {
            i = (i + 1) & mask;
        }
        touchSlots_[i] = {pairs_[k].key, static_cast<uint32_t>(k), pairs_[k].trigger};
    }
}

uint64_t Physics::backendAllocationCount() {
    return gBulletAllocations.load(std::memory_order_relaxed);
}

// ---- registry -------------------------------------------------------------------------------

PhysicsWorld& PhysicsWorld::For(Scene& scene) {
    if (PhysicsWorld* w = Find(scene)) {
        return *w;
    }
    auto world = std::make_unique<PhysicsWorld>(scene);
    PhysicsWorld& ref = *world;
    scene.AdoptSystem(std::move(world));
    return ref;
}

PhysicsWorld* PhysicsWorld::Find(Scene& scene) {
    auto it = Worlds().find(&scene);
    return it == Worlds().end() ? nullptr : it->second;
}

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene) {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<TouchAwareDispatcher>(config_.get(), *this);
    {
        auto dbvt = std::make_unique<Broadphase>();
        // Moving leaves are fattened ahead of their motion, so they are reinserted less often.
        dbvt->m_prediction = 0.5f;
        broadphase_ = std::move(dbvt);
    }
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                             config_.get(), *this);
    filter_ = std::make_unique<PairFilter>();
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    // Resting objects keep their boxes; the world refreshes the ones that move.
    world_->setForceUpdateAllAabbs(false);
    world_->getSolverInfo().m_numIterations = 6;
    // Resting contacts settle in a pass or two; the solver stops once its corrections have become
    // vanishingly small (squared impulses summed over the rows) instead of always running all six.
    world_->getSolverInfo().m_leastSquaresResidualThreshold = 1e-6f;
    builtGravity_ = Physics::gravity();
    world_->setGravity(ToBt(builtGravity_));
    Worlds()[&scene] = this;
}

PhysicsWorld::~PhysicsWorld() {
    Worlds().erase(&scene_);
    // Members normally left before; whatever remains is unhooked without touching components.
    for (auto& rec : colliders_) {
        if (rec->object && rec->object->getBroadphaseHandle()) {
            world_->removeCollisionObject(rec->object.get());
        }
    }
    for (auto& b : bodies_) {
        if (b->inWorld) {
            world_->removeRigidBody(b->body.get());
        }
    }
    bodies_.clear();
    colliders_.clear();
}

// ---- membership -----------------------------------------------------------------------------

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
    ColliderRecord& r = *rec;
    colliders_.push_back(std::move(rec));
    peakColliders_ = std::max(peakColliders_, colliders_.size());
    Attach(r);
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    auto* rec = static_cast<ColliderRecord*>(c.record_);
    if (!rec) {
        return;
    }
    BodyRecord* body = rec->body;
    const bool wasChild = rec->childIndex >= 0;
    Detach(*rec);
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
    rec->object.reset();
    rec->shape.reset();
    std::vector<Vector3> points = std::move(rec->builtPoints);
    points.clear();
    // Built afresh in place, as a new one would be (value-initialised: the poses are zeros).
    ColliderRecord* raw = rec.release();
    raw->~ColliderRecord();
    rec.reset(new (raw) ColliderRecord());
    rec->builtPoints = std::move(points);
    spareColliders_.push_back(std::move(rec));
}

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
    rec->body.reset();
    rec->compound.reset();
    rec->motion.reset();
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
        if (cr && cr->body != &b && NearestBody(*c) == &b) {
            BodyRecord* old = cr->body;
            const bool wasChild = cr->childIndex >= 0;
            Detach(*cr);
            if (old && wasChild) {
                RebuildBody(*old);
            }
            cr->body = &b;
            b.colliders.push_back(cr);
        }
    }
    RebuildBody(b);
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
    rb.record_ = nullptr;
    rb.velocity_ = rb.angularVelocity_ = Vector3(0);
    rb.pendingImpulse_ = rb.pendingAngularImpulse_ = Vector3(0);
    rb.pendingVelocityChange_ = rb.pendingAngularVelocityChange_ = Vector3(0);
    // Its colliders fall back to an outer body or stand alone.
    std::vector<ColliderRecord*>& orphans = orphans_;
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

void PhysicsWorld::Attach(ColliderRecord& rec) {
    rec.matrixKnown = false;
    rec.inBodyKnown = false;
    rec.parked = false;
    const ShapeDescription d = rec.collider->Describe();
    rec.built = d;
    rec.builtPoints = d.points ? *d.points : std::vector<Vector3>{};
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
    rec.builtAttachedSolid = rec.body && !rec.builtTrigger;
    if (rec.builtAttachedSolid) {
        RebuildBody(*rec.body);
    } else {
        BuildColliderObject(rec);
    }
}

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
    if (rec.object && rec.object->getBroadphaseHandle()) {
        world_->removeCollisionObject(rec.object.get());
    }
}

void PhysicsWorld::UpdateCategory(ColliderRecord& rec) {
    rec.trigger = rec.builtTrigger;
    rec.owner = rec.body;
    rec.ownerId = rec.body ? rec.body->ownerId : 0;
    if (rec.body) {
        rec.category = rec.body->category;
    } else {
        rec.category = rec.collider->isCharacterMover() ? Category::Kinematic : Category::Static;
    }
}

void PhysicsWorld::BuildColliderObject(ColliderRecord& rec) {
    RemoveColliderObject(rec);
    UpdateCategory(rec);
    if (!rec.object) {
        rec.object = std::make_unique<btCollisionObject>();
    }
    btCollisionObject& o = *rec.object;
    o.setCollisionShape(rec.shape.get());
    NoteShape(rec, rec.shape.get());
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

void PhysicsWorld::RebuildBody(BodyRecord& b) {
    Rigidbody& rb = *b.rb;
    if (b.inWorld) {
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
    b.builtFreeze = (rb.freezePositionX ? 1 : 0) | (rb.freezePositionY ? 2 : 0) |
                    (rb.freezePositionZ ? 4 : 0) | (rb.freezeRotationX ? 8 : 0) |
                    (rb.freezeRotationY ? 16 : 0) | (rb.freezeRotationZ ? 32 : 0);
    b.category = rb.isKinematic ? Category::Kinematic : Category::Dynamic;
    b.trigger = false;

    btCollisionShape* shape = b.children.empty()
                                  ? static_cast<btCollisionShape*>(&emptyShape_)
                                  : (b.direct ? b.children[0]->shape.get() : b.compound.get());
    const float mass = rb.isKinematic ? 0.0f : std::max(rb.mass, 1e-6f);
    btVector3 inertia(0, 0, 0);
    if (!rb.isKinematic) {
        if (b.children.empty()) {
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
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (rb.isKinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    }
    body.setCollisionFlags(flags);
    body.setFlags(rb.useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
    // Per-step drag factor 1 / (1 + drag * step), as Bullet's per-second damping.
    const float dt = Scene::kFixedDeltaTime;
    const auto damping = [dt](float d) {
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
        body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
    }
    if (!rb.useGravity) {
        body.setGravity(btVector3(0, 0, 0));
    }
    b.writtenPosition = WorldPosition(rb.transform());
    b.writtenRotation = rb.transform().rotation();
    b.poseKnown = true;
    b.needsRebuild = false;
    // The body's triggers take its category.
    for (ColliderRecord* cr : b.colliders) {
        if (cr->builtTrigger && cr->object && cr->object->getBroadphaseHandle() &&
            cr->category != b.category) {
            BuildColliderObject(*cr);
        }
    }
}

// ---- the step -------------------------------------------------------------------------------

namespace {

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

}  // namespace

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

void PhysicsWorld::OnFixedStep(float dt) {
    if (Physics::gravity() != builtGravity_) {
        builtGravity_ = Physics::gravity();
        world_->setGravity(ToBt(builtGravity_));
        for (auto& b : bodies_) {
            if (b->inWorld && b->rb->useGravity) {
                b->body->setGravity(ToBt(builtGravity_));
                b->body->activate(true);
            }
        }
    }
    stepping_ = true;
    quickTouches_.clear();
    SyncAll();
    // The sync left the dynamic bodies in their own list (and dropped what was pushed on the
    // others); the step neither adds nor removes a body, so the list holds until the touches.
    for (BodyRecord* b : moverRecords_) {
        ApplyPendingForces(*b);
    }
    world_->stepSimulation(dt, 0, dt);
    ++stepCount_;
    for (BodyRecord* b : moverRecords_) {
        WriteBack(*b);
    }
    CollectTouches();
    Dispatch();
    stepping_ = false;
}

namespace {

template <class Record>
void PrefetchWhole(const Record& rec) {
    const char* at = reinterpret_cast<const char*>(&rec);
    for (size_t line = 0; line < sizeof(Record); line += 64) {
        __builtin_prefetch(at + line);
    }
}

}  // namespace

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

void PhysicsWorld::OnFrameEnd() {}

// ---- touches --------------------------------------------------------------------------------

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* object, int childIndex) const {
    const ObjectEntry* e = EntryOf(object);
    if (!e) {
        return nullptr;
    }
    if (e->isBody) {
        const auto* b = static_cast<const BodyRecord*>(e);
        if (childIndex >= 0 && static_cast<size_t>(childIndex) < b->children.size()) {
            return b->children[static_cast<size_t>(childIndex)]->collider;
        }
        return b->children.size() == 1 ? b->children[0]->collider : nullptr;
    }
    return static_cast<const ColliderRecord*>(e)->collider;
}

void PhysicsWorld::AddSeen(Collider* c0, Collider* c1, bool trigger, const Vector3& point,
                           Vector3 normalOn0, float separation) {
    AddSeen(c0, c0->handleIndex(), c1, c1->handleIndex(), trigger, point, normalOn0, separation);
}

void PhysicsWorld::AddSeen(Collider* c0, uint32_t h0, Collider* c1, uint32_t h1, bool trigger,
                           const Vector3& point, Vector3 normalOn0, float separation) {
    if (h0 > h1) {
        std::swap(c0, c1);
        std::swap(h0, h1);
        normalOn0 = -normalOn0;
    }
    const uint64_t key = (static_cast<uint64_t>(h0) << 32) | h1;
    // A touch already remembered goes on; only its step is new.
    if (const TouchSlot* known = FindSlot(key)) {
        pairs_[known->index].lastStep = stepCount_;
        return;
    }
    Touch t;
    t.trigger = trigger;
    t.point = point;
    t.separation = separation;
    t.a = c0;
    t.b = c1;
    t.normalOnA = normalOn0;
    t.key = key;
    // Until the merge, lastStep holds the order of discovery.
    t.lastStep = static_cast<int64_t>(seen_.size());
    seen_.push_back(t);
}

void PhysicsWorld::CollectTouches() {
    seen_.clear();
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0) {
            continue;
        }
        const ObjectEntry* e0 = EntryOf(m->getBody0());
        const ObjectEntry* e1 = EntryOf(m->getBody1());
        if (!e0 || !e1 || !PairWanted(*e0, *e1)) {
            continue;
        }
        const bool trigger = e0->trigger || e1->trigger;
        const float limit = trigger ? 0.0f : kSolidContactDistance;
        int found = -1;
        for (int k = 0; k < n; ++k) {
            if (m->getContactPoint(k).getDistance() < limit) {
                found = k;
                break;
            }
        }
        if (found < 0) {
            continue;
        }
        const btManifoldPoint& p = m->getContactPoint(found);
        Collider* c0 = ColliderOf(m->getBody0(), p.m_index0);
        Collider* c1 = ColliderOf(m->getBody1(), p.m_index1);
        if (!c0 || !c1 || c0 == c1) {
            continue;
        }
        // Bullet's normal points from body 1 toward body 0.
        AddSeen(c0, c1, trigger, ToVm((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f),
                ToVm(p.m_normalWorldOnB), p.getDistance());
    }
    // Trigger touches found without a manifold; a trigger's report carries no point or normal.
    for (const QuickTouch& q : quickTouches_) {
        AddSeen(q.a, q.handleA, q.b, q.handleB, true, Vector3(0), Vector3(0, 1, 0), 0);
    }
    quickTouches_.clear();
    // The new touches by key, and for one key in manifold order, so that the first contact seen
    // is kept. Sorted through small (key, order) pairs rather than moving whole touches about.
    order_.clear();
    for (size_t k = 0; k < seen_.size(); ++k) {
        order_.push_back({seen_[k].key, static_cast<uint32_t>(k)});
    }
    std::sort(order_.begin(), order_.end());
    order_.erase(std::unique(order_.begin(), order_.end(),
                             [](const auto& x, const auto& y) { return x.first == y.first; }),
                 order_.end());

    // Merged into the remembered ones, which are in key order too: those seen this step carry
    // this step already, the others stay a few steps more.
    merged_.clear();
    events_.clear();
    size_t i = 0, j = 0;
    while (i < order_.size() || j < pairs_.size()) {
        if (j == pairs_.size() || (i < order_.size() && order_[i].first < pairs_[j].key)) {
            Touch fresh = seen_[order_[i].second];
            fresh.lastStep = stepCount_;
            merged_.push_back(fresh);
            events_.push_back(fresh);
            ++i;
        } else {
            if (stepCount_ - pairs_[j].lastStep <= kHysteresisSteps) {
                merged_.push_back(pairs_[j]);
            }
            ++j;
        }
    }
    std::swap(pairs_, merged_);
    NoteTouchKeys();
}

void PhysicsWorld::ForgetTouches(const Collider* c) {
    std::erase_if(pairs_, [c](const Touch& t) { return t.a == c || t.b == c; });
    NoteTouchKeys();
}

namespace {

// Calls `hook` on every behaviour of `go`, enabled or not, while the object stays active.
template <class F>
void DeliverTo(GameObject* go, F&& hook) {
    if (!go || !go->alive() || !go->activeInHierarchy()) {
        return;
    }
    for (size_t i = 0; i < go->components().size(); ++i) {
        if (!go->alive() || !go->activeInHierarchy()) {
            return;
        }
        Component* c = go->components()[i].get();
        if (auto* b = dynamic_cast<Behaviour*>(c); b && b->alive()) {
            hook(*b);
        }
    }
}

}  // namespace

void PhysicsWorld::Dispatch() {
    for (const Touch& t : events_) {
        if (!t.a->alive() || !t.b->alive()) {
            continue;
        }
        Rigidbody* bodyA = t.a->attachedRigidbody();
        Rigidbody* bodyB = t.b->attachedRigidbody();
        // Targets of each side: the collider's object and its body's object.
        GameObject* targetsA[2] = {&t.a->gameObject(), bodyA ? &bodyA->gameObject() : nullptr};
        GameObject* targetsB[2] = {&t.b->gameObject(), bodyB ? &bodyB->gameObject() : nullptr};
        if (targetsA[1] == targetsA[0]) {
            targetsA[1] = nullptr;
        }
        if (targetsB[1] == targetsB[0]) {
            targetsB[1] = nullptr;
        }
        if (t.trigger) {
            Collider* a = t.a;
            Collider* b = t.b;
            for (GameObject* go : targetsA) {
                DeliverTo(go, [b](Behaviour& beh) {
                    if (b->alive()) {
                        beh.OnTriggerEnter(*b);
                    }
                });
            }
            for (GameObject* go : targetsB) {
                DeliverTo(go, [a](Behaviour& beh) {
                    if (a->alive()) {
                        beh.OnTriggerEnter(*a);
                    }
                });
            }
            continue;
        }
        const auto makeCollision = [&t](Collider* self, Collider* other, Rigidbody* selfBody,
                                        Rigidbody* otherBody, const Vector3& normal) {
            Collision c;
            c.collider = other;
            c.rigidbody = otherBody;
            c.gameObject = otherBody ? &otherBody->gameObject() : &other->gameObject();
            c.transform = &c.gameObject->transform();
            const Vector3 vSelf = selfBody ? selfBody->velocity() : Vector3(0);
            const Vector3 vOther = otherBody ? otherBody->velocity() : Vector3(0);
            c.relativeVelocity = vOther - vSelf;
            c.contactCount = 1;
            c.contacts[0] = {t.point, normal, t.separation, self, other};
            return c;
        };
        const Collision forA = makeCollision(t.a, t.b, bodyA, bodyB, t.normalOnA);
        const Collision forB = makeCollision(t.b, t.a, bodyB, bodyA, -t.normalOnA);
        for (GameObject* go : targetsA) {
            DeliverTo(go, [&forA](Behaviour& beh) { beh.OnCollisionEnter(forA); });
        }
        for (GameObject* go : targetsB) {
            DeliverTo(go, [&forB](Behaviour& beh) { beh.OnCollisionEnter(forB); });
        }
    }
    events_.clear();
}

// ---- queries --------------------------------------------------------------------------------

namespace {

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
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = world_.ColliderOf(r.m_collisionObject, child);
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
        if (!e || e->trigger || e == self_ || (selfBody_ && e->owner == selfBody_)) {
            return false;
        }
        return true;  // every group, as for rays
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        const btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                          : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                r.m_hitNormalLocal;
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

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                           bool hitTriggers) {
    // Fields set since the last step (a collider made a trigger just now) count already.
    SyncAll();
    world_->updateAabbs();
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

void PhysicsWorld::MoveCharacter(CharacterController& cc, const Vector3& delta, bool& grounded,
                                 bool& sides, bool& above) {
    grounded = sides = above = false;
    auto* rec = static_cast<ColliderRecord*>(cc.record_);
    Transform& t = cc.transform();
    if (!rec || rec->parked) {
        return;
    }
    SyncAll();
    auto* shape = static_cast<btConvexShape*>(rec->shape.get());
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
        pos += dir * std::max(0.0f, frac * len - skin);
        const Vector3 n = glm::normalize(ToVm(cb.m_hitNormalWorld));
        if (n.y > 0.7f) {
            grounded = true;
        } else if (n.y < -0.7f) {
            above = true;
        } else {
            sides = true;
        }
        Vector3 rest = remaining * (1.0f - frac);
        rest -= n * glm::dot(rest, n);
        remaining = rest;
    }
    t.setPosition(pos);
}

}  // namespace vm
