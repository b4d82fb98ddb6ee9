// Bullet's pipeline as this world runs it: broad phase, dispatcher, dynamics world, making.

#include "engine/physics/physics_world.h"

#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>
#include <vector>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world_parts.h"
#include "platform/physics.h"

namespace vm {

using namespace physics_parts;

namespace {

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

// Bullet's tree broad phase, with its box updates done here: Bullet's steps on Bullet's trees, in
// Bullet's order, but for how far a leaf is fattened (below).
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
                // Out of its leaf: fattened again, ahead of the way it went, along the axes it
                // went along. Bullet's own update fattens every axis it did not go back along as
                // well, so a car driving straight ahead gets a leaf half again as wide and as
                // tall as its box, and pairs with the cars and zones of the next lane that it
                // never reaches; here a still axis keeps only the margin.
                const btVector3 delta = low - proxy->m_aabbMin;
                btVector3 ahead((proxy->m_aabbMax - proxy->m_aabbMin) / 2 * m_prediction);
                for (int i = 0; i < 3; ++i) {
                    if (delta[i] < 0) {
                        ahead[i] = -ahead[i];
                    } else if (delta[i] == 0) {
                        ahead[i] = 0;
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
                // A leaf kept leads to its proxy, which the pair filter reads when the leaf comes
                // off the stack: it is asked for now.
                for (const btDbvtNode* child : {node->childs[0], node->childs[1]}) {
                    if (wanted(child)) {
                        if (child->isleaf()) {
                            __builtin_prefetch(child->data);
                        }
                        stack[depth++] = child;
                    }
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

}  // namespace vm
