// Game objects: activation down the hierarchy with each component's hooks; adding components.
#include "platform/log.h"
#include "platform/scene.h"

namespace vm {

// Keeps each object's cached activeInHierarchy_ in step with its own flag and its ancestors', and
// tells its components when the result changes. The constructor puts a Transform first in
// components_, so the rest of the code can rely on transform_. SetActive changes only the object's
// own flag and leaves the outcome to PropagateActive, which runs this object's hooks before going
// down to the children. A component added to an active object gets its activation hook at once;
// otherwise it waits for the next pass.
GameObject::GameObject(Scene& scene, std::string name, bool isTemplate)
    : scene_(&scene), name_(std::move(name)), template_(isTemplate) {
    auto t = std::make_unique<Transform>();
    t->owner_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active || destroyed_) {
        return;
    }
    activeSelf_ = active;
    Transform* p = transform_->parent();
    // Under an inactive parent only the flag changes: the result stays false and no hook runs
    // until the parent is activated.
    PropagateActive(p ? p->gameObject().activeInHierarchy() : true);
}

void GameObject::PropagateActive(bool parentActive) {
    const bool now = activeSelf_ && parentActive && !template_ && !destroyed_;
    if (now == activeInHierarchy_) {
        return;
    }
    activeInHierarchy_ = now;
    // Hooks may change activation, add components or reparent; indices keep this safe.
    for (size_t i = 0; i < components_.size(); ++i) {
        // A hook that switched this object back has already run a nested pass for the new state,
        // so going on would send outdated hooks to the remaining components.
        if (activeInHierarchy_ != now) {
            break;
        }
        Component* c = components_[i].get();
        if (now) {
            c->HandleActivated();
        } else {
            c->HandleDeactivated();
        }
    }
    for (size_t i = 0; i < transform_->children().size(); ++i) {
        // Passes the member rather than `now`, which a hook may have made out of date.
        transform_->children()[i]->gameObject().PropagateActive(activeInHierarchy_);
    }
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create) {
        Log::Error("AddComponent: " + type.name + " cannot be created");
        return nullptr;
    }
    // An object has one Transform, so asking for another gives the existing one.
    if (&type == &Transform::StaticType()) {
        return transform_;
    }
    std::unique_ptr<Component> c = type.create();
    c->owner_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    scene_->NoteStructureChange();
    if (activeInHierarchy_) {
        raw->HandleActivated();
    }
    return raw;
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (const auto& c : components_) {
        // Matches derived types too; with several matches the earliest added wins.
        if (c->alive() && c->type().IsA(type)) {
            return c.get();
        }
    }
    return nullptr;
}

void GameObject::DestroyComponent(Component* component) {
    scene_->Destroy(component);
}

}  // namespace vm
