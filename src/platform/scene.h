#pragma once
// The scene model: objects with transforms, components and behaviours, generation-checked
// handles, templates and instantiation, finding, events and the frame loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/coroutine.h"
#include "platform/math.h"
#include "platform/reflect.h"

namespace vm {

class GameObject;
class Transform;
class Scene;
class Behaviour;
class Routine;
struct Collision;
class Collider;
class PhysicsWorld;

// ---- objects and handles --------------------------------------------------------------------

// Anything a handle can point at: game objects and components.
class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;

    uint32_t handleIndex() const { return index_; }
    uint32_t handleGeneration() const { return generation_; }
    // False from the moment the object is destroyed, although its memory lives to the frame's end.
    bool alive() const;

    static Object* Resolve(uint32_t index, uint32_t generation);

  protected:
    // Assigning one object to another copies what derived classes hold, never the identity: a
    // handle keeps naming the object it was made for.
    Object& operator=(const Object&) { return *this; }
    // Every handle to this object reads as none from now on.
    void InvalidateHandles();
    // A destroyed object taken back into the scene: a fresh identity, so that no handle made
    // before its destruction finds it again.
    void TakeNewHandle();

  private:
    uint32_t index_;
    uint32_t generation_;
};

// A generation-checked handle: reads as none once its target is destroyed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {  // NOLINT: implicit like a pointer
        if (target && target->alive()) {
            index_ = target->handleIndex();
            generation_ = target->handleGeneration();
        }
    }
    template <class U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        Object* o = Object::Resolve(index_, generation_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { index_ = kNone; }

  private:
    static constexpr uint32_t kNone = UINT32_MAX;
    uint32_t index_ = kNone;
    uint32_t generation_ = 0;
};

// ---- components -----------------------------------------------------------------------------

// `c` as a T, or null: a walk up the component's own type chain. Lookups by type run many times a
// frame over every component of an object (or of the scene), and a failing dynamic_cast compares
// type names character by character; the chain compares pointers. T must declare its own type
// with VM_COMPONENT, so that its StaticType is its own and not a base's.
template <class T>
T* ComponentAs(Component* c);

class Component : public Object {
  public:
    static const TypeInfo& StaticType();
    virtual const TypeInfo& type() const { return StaticType(); }

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    template <class T>
    T* GetComponent() const;

  protected:
    friend class GameObject;
    friend class Scene;
    // Copies the derived class's state; the component stays on its own object.
    Component& operator=(const Component& other) {
        Object::operator=(other);
        return *this;
    }
    // Engine-level notifications used by behaviours; plain components ignore them.
    virtual void HandleActivated() {}
    virtual void HandleDeactivated() {}
    virtual void HandleDestroyed() {}
    // A spare copy made ahead of need takes from `model`, a copy of the same template component
    // that has been in use, what it would otherwise make on its first use (see
    // Scene::KeepSpareCopies).
    virtual void PrepareLike(const Component& /*model*/) {}

  private:
    GameObject* owner_ = nullptr;
};

enum class Space { Self, World };

class Transform final : public Component {
    VM_COMPONENT(Transform, Component)
  public:
    Vector3 position() const;
    void setPosition(const Vector3& p);
    Quaternion rotation() const;
    void setRotation(const Quaternion& q);
    Vector3 eulerAngles() const { return QuaternionToEuler(rotation()); }
    void setEulerAngles(const Vector3& e) { setRotation(EulerToQuaternion(e)); }

    const Vector3& localPosition() const { return localPosition_; }
    void setLocalPosition(const Vector3& p);
    const Quaternion& localRotation() const { return localRotation_; }
    void setLocalRotation(const Quaternion& q);
    Vector3 localEulerAngles() const { return QuaternionToEuler(localRotation_); }
    void setLocalEulerAngles(const Vector3& e) { setLocalRotation(EulerToQuaternion(e)); }
    const Vector3& localScale() const { return localScale_; }
    void setLocalScale(const Vector3& s);
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
    Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
    Vector3 up() const { return rotation() * Vector3(0, 1, 0); }

