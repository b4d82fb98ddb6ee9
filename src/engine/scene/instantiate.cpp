// Instantiate: a hierarchy copied with its configured fields, inner references remapped.
#include "engine/scene/scene_impl.h"

namespace vm {

GameObject& Scene::CopyHierarchy(const GameObject& src, Transform* into) {
    GameObject& dst = NewObject(src.name(), false);
    dst.tag_ = src.tag_;
    dst.layer_ = src.layer_;
    dst.activeSelf_ = src.activeSelf_;
    dst.activeInHierarchy_ = false;
    if (into) {
        dst.transform_->parent_ = into;
        into->children_.push_back(dst.transform_);
    }
    const Transform& st = *src.transform_;
    dst.transform_->localPosition_ = st.localPosition_;
    dst.transform_->localRotation_ = st.localRotation_;
    dst.transform_->localScale_ = st.localScale_;
    impl_->remap.Add(&src, &dst);
    impl_->remap.Add(src.transform_, dst.transform_);
    for (const auto& c : src.components_) {
        if (c.get() == src.transform_ || !c->alive()) {
            continue;
        }
        const TypeInfo& type = c->type();
        if (!type.create) {
            continue;
        }
        std::unique_ptr<Component> nc = type.create();
        nc->owner_ = &dst;
        // Run-time state starts afresh in the copy, as a new component's.
        type.ForEachField([&](const FieldInfo& f) {
            if (!f.runtime) {
                f.copy(*nc, *c);
            }
        });
        if (auto* sb = dynamic_cast<const Behaviour*>(c.get())) {
            static_cast<Behaviour*>(nc.get())->enabled_ = sb->enabled_;
        }
        impl_->remap.Add(c.get(), nc.get());
        impl_->copiedComponents.emplace_back(c.get(), nc.get());
        dst.components_.push_back(std::move(nc));
        NoteStructureChange();
    }
    for (Transform* child : st.children_) {
        CopyHierarchy(child->gameObject(), dst.transform_);
    }
    return dst;
}

void Scene::RefillHierarchy(GameObject& dst, const GameObject& src) {
    // The state a new copy would start with, written over what the destroyed one left.
    dst.TakeNewHandle();
    dst.destroyed_ = false;
    dst.name_ = src.name_;
    dst.tag_ = src.tag_;
    dst.layer_ = src.layer_;
    dst.activeSelf_ = src.activeSelf_;
    dst.activeInHierarchy_ = false;
    dst.dontDestroyOnLoad = false;
    dst.source_.reset();
    dst.objectIndex_ = objects_.size();
    objects_.push_back(&dst);
    Transform& dt = *dst.transform_;
    const Transform& st = *src.transform_;
    dt.TakeNewHandle();
    dt.localPosition_ = st.localPosition_;
    dt.localRotation_ = st.localRotation_;
    dt.localScale_ = st.localScale_;
    dt.dirty_ = true;
    impl_->remap.Add(&src, &dst);
    impl_->remap.Add(src.transform_, &dt);
    for (size_t i = 0; i < src.components_.size(); ++i) {
        const Component* sc = src.components_[i].get();
        if (sc == src.transform_) {
            continue;
        }
        Component* dc = dst.components_[i].get();
        dc->TakeNewHandle();
        sc->type().refill(*dc, *sc);
        impl_->remap.Add(sc, dc);
        impl_->copiedComponents.emplace_back(sc, dc);
    }
    NoteStructureChange();
    for (size_t i = 0; i < st.children_.size(); ++i) {
        RefillHierarchy(dt.children_[i]->gameObject(), st.children_[i]->gameObject());
    }
}

GameObject& Scene::Instantiate(const GameObject& original, Transform* parent) {
    RemapTable& map = impl_->remap;
    auto& pairs = impl_->copiedComponents;
    map.clear();
    pairs.clear();

    // Built inactive so no hook runs before every field and reference is in place. A destroyed
    // copy of the same template is refilled rather than a new one built: the level makes and
    // drops row pieces, birds and coins all the time.
    GameObject* root = original.template_ ? TakeIdleCopy(original) : nullptr;
    if (root) {
        RefillHierarchy(*root, original);
    } else {
        root = &CopyHierarchy(original, nullptr);
        if (original.template_) {
            NoteBuiltCopy(original);
            ++builtCopies_;
        }
    }
    if (original.template_) {
        root->source_ = Ref<GameObject>(const_cast<GameObject*>(&original));
    }
    map.Seal();
    for (auto& pair : pairs) {
        Component* dst = pair.second;
        dst->type().ForEachField([&](const FieldInfo& f) {
            if (!f.runtime) {
                f.remap(*dst, map);
            }
        });
    }
    if (parent) {
        root->transform_->parent_ = parent;
        parent->children_.push_back(root->transform_);
    } else {
        roots_.push_back(root);
    }
    root->transform_->dirty_ = false;
    root->transform_->MarkDirty();
    // Activation order: parents before children, components in order.
    root->activeInHierarchy_ = false;
    root->PropagateActive(parent ? parent->gameObject().activeInHierarchy() : true);
    return *root;
}

GameObject& Scene::Instantiate(const GameObject& original, const Vector3& position,
                               const Quaternion& rotation, Transform* parent) {
    // Placed before activation, so created hooks already see the final pose.
    const bool wasActive = original.activeSelf_;
    GameObject& probe = const_cast<GameObject&>(original);
    probe.activeSelf_ = false;
    GameObject& root = Instantiate(original, parent);
    probe.activeSelf_ = wasActive;
    root.transform_->setPosition(position);
    root.transform_->setRotation(rotation);
    root.SetActive(wasActive);
    return root;
}

}  // namespace vm
