// Touches: contacts and trigger overlaps, debounced into enter events and delivered.

#include "engine/physics/physics_world.h"

#include <algorithm>

#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world_parts.h"

namespace vm {

using namespace physics_parts;

namespace {

// A touch must be missing this many steps before it counts as over: manifolds of a resting or
// pushed pair drop their points for a step now and then.
constexpr int64_t kHysteresisSteps = 4;
// Solid pairs count as touching a little before they overlap, as contact offsets do.
constexpr float kSolidContactDistance = 0.01f;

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
    triggerHandles_.fill(0);
    for (const Touch& t : pairs_) {
        if (t.trigger) {
            NoteTriggerHandle(static_cast<uint32_t>(t.key >> 32));
            NoteTriggerHandle(static_cast<uint32_t>(t.key));
        }
    }
}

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

}  // namespace vm