    void Translate(const Vector3& delta, Space space = Space::Self);
    void Rotate(const Vector3& eulerDegrees, Space space = Space::Self);
    void Rotate(const Vector3& axis, float degrees, Space space = Space::Self);
    // Turns forward toward a world point; a zero direction leaves the rotation unchanged.
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3(0, 1, 0));

    const Matrix4& localToWorldMatrix() const;
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const;

    Transform* parent() const { return parent_; }
    // Keeps the world pose unless told otherwise.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    Transform* GetChild(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    const std::vector<Transform*>& children() const { return children_; }
    size_t GetSiblingIndex() const;
    // A direct child by name, or a path "a/b/c" below this transform.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;
    // Room for that many children, so that parenting up to them allocates nothing.
    void ReserveChildren(size_t count) { children_.reserve(count); }

  protected:
    // Room for as many children as the model has had (cars under a road, pieces on a tile).
    void PrepareLike(const Component& model) override {
        children_.reserve(static_cast<const Transform&>(model).children_.capacity());
    }

  private:
    friend class GameObject;
    friend class Scene;
    void MarkDirty() const;
    void DetachFromParent();

    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable Matrix4 world_{1.0f};
    mutable bool dirty_ = true;
};

// Components with a life: the engine calls these hooks.
class Behaviour : public Component {
    VM_COMPONENT(Behaviour, Component)
  public:
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const { return enableCalled_; }

    // Delayed calls on scaled game time; several may be pending; cancelled when destroyed.
    template <class C>
    void Invoke(void (C::*method)(), float seconds) {
        ScheduleInvoke([method](Behaviour& self) { (static_cast<C&>(self).*method)(); }, seconds);
    }
    void CancelInvoke();
    bool IsInvoking() const;

    // Starts a routine at once (it runs to its first wait); it is stopped when this behaviour is
    // disabled or destroyed.
    void StartRoutine(Routine routine);
    void StopAllRoutines();

  protected:
    // Takes the other's enabled flag; the life (awake, enabled, started) begins again, as a new
    // behaviour's.
    Behaviour& operator=(const Behaviour& other);

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}

    void HandleActivated() override;
    void HandleDeactivated() override;
    void HandleDestroyed() override;

  private:
    friend class Scene;
    friend class GameObject;
    friend class PhysicsWorld;  // delivers the contact hooks after each fixed step
    void ScheduleInvoke(std::function<void(Behaviour&)> call, float seconds);
    void CallEnable();
    void CallDisable();

    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    size_t updateIndex_ = SIZE_MAX;
};

// ---- game objects ---------------------------------------------------------------------------

class GameObject final : public Object {
  public:
    ~GameObject() override;

    const std::string& name() const { return name_; }
    // Into the room the name has: a pooled copy renamed as it comes back allocates nothing.
    void setName(std::string_view name) { name_.assign(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() const { return *transform_; }
    // True for template hierarchies: never active, never found by scene searches.
    bool isTemplate() const { return template_; }
    Scene& scene() const { return *scene_; }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* AddComponent(const TypeInfo& type);
    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponent(T::StaticType()));
    }
    Component* GetComponent(const TypeInfo& type) const;
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (T* t = ComponentAs<T>(c.get()); t && c->alive()) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Removes one component now (its hooks run, its handles read none).
    void DestroyComponent(Component* component);

    bool dontDestroyOnLoad = false;

  private:
    friend class Scene;
    friend class Transform;
    explicit GameObject(Scene& scene, std::string name, bool isTemplate);
    void PropagateActive(bool parentActive);
    template <class F>
    void ForEachInHierarchy(bool includeInactive, F&& visit) const;

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool template_ = false;
    bool destroyed_ = false;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    size_t ownedIndex_ = SIZE_MAX;
    size_t objectIndex_ = SIZE_MAX;
    // The template this object is the root of a copy of, if any: once destroyed, the copy
    // waits to be refilled as that template's next copy.
    Ref<GameObject> source_;
};

