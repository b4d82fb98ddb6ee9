// Destroy: hooks end at once, children first; memory goes at the frame's end or the copy idles.
#include <algorithm>

#include "engine/scene/scene_impl.h"
#include "platform/time.h"

namespace vm {

void Scene::DestroyHierarchy(GameObject* go) {
    EndHierarchy(go);
    ReleaseHierarchy(go);
}

void Scene::EndHierarchy(GameObject* go) {
    go->destroyed_ = true;
    // Children first, so a parent's destroy hook still sees a consistent object. Their hooks
    // may take siblings away: the walk goes back from the end and keeps to the list's length.
    const std::vector<Transform*>& children = go->transform_->children_;
    for (size_t i = children.size(); i > 0;) {
        i = std::min(i, children.size());
        if (i == 0) {
            break;
        }
        --i;
        GameObject& child = children[i]->gameObject();
        if (!child.destroyed_) {
            EndHierarchy(&child);
        }
    }
    for (size_t i = go->components_.size(); i-- > 0;) {
        Component* c = go->components_[i].get();
        if (c->alive()) {
            c->HandleDestroyed();
        }
    }
    for (auto& c : go->components_) {
        c->InvalidateHandles();
    }
    go->InvalidateHandles();
    if (!go->template_ && go->objectIndex_ < objects_.size() && objects_[go->objectIndex_] == go) {
        objects_[go->objectIndex_] = nullptr;
    }
    NoteStructureChange();
    impl_->compactObjects = true;
}

void Scene::ReleaseHierarchy(GameObject* go) {
    SplitOffCopies(*go);
    if (GameObject* source = go->source_.get(); source && Refillable(*go, *source)) {
        go->transform_->DetachFromParent();
        impl_->recycling.push_back(go);
        return;
    }
    go->source_.reset();
    std::vector<Transform*>& children = go->transform_->children_;
    while (!children.empty()) {
        ReleaseHierarchy(&children.back()->gameObject());
    }
    go->transform_->DetachFromParent();
    if (go->ownedIndex_ < impl_->owned.size() && impl_->owned[go->ownedIndex_].get() == go) {
        impl_->graveyard.push_back(std::move(impl_->owned[go->ownedIndex_]));
    }
}

void Scene::SplitOffCopies(GameObject& go) {
    // Copies placed anywhere below this one go their own way; an object a hook put here
    // meanwhile ends with it.
    std::vector<Transform*>& children = go.transform_->children_;
    for (size_t i = children.size(); i-- > 0;) {
        if (i >= children.size()) {
            continue;
        }
        GameObject& child = children[i]->gameObject();
        if (!child.destroyed_) {
            EndHierarchy(&child);
        }
        if (child.source_) {
            ReleaseHierarchy(&child);
        } else {
            SplitOffCopies(child);
        }
    }
}

void Scene::FreeHierarchy(GameObject* go) {
    go->source_.reset();
    ReleaseHierarchy(go);
}

void Scene::Destroy(GameObject* go) {
    if (!go || go->destroyed_ || !go->alive()) {
        return;
    }
    // Disabled hooks first (whole hierarchy), then destroyed hooks.
    go->destroyed_ = true;
    go->PropagateActive(false);
    DestroyHierarchy(go);
}

void Scene::Destroy(GameObject* go, float seconds) {
    if (go && go->alive()) {
        impl_->timedDestroys.push_back(
            {Ref<GameObject>(go), Time::time() + std::max(0.0f, seconds)});
    }
}

void Scene::Destroy(Component* component) {
    if (!component || !component->alive()) {
        return;
    }
    if (dynamic_cast<Transform*>(component)) {
        Destroy(&component->gameObject());
        return;
    }
    GameObject& go = component->gameObject();
    component->HandleDestroyed();
    component->InvalidateHandles();
    auto it = std::find_if(go.components_.begin(), go.components_.end(),
                           [component](const auto& p) { return p.get() == component; });
    if (it != go.components_.end()) {
        impl_->deadComponents.push_back(std::move(*it));
        go.components_.erase(it);
        NoteStructureChange();
    }
}

}  // namespace vm
