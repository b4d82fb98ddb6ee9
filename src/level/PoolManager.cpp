/*
 * Keeps idle scene objects in one pool per template name and hands them out again instead of
 * making new ones. Spawn takes an idle object or copies the template, and names the copy after it,
 * because Despawn and Return find the pool by that name. Despawn leaves the object under its
 * parent; Return moves it under this manager and accepts only templates that IsPlain has already
 * found to be mesh-only.
 */
#include "level/PoolManager.h"

#include <algorithm>

#include "platform/rendering.h"

namespace vm {

Ref<PoolManager> PoolManager::instance_;

// The plain flag is left out here; IsPlain works it out from the template while it is -1.
VM_REFLECT_RECORD(PoolManager::Pool) {
    b.Field("inactive", &Self::inactive);
    b.Field("prefab", &Self::prefab);
}

VM_REFLECT(PoolManager) {
    b.State("pools", &Self::pools);
}

// The first manager to wake stays. A later one destroys its own object and returns before touching
// instance_.
void PoolManager::Awake() {
    if (instance_ && instance_.get() != this) {
        gameObject().scene().Destroy(&gameObject());
        return;
    }
    instance_ = this;
    gameObject().dontDestroyOnLoad = true;
}

void PoolManager::OnDestroy() {
    // A duplicate being destroyed must not clear the pointer to the manager that stayed.
    if (instance_ == this) {
        instance_.reset();
    }
}

void PoolManager::Init(GameObject* prefab) {
    // The first template seen under a name is kept; another template with the same name shares its
    // pool.
    if (prefab && !pools.contains(prefab->name())) {
        pools[prefab->name()].prefab = prefab;
    }
}

GameObject* PoolManager::Spawn(GameObject* prefab, const Vector3& position,
                               const Quaternion& rotation) {
    if (!prefab) {
        return nullptr;
    }
    Init(prefab);
    Pool& pool = pools[prefab->name()];
    GameObject* go = nullptr;
    // An idle instance may have been destroyed with a parent meanwhile: skip those.
    while (!go && !pool.inactive.empty()) {
        go = pool.inactive.back().get();
        pool.inactive.pop_back();
    }
    if (!go) {
        // The registered template comes first; the one passed in is used only when that reference
        // is empty.
        GameObject* source = pool.prefab ? pool.prefab.get() : prefab;
        go = &gameObject().scene().Instantiate(*source, position, rotation, &transform());
        go->setName(prefab->name());
    }
    go->transform().setPosition(position);
    go->transform().setRotation(rotation);
    go->SetActive(true);
    return go;
}

void PoolManager::Despawn(GameObject* object) {
    if (!object || !object->alive()) {
        return;
    }
    auto it = pools.find(object->name());
    if (it == pools.end()) {
        gameObject().scene().Destroy(object);
        return;
    }
    object->SetActive(false);
    std::vector<Ref<GameObject>>& idle = it->second.inactive;
    // Two colliders of one car can reach the exit in the same step: pool it only once, or two
    // later spawns would hand out the same car.
    if (std::find(idle.begin(), idle.end(), object) == idle.end()) {
        idle.emplace_back(object);
    }
}

GameObject& PoolManager::SpawnUnder(GameObject& prefab, Transform& parent) {
    GameObject& piece = *Spawn(&prefab, Vector3(0, 0, 0), IdentityRotation());
    Transform& t = piece.transform();
    const Transform& source = prefab.transform();
    // The parent is set first, since the local pose written next is relative to it.
    t.SetParent(&parent, false);
    t.setLocalPosition(source.localPosition());
    t.setLocalRotation(source.localRotation());
    t.setLocalScale(source.localScale());
    return piece;
}

namespace {
// Walks the whole tree: one component other than transform, mesh filter or mesh renderer, at
// whatever depth, makes the answer false.
bool OnlyMeshes(const GameObject& object) {
    for (const auto& c : object.components()) {
        const Component* component = c.get();
        if (component != &object.transform() && !dynamic_cast<const MeshFilter*>(component) &&
            !dynamic_cast<const MeshRenderer*>(component)) {
            return false;
        }
    }
    for (const Transform* child : object.transform().children()) {
        if (!OnlyMeshes(child->gameObject())) {
            return false;
        }
    }
    return true;
}
}  // namespace

bool PoolManager::IsPlain(GameObject& prefab) {
    Init(&prefab);
    Pool& pool = pools[prefab.name()];
    // The tree is walked once per name; later calls read the stored answer.
    if (pool.plain < 0) {
        pool.plain = OnlyMeshes(pool.prefab ? *pool.prefab : prefab) ? 1 : 0;
    }
    return pool.plain == 1;
}

void PoolManager::Return(GameObject* object) {
    if (!object || !object->alive()) {
        return;
    }
    // Only mesh-only copies are kept: one with behaviours would not start afresh when reused.
    auto it = pools.find(object->name());
    if (it == pools.end() || it->second.plain != 1) {
        gameObject().scene().Destroy(object);
        return;
    }
    object->SetActive(false);
    object->transform().SetParent(&transform(), false);
    // Nothing looks for a duplicate here, unlike in Despawn, so a second return would list the
    // object twice.
    it->second.inactive.emplace_back(object);
}

void PoolManager::Preload(GameObject* prefab, int num) {
    if (!prefab) {
        return;
    }
    Init(prefab);
    // All are taken before the first goes back, or each Spawn would get the same object again.
    // With 3 idle and num 5, three are reused, two are made, and 5 end up idle.
    std::vector<GameObject*> spawned;
    spawned.reserve(static_cast<size_t>(std::max(num, 0)));
    for (int i = 0; i < num; ++i) {
        spawned.push_back(Spawn(prefab, Vector3(0, 0, 0), IdentityRotation()));
    }
    for (GameObject* go : spawned) {
        Despawn(go);
    }
}

void PoolManager::MakeRoom() {
    for (auto& [name, pool] : pools) {
        // For example, 10 idle objects give room for 28; the 8 gives an empty pool some room too.
        pool.inactive.reserve(2 * pool.inactive.size() + 8);
    }
}

int PoolManager::CountInactive(const std::string& name) const {
    auto it = pools.find(name);
    if (it == pools.end()) {
        return 0;
    }
    // References whose object has been destroyed are still in the list, so they are not counted.
    return static_cast<int>(std::count_if(it->second.inactive.begin(), it->second.inactive.end(),
                                          [](const Ref<GameObject>& r) { return bool(r); }));
}

}  // namespace vm
