// Destroyed template copies kept idle and refilled, spares made ahead: reuse allocates nothing.
#include <algorithm>

#include "engine/scene/scene_impl.h"

namespace vm {

namespace {
// At most this many destroyed copies of one template wait to be refilled; more are freed. Rows
// of the level release a few dozen pieces at once.
constexpr size_t kMaxIdleCopies = 96;
}  // namespace

// Whether `copy`, a destroyed copy of `source`, still has its shape: the same objects with the
// same component types in the same places, every one of which can be refilled.
bool Refillable(const GameObject& copy, const GameObject& source) {
    const auto& cc = copy.components();
    const auto& sc = source.components();
    if (cc.size() != sc.size() ||
        copy.transform().childCount() != source.transform().childCount()) {
        return false;
    }
    for (size_t i = 0; i < sc.size(); ++i) {
        const TypeInfo& type = sc[i]->type();
        if (&cc[i]->type() != &type) {
            return false;
        }
        if (sc[i].get() != &source.transform() &&
            (!sc[i]->alive() || !type.create || !type.refill)) {
            return false;
        }
    }
    for (size_t i = 0; i < source.transform().childCount(); ++i) {
        if (!Refillable(copy.transform().GetChild(i)->gameObject(),
                        source.transform().GetChild(i)->gameObject())) {
            return false;
        }
    }
    return true;
}

GameObject* Scene::TakeIdleCopy(const GameObject& source) {
    auto it = impl_->idle.find(&source);
    if (it == impl_->idle.end()) {
        return nullptr;
    }
    Impl::IdleCopies& idle = it->second;
    while (!idle.copies.empty()) {
        GameObject* copy = idle.copies.back();
        idle.copies.pop_back();
        // The template may have changed shape since the copy went idle.
        if (idle.source.get() == &source && Refillable(*copy, source)) {
            return copy;
        }
        FreeHierarchy(copy);
    }
    return nullptr;
}

void Scene::ClaimIdleCopies(const GameObject& source) {
    Impl::IdleCopies& idle = impl_->idle[&source];
    if (idle.source.get() != &source) {
        // A new template where a freed one was: the old one's copies are not its copies.
        for (GameObject* stale : idle.copies) {
            FreeHierarchy(stale);
        }
        idle.copies.clear();
        idle.source = Ref<GameObject>(const_cast<GameObject*>(&source));
        idle.built = 0;
        idle.ranOut = false;
    }
}

void Scene::NoteBuiltCopy(const GameObject& source) {
    ClaimIdleCopies(source);
    Impl::IdleCopies& idle = impl_->idle[&source];
    ++idle.built;
    idle.ranOut = true;
}

void Scene::RetireUnused(GameObject& go) {
    go.destroyed_ = true;
    for (Transform* child : go.transform_->children_) {
        RetireUnused(child->gameObject());
    }
    for (auto& c : go.components_) {
        c->InvalidateHandles();
    }
    go.InvalidateHandles();
    if (go.objectIndex_ < objects_.size() && objects_[go.objectIndex_] == &go) {
        objects_[go.objectIndex_] = nullptr;
    }
    NoteStructureChange();
    impl_->compactObjects = true;
}

const GameObject* Scene::FindLiveCopy(const GameObject& source) const {
    for (const GameObject* go : objects_) {
        if (go && go->source_.get() == &source) {
            return go;
        }
    }
    return nullptr;
}

void Scene::PrepareLike(GameObject& spare, const GameObject& model) {
    const auto& sc = spare.components();
    const auto& mc = model.components();
    if (sc.size() != mc.size() ||
        spare.transform().childCount() != model.transform().childCount()) {
        return;
    }
    for (size_t i = 0; i < sc.size(); ++i) {
        if (&sc[i]->type() == &mc[i]->type()) {
            sc[i]->PrepareLike(*mc[i]);
        }
    }
    for (size_t i = 0; i < model.transform().childCount(); ++i) {
        PrepareLike(spare.transform().GetChild(i)->gameObject(),
                    model.transform().GetChild(i)->gameObject());
    }
}

void Scene::MakeSpares(const GameObject& source, size_t want) {
    Impl::IdleCopies& idle = impl_->idle[&source];
    if (idle.copies.size() >= want) {
        return;
    }
    // A copy that has been in use shows what a copy makes of its own once it runs (a
    // renderer's material copies for a fade): the spares make it now.
    const GameObject* model = idle.copies.empty() ? FindLiveCopy(source) : idle.copies.back();
    idle.copies.reserve(want);
    while (idle.copies.size() < want) {
        impl_->remap.clear();
        impl_->copiedComponents.clear();
        GameObject& spare = CopyHierarchy(source, nullptr);
        if (model) {
            PrepareLike(spare, *model);
        }
        RetireUnused(spare);
        spare.source_ = Ref<GameObject>(const_cast<GameObject*>(&source));
        idle.copies.push_back(&spare);
        ++idle.built;
    }
}

void Scene::KeepSpareCopies() {
    for (EngineSystem* system : systems_) {
        system->OnKeepSpares();
    }
    impl_->scheduler.MakeRoom();
    // Refilled copies join the object list again: room for as many as there are now.
    objects_.reserve(2 * objects_.size());
    for (auto& [key, idle] : impl_->idle) {
        const GameObject* source = idle.source.get();
        if (!idle.ranOut || !source || source != key) {
            continue;
        }
        idle.ranOut = false;
        MakeSpares(*source, std::min(kMaxIdleCopies, std::max<size_t>(2, idle.built)));
    }
}

void Scene::KeepSpareCopiesOf(const GameObject& original, size_t count) {
    if (!original.template_) {
        return;
    }
    ClaimIdleCopies(original);
    MakeSpares(original, std::min(kMaxIdleCopies, count));
}

void Scene::KeepIdleCopies() {
    for (GameObject* copy : impl_->recycling) {
        GameObject* source = copy->source_.get();
        if (!source) {
            FreeHierarchy(copy);
            continue;
        }
        ClaimIdleCopies(*source);
        Impl::IdleCopies& idle = impl_->idle[source];
        if (idle.copies.size() >= kMaxIdleCopies) {
            FreeHierarchy(copy);
            continue;
        }
        idle.copies.push_back(copy);
    }
    impl_->recycling.clear();
}

}  // namespace vm
