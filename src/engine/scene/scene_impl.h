#pragma once
// The scene's private state, shared by the files that implement the scene.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/routines.h"
#include "platform/scene.h"

namespace vm {

struct Scene::Impl {
    RoutineScheduler scheduler;
    std::vector<std::unique_ptr<GameObject>> owned;      // live objects
    std::vector<std::unique_ptr<GameObject>> graveyard;  // destroyed this frame
    std::vector<std::unique_ptr<Component>> deadComponents;
    struct TimedDestroy {
        Ref<GameObject> target;
        double dueTime;
    };
    std::vector<TimedDestroy> timedDestroys;
    bool compactUpdateList = false;
    bool compactObjects = false;
    double fixedAccumulator = 0;
    std::vector<std::unique_ptr<EngineSystem>> ownedSystems;
    struct TypeIndex {
        const TypeInfo* type = nullptr;
        uint64_t version = 0;
        std::vector<GameObject*> objects;
    };
    std::vector<TypeIndex> typeIndexes;
    // Instantiate's scratch, kept so that a copy allocates nothing once these have grown.
    RemapTable remap;
    std::vector<std::pair<const Component*, Component*>> copiedComponents;
    // Destroyed copies of templates: those of this frame, then the idle ones per template.
    std::vector<GameObject*> recycling;
    struct IdleCopies {
        Ref<GameObject> source;  // reads none if the template went: its copies are then freed
        std::vector<GameObject*> copies;
        size_t built = 0;     // copies built from scratch
        bool ranOut = false;  // one was built since the last spares were made
    };
    std::unordered_map<const GameObject*, IdleCopies> idle;
};

// Whether `copy`, a destroyed copy of `source`, still has its shape (see recycling.cpp).
bool Refillable(const GameObject& copy, const GameObject& source);

}  // namespace vm
