#pragma once
// A pool of scene objects per template name: hands out an idle instance when there is one,
// makes a new one otherwise, and takes instances back by switching them off. Rows and vehicles
// come from here so that the level does not create and destroy objects at a high rate.

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene.h"

namespace vm {

class PoolManager : public Behaviour {
    VM_COMPONENT(PoolManager, Behaviour)

  public:
    static PoolManager* instance() { return instance_.get(); }

    struct Pool {
        VM_RECORD(Pool)
        // Idle instances, handed out last in, first out.
        std::vector<Ref<GameObject>> inactive;
        Ref<GameObject> prefab;
        // 1: copies only show meshes and can be reused as pieces; 0: they cannot; -1: not known.
        int plain = -1;
    };
    // By template name: an instance is found again by its name.
    std::unordered_map<std::string, Pool> pools;

    // Makes sure at least `num` idle instances of the template are pooled.
    void Preload(GameObject* prefab, int num);
    // Makes the template's pool, empty, ahead of its first copy.
    void AddPool(GameObject* prefab) { Init(prefab); }
    // Gives every pool's idle list room for twice the instances it holds, so that taking them
    // back in play allocates nothing. Called while a level is built, when most are idle.
    void MakeRoom();
    // An active instance of the template at that world pose. A reused instance keeps the parent
    // it had when it was given back; a new one sits under the pool manager.
    GameObject* Spawn(GameObject* prefab, const Vector3& position, const Quaternion& rotation);
    // Gives an instance back (switched off, parent unchanged). An object no pool knows is
    // destroyed; one that is already idle in its pool stays there once.
    void Despawn(GameObject* object);
    // A copy of the template under `parent` at the template's local pose, as a new copy made
    // there would be: an idle one when the pool has one.
    GameObject& SpawnUnder(GameObject& prefab, Transform& parent);
    // Whether copies of the template are only meshes (no behaviour, collider or body anywhere in
    // it): such a copy behaves the same whether new or reused, so it may come from the pool
    // without changing the game.
    bool IsPlain(GameObject& prefab);
    // Gives back a mesh-only instance (see IsPlain), for instance one that belongs to an object
    // about to be destroyed: it is switched off and moved under the pool manager so that it
    // outlives its old parent. Any other instance is destroyed. The caller gives each instance
    // back once.
    void Return(GameObject* object);

    // Idle instances pooled under that name.
    int CountInactive(const std::string& name) const;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void Init(GameObject* prefab);

    static Ref<PoolManager> instance_;
};

}  // namespace vm