template <class T>
T* ComponentAs(Component* c) {
    static_assert(std::is_same_v<typename T::Self, std::remove_cv_t<T>>,
                  "a component type looked up by type needs its own VM_COMPONENT");
    if (!c) {
        return nullptr;
    }
    const TypeInfo* wanted = &T::StaticType();
    for (const TypeInfo* t = &c->type(); t; t = t->base) {
        if (t == wanted) {
            return static_cast<T*>(c);
        }
    }
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

template <class F>
void GameObject::ForEachInHierarchy(bool includeInactive, F&& visit) const {
    if (!includeInactive && !activeInHierarchy_ && !template_) {
        return;
    }
    if (!includeInactive && template_ && !activeSelf_) {
        return;
    }
    if (!visit(*this)) {
        return;
    }
    for (Transform* child : transform_->children()) {
        child->gameObject().ForEachInHierarchy(includeInactive, visit);
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    // A later sibling branch must not overwrite what an earlier one found.
    ForEachInHierarchy(includeInactive, [&](const GameObject& go) {
        if (!found) {
            found = go.GetComponent<T>();
        }
        return found == nullptr;
    });
    return found;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    ForEachInHierarchy(includeInactive, [&](const GameObject& go) {
        for (const auto& c : go.components()) {
            if (T* t = ComponentAs<T>(c.get()); t && c->alive()) {
                out.push_back(t);
            }
        }
        return true;
    });
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (Transform* t = transform_; t; t = t->parent()) {
        if (T* c = t->gameObject().GetComponent<T>()) {
            return c;
        }
    }
    return nullptr;
}

// ---- events ---------------------------------------------------------------------------------

// A multicast event: handlers run synchronously in subscription order. Handlers may subscribe
// and unsubscribe while it is being raised: removed ones are skipped, added ones wait for the
// next raise.
template <class... Args>
class Event {
  public:
    void Subscribe(const void* owner, std::function<void(Args...)> handler) {
        // Labels subscribe each time they are switched on: a removed entry nobody holds any
        // more is taken again rather than a new one made.
        if (!spare_.empty()) {
            std::shared_ptr<Entry> e = std::move(spare_.back());
            spare_.pop_back();
            e->owner = owner;
            e->handler = std::move(handler);
            e->removed = false;
            entries_.push_back(std::move(e));
            return;
        }
        entries_.push_back(std::make_shared<Entry>(Entry{owner, std::move(handler), false}));
    }
    void Unsubscribe(const void* owner) {
        for (auto& e : entries_) {
            if (e->owner == owner) {
                e->removed = true;
            }
        }
        if (raising_ == 0) {
            Compact();
        }
    }
    void Invoke(Args... args) {
        ++raising_;
        const size_t n = entries_.size();
        for (size_t i = 0; i < n; ++i) {
            std::shared_ptr<Entry> e = entries_[i];
            if (!e->removed) {
                e->handler(args...);
            }
        }
        if (--raising_ == 0) {
            Compact();
        }
    }
    size_t subscriberCount() const {
        size_t n = 0;
        for (const auto& e : entries_) {
            n += e->removed ? 0 : 1;
        }
        return n;
    }
    void Clear() {
        for (auto& e : entries_) {
            e->removed = true;
        }
        if (raising_ == 0) {
            entries_.clear();
        }
    }

  private:
    struct Entry {
        const void* owner;
        std::function<void(Args...)> handler;
        bool removed;
    };
    void Compact() {
        std::erase_if(entries_, [this](std::shared_ptr<Entry>& e) {
            if (!e->removed) {
                return false;
            }
            if (e.use_count() == 1 && spare_.size() < kMaxSpare) {
                e->handler = nullptr;
                spare_.push_back(std::move(e));
            }
            return true;
        });
    }
    static constexpr size_t kMaxSpare = 16;
    std::vector<std::shared_ptr<Entry>> entries_;
    std::vector<std::shared_ptr<Entry>> spare_;
    int raising_ = 0;
};

// ---- the scene ------------------------------------------------------------------------------

// Backends hook into the frame here (input, physics, animation, rendering).
class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    virtual void OnFrameStart() {}
    virtual void OnFixedStep(float) {}
    virtual void OnLateUpdate() {}
    virtual void OnRender() {}
    virtual void OnFrameEnd() {}
    // Asked by Scene::KeepSpareCopies: a moment to make room ahead of need.
    virtual void OnKeepSpares() {}
};

class Scene {
  public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The one scene the game runs; set while a Scene exists.
    static Scene& Current();
    static bool HasCurrent();

    // A new, empty, active object at the root.
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    // A new template root (never active, not found by scene searches).
    GameObject& CreateTemplate(std::string name);
    GameObject* FindTemplate(std::string_view name) const;
    const std::vector<GameObject*>& templates() const { return templateRoots_; }

    // Copies a hierarchy with its configured field values; references inside it point into the
    // copy, references outside it are kept.
    GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject& Instantiate(const GameObject& original, const Vector3& position,
                            const Quaternion& rotation, Transform* parent = nullptr);

    void Destroy(GameObject* object);
    void Destroy(Component* component);

    // For every template whose copies ran out since the last call (a new copy had to be built),
    // builds spare copies ahead of need, kept like destroyed ones, so that the next copies are
    // refilled instead of built and allocate nothing: half as many as were built so far, at
    // least two (a run may need many more than the last one did). For moments where a hitch
    // does not matter, such as a level being built.
    void KeepSpareCopies();
    // At least `count` spare copies of one template, whether or not it was ever copied: for
    // what a run places only now and then (a milestone row at a distance).
    void KeepSpareCopiesOf(const GameObject& original, size_t count);
    // Copies of templates built from scratch so far (not refilled): once the level's pools hold
    // what a run needs, a run builds none.
    size_t builtCopies() const { return builtCopies_; }
    // After `seconds` of game time.
    void Destroy(GameObject* object, float seconds);

    // "/a/b/c" from the root, "#Template/a" inside a template.
    GameObject* Find(std::string_view path) const;
    const std::vector<GameObject*>& roots() const { return roots_; }

    // Active objects only, in creation order.
    template <class T>
    T* FindObjectOfType() const {
        for (GameObject* go : objects_) {
            if (go && go->activeInHierarchy()) {
                if (T* c = go->GetComponent<T>()) {
                    return c;
                }
            }
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        FindObjectsOfType(out, includeInactive);
        return out;
    }
    // The same into `out` (emptied first): once `out` has grown, a lookup made every frame
    // allocates nothing.
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
        out.clear();
        for (GameObject* go : ObjectsWith(T::StaticType())) {
            if (go->alive() && (includeInactive || go->activeInHierarchy())) {
                for (const auto& c : go->components()) {
                    if (T* t = ComponentAs<T>(c.get()); t && c->alive()) {
                        out.push_back(t);
                    }
                }
            }
        }
    }
    Component* FindObjectOfType(const TypeInfo& type, bool includeInactive = false) const;
    std::vector<Component*> FindObjectsOfType(const TypeInfo& type,
                                              bool includeInactive = false) const;
    size_t CountActiveObjects() const;
    size_t CountObjects() const;

    // The frame: input, fixed steps, every-frame hooks, due delayed calls and routines, late
    // systems, rendering, end-of-frame routines, deferred frees.
    void RunFrame(float unscaledDeltaSeconds);

    void AddSystem(EngineSystem* system);
    void RemoveSystem(EngineSystem* system);
    // Adds a system the scene owns (per-scene backend state such as the physics world); it is
    // destroyed with the scene, after every object.
    EngineSystem& AdoptSystem(std::unique_ptr<EngineSystem> system);

    // Layers are named; content refers to them by name.
    static int NameToLayer(std::string_view name);
    static std::string LayerToName(int layer);
    static void DefineLayer(int index, std::string name);

    static constexpr float kFixedDeltaTime = 0.02f;
    static constexpr int kMaxFixedStepsPerFrame = 4;

  private:
    friend class GameObject;
    friend class Behaviour;
    friend class Transform;
    friend class RoutineScheduler;
    struct Impl;

    GameObject& NewObject(std::string name, bool isTemplate);
    // The objects (not templates) holding a component of `type`, in creation order; kept per
    // type and rebuilt after objects or components come or go, so that a lookup by type visits
    // a few objects instead of the whole scene.
    const std::vector<GameObject*>& ObjectsWith(const TypeInfo& type) const;
    void NoteStructureChange() { ++structureVersion_; }
    void RegisterUpdate(Behaviour* b);
    void UnregisterUpdate(Behaviour* b);
    void QueueStart(Behaviour* b);
    void RunPendingStarts();
    // The parts of a frame, in RunFrame's order.
    void RunFixedSteps();
    void RunUpdates();
    void RunDueDestroys();
    void FreeAndCompact();
    void DestroyHierarchy(GameObject* go);
    // The destroy hooks of a hierarchy, children first; the hierarchy stays linked.
    void EndHierarchy(GameObject* go);
    // Hands an ended hierarchy to the frame's end: to be freed, or kept for its template.
    void ReleaseHierarchy(GameObject* go);
    void SplitOffCopies(GameObject& go);
    void FreeHierarchy(GameObject* go);
    GameObject& CopyHierarchy(const GameObject& src, Transform* into);
    void RefillHierarchy(GameObject& dst, const GameObject& src);
    GameObject* TakeIdleCopy(const GameObject& source);
    void KeepIdleCopies();
    // The idle copies kept for `source` belong to it (a freed template's are freed).
    void ClaimIdleCopies(const GameObject& source);
    void NoteBuiltCopy(const GameObject& source);
    // An unused copy made idle without its hooks, as a destroyed one would be.
    void RetireUnused(GameObject& go);
    const GameObject* FindLiveCopy(const GameObject& source) const;
    // Builds spares of `source` until `want` are idle.
    void MakeSpares(const GameObject& source, size_t want);
    // What `model`, a copy of the same template in use, made of its own, a spare makes too.
    static void PrepareLike(GameObject& spare, const GameObject& model);
    void RemoveRoot(GameObject* go);

    size_t builtCopies_ = 0;
    std::vector<GameObject*> objects_;  // every live non-template object, creation order (holes)
    std::vector<GameObject*> roots_;
    std::vector<GameObject*> templateRoots_;
    std::vector<Behaviour*> updateList_;
    std::vector<Behaviour*> pendingStarts_;
    std::vector<EngineSystem*> systems_;
    std::unique_ptr<Impl> impl_;
    uint64_t structureVersion_ = 0;
};

// ---- references as content fields -----------------------------------------------------------

template <class T>
struct FieldTraits<Ref<T>> {
    static Json Save(const Ref<T>& r) {
        return r ? Json(LoadContext::PathOf(r.get())) : Json(nullptr);
    }
    static bool Load(Ref<T>& out, const Json& j, LoadContext& ctx, std::string& err) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        if (!j.is_string()) {
            return detail::TypeError(err, "a reference path or null", j);
        }
        const std::string path = j.get<std::string>();
        Ref<T>* target = &out;
        ctx.Defer([target, path, &ctx](std::string& e) {
            const TypeInfo* wanted = nullptr;
            if constexpr (!std::is_same_v<T, GameObject>) {
                wanted = &T::StaticType();
            }
            Object* o = ctx.ResolveReference(path, wanted, e);
            if (!o) {
                return false;
            }
            *target = Ref<T>(static_cast<T*>(o));
            return true;
        });
        return true;
    }
    static void Remap(Ref<T>& r, const RemapTable& table) {
        if (T* t = r.get()) {
            if (auto it = table.find(t); it != table.end()) {
                r = Ref<T>(static_cast<T*>(it->second));
            }
        }
    }
};

template <class T>
struct ReferenceTraits<Ref<T>> {
    static ReferenceStep Follow(const Ref<T>& r, const MemberPath&, size_t at) {
        return {true, r.get(), at};
    }
};

}  // namespace vm
