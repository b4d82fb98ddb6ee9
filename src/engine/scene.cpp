// The scene: layers, lifetime, creating and finding objects, update lists, systems, the frame.
#include "platform/scene.h"

#include <algorithm>

#include "engine/scene/scene_impl.h"
#include "platform/log.h"
#include "platform/services.h"
#include "platform/time.h"

namespace vm {

namespace {

// Set by the newest scene and cleared by its destructor. Current dereferences it unchecked, so ask
// HasCurrent where there may be no scene.
Scene* gCurrentScene = nullptr;

std::vector<std::string>& LayerNames() {
    // The table has 32 slots, matching the range checks below, and an empty name marks an
    // undefined layer. It is shared between scenes and outlives them, so names set by DefineLayer
    // stay.
    static std::vector<std::string> names = [] {
        std::vector<std::string> n(32);
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
}  // namespace

int Scene::NameToLayer(std::string_view name) {
    const auto& names = LayerNames();
    for (size_t i = 0; i < names.size(); ++i) {
        // Undefined slots are skipped, so looking up an empty name gives -1 and not slot 3, the
        // first one without a name.
        if (!names[i].empty() && names[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string Scene::LayerToName(int layer) {
    return layer >= 0 && layer < 32 ? LayerNames()[static_cast<size_t>(layer)] : std::string();
}

void Scene::DefineLayer(int index, std::string name) {
    if (index >= 0 && index < 32) {
        LayerNames()[static_cast<size_t>(index)] = std::move(name);
    }
}

Scene::Scene() : impl_(std::make_unique<Impl>()) {
    if (gCurrentScene) {
        Log::Error("a second scene replaces the current one");
    }
    gCurrentScene = this;
    Time::Reset();
}

Scene::~Scene() {
    // Everything goes, with its hooks, roots first.
    while (!roots_.empty()) {
        // The list is read again each round, since destroy hooks may add or remove roots.
        Destroy(roots_.back());
    }
    while (!templateRoots_.empty()) {
        DestroyHierarchy(templateRoots_.back());
    }
    // Comes after the objects, whose disabling and destruction still reach the scheduler to stop
    // routines and cancel calls.
    impl_->scheduler.Clear();
    // Owned systems go after the objects, which may still talk to them while they leave.
    for (auto& s : impl_->ownedSystems) {
        // Taken off the list first, so that systems_ holds no pointer to a system freed just
        // below.
        RemoveSystem(s.get());
    }
    impl_->ownedSystems.clear();
    impl_->graveyard.clear();
    impl_->deadComponents.clear();
    impl_->owned.clear();
    // A newer scene may have taken over, and its pointer must stay.
    if (gCurrentScene == this) {
        gCurrentScene = nullptr;
    }
}

Scene& Scene::Current() {
    return *gCurrentScene;
}
bool Scene::HasCurrent() {
    return gCurrentScene != nullptr;
}

GameObject& Scene::NewObject(std::string name, bool isTemplate) {
    auto go = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), isTemplate));
    GameObject& ref = *go;
    // The object remembers its place in each list, so destroying it needs no search;
    // FreeAndCompact renumbers when it closes gaps.
    ref.ownedIndex_ = impl_->owned.size();
    impl_->owned.push_back(std::move(go));
    // Templates are owned like other objects but stay out of objects_, which hides them from the
    // type searches and the object counts.
    if (!isTemplate) {
        ref.objectIndex_ = objects_.size();
        objects_.push_back(&ref);
    }
    NoteStructureChange();
    return ref;
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    // A child of a template is a template too.
    GameObject& go = NewObject(std::move(name), parent && parent->gameObject().isTemplate());
    if (parent) {
        go.transform_->parent_ = parent;
        parent->children_.push_back(go.transform_);
    } else {
        roots_.push_back(&go);
    }
    // Done once the object is linked in, and with the parent's state, so an object made under an
    // inactive parent does not become active.
    go.PropagateActive(parent ? parent->gameObject().activeInHierarchy() : true);
    return go;
}

GameObject& Scene::CreateTemplate(std::string name) {
    // Unlike CreateObject, this makes no PropagateActive call, so creating a template activates
    // nothing.
    GameObject& go = NewObject(std::move(name), true);
    templateRoots_.push_back(&go);
    return go;
}

GameObject* Scene::FindTemplate(std::string_view name) const {
    for (GameObject* t : templateRoots_) {
        if (t->name() == name) {
            return t;
        }
    }
    return nullptr;
}

void Scene::RemoveRoot(GameObject* go) {
    std::erase(roots_, go);
    std::erase(templateRoots_, go);
}

// A leading '/' is optional and dropped, while a leading '#' searches the templates instead of the
// scene's roots. For "#Door/Handle", rootName is "Door" and rest is "Handle", which is then looked
// up from that root.
GameObject* Scene::Find(std::string_view path) const {
    bool isTemplate = false;
    if (!path.empty() && path[0] == '/') {
        path.remove_prefix(1);
    } else if (!path.empty() && path[0] == '#') {
        path.remove_prefix(1);
        isTemplate = true;
    }
    const size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (GameObject* r : isTemplate ? templateRoots_ : roots_) {
        // Several roots may share a name, so one that lacks the rest of the path does not end the
        // search.
        if (r->name() == rootName) {
            if (Transform* t = r->transform().Find(rest)) {
                return &t->gameObject();
            }
        }
    }
    return nullptr;
}

Component* Scene::FindObjectOfType(const TypeInfo& type, bool includeInactive) const {
    for (GameObject* go : objects_) {
        // Objects destroyed during the frame leave null slots until FreeAndCompact runs.
        if (go && (includeInactive || go->activeInHierarchy())) {
            if (Component* c = go->GetComponent(type)) {
                return c;
            }
        }
    }
    return nullptr;
}

std::vector<Component*> Scene::FindObjectsOfType(const TypeInfo& type, bool includeInactive) const {
    std::vector<Component*> out;
    for (GameObject* go : objects_) {
        if (go && (includeInactive || go->activeInHierarchy())) {
            for (const auto& c : go->components()) {
                // An object adds one entry for each matching component; components already
                // destroyed are passed over.
                if (c->alive() && c->type().IsA(type)) {
                    out.push_back(c.get());
                }
            }
        }
    }
    return out;
}

// Keeps one cached list per type and rebuilds it only when structureVersion_ differs from the
// version it was built for. Inactive objects are included, and an object appears once however many
// of its components match. Don't hold on to the reference across calls, because a later call may
// refill the list.
const std::vector<GameObject*>& Scene::ObjectsWith(const TypeInfo& type) const {
    Impl::TypeIndex* index = nullptr;
    for (Impl::TypeIndex& i : impl_->typeIndexes) {
        if (i.type == &type) {
            index = &i;
            break;
        }
    }
    if (!index) {
        index = &impl_->typeIndexes.emplace_back();
        index->type = &type;
        // A version that cannot equal the current one, so the new index is filled just below.
        index->version = structureVersion_ + 1;
    }
    if (index->version != structureVersion_) {
        index->version = structureVersion_;
        index->objects.clear();
        for (GameObject* go : objects_) {
            if (!go) {
                continue;
            }
            for (const auto& c : go->components()) {
                if (c->type().IsA(type)) {
                    index->objects.push_back(go);
                    break;
                }
            }
        }
    }
    return index->objects;
}

size_t Scene::CountActiveObjects() const {
    return static_cast<size_t>(std::count_if(objects_.begin(), objects_.end(), [](GameObject* g) {
        return g && g->activeInHierarchy();
    }));
}

size_t Scene::CountObjects() const {
    return static_cast<size_t>(std::count_if(objects_.begin(), objects_.end(),
                                             [](GameObject* g) { return g != nullptr; }));
}

void Scene::RegisterUpdate(Behaviour* b) {
    b->updateIndex_ = updateList_.size();
    updateList_.push_back(b);
}

void Scene::UnregisterUpdate(Behaviour* b) {
    if (b->updateIndex_ < updateList_.size() && updateList_[b->updateIndex_] == b) {
        // Leaves a gap instead of erasing, so a RunUpdates pass in progress and the indices of the
        // other behaviours stay right.
        updateList_[b->updateIndex_] = nullptr;
        impl_->compactUpdateList = true;
    }
    b->updateIndex_ = SIZE_MAX;
}

void Scene::QueueStart(Behaviour* b) {
    if (!b->startQueued_) {
        b->startQueued_ = true;
        pendingStarts_.push_back(b);
    }
}

void Scene::RunPendingStarts() {
    // Starts may create objects whose starts join this same pass.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        Behaviour* b = pendingStarts_[i];
        // CallDisable puts a null here when a behaviour is disabled before its Start.
        if (!b) {
            continue;
        }
        b->startQueued_ = false;
        if (b->alive() && b->enableCalled_ && !b->started_) {
            // Set before Start runs, so a Start that disables and re-enables its own behaviour
            // does not queue a second one.
            b->started_ = true;
            b->Start();
        }
    }
    pendingStarts_.clear();
}

void Scene::AddSystem(EngineSystem* system) {
    systems_.push_back(system);
}
void Scene::RemoveSystem(EngineSystem* system) {
    std::erase(systems_, system);
}
EngineSystem& Scene::AdoptSystem(std::unique_ptr<EngineSystem> system) {
    EngineSystem& ref = *system;
    impl_->ownedSystems.push_back(std::move(system));
    AddSystem(&ref);
    return ref;
}

void Scene::RunFixedSteps() {
    // Fixed steps on scaled time; none at all while the time scale is 0.
    double& accumulator = impl_->fixedAccumulator;
    // Time left over carries into the next frame. If a step were 0.02 and the frame 0.05, two
    // steps would run, given a cap above two, and 0.01 would stay.
    accumulator += Time::deltaTime();
    int steps = 0;
    // The tolerance lets a sum that rounding left just short count as a full step: with a step of
    // 0.02, 0.0199995 passes. The cap bounds the work a single slow frame can cause.
    while (accumulator >= kFixedDeltaTime - 1e-6 && steps < kMaxFixedStepsPerFrame) {
        // Behaviours enabled by the previous step get their Start before the next step runs.
        RunPendingStarts();
        for (size_t i = 0; i < systems_.size(); ++i) {
            systems_[i]->OnFixedStep(kFixedDeltaTime);
        }
        accumulator -= kFixedDeltaTime;
        ++steps;
    }
    if (steps == kMaxFixedStepsPerFrame) {
        // After a capped frame the backlog is cut to one step at most, so one slow frame does not
        // weigh on the following ones. The time cut off is never simulated.
        accumulator = std::min(accumulator, static_cast<double>(kFixedDeltaTime));
    }
}

void Scene::RunUpdates() {
    // Behaviours enabled during this pass wait for the next frame (and their start).
    const size_t n = updateList_.size();
    // Unregistering only nulls slots, so n stays within the list for the whole pass. A behaviour
    // disabled and re-enabled before its turn gets a new slot past n and is not updated until the
    // next frame.
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = updateList_[i];
        if (b && b->started_ && b->enableCalled_) {
            b->Update();
        }
    }
}

void Scene::RunDueDestroys() {
    for (size_t i = 0; i < impl_->timedDestroys.size(); ++i) {
        // Entries are looked up by index at each use, because Destroy runs hooks that may add
        // timed destroys and move the list's storage.
        if (impl_->timedDestroys[i].dueTime <= Time::time()) {
            Destroy(impl_->timedDestroys[i].target.get());
            impl_->timedDestroys[i].target.reset();
        }
    }
    // Also drops entries whose object was destroyed some other way in the meantime.
    std::erase_if(impl_->timedDestroys, [](const auto& d) { return !d.target; });
}

// Frees what was destroyed during the frame, then closes the gaps in the lists. It shifts
// elements, so it must not run while a loop is walking updateList_ or objects_.
void Scene::FreeAndCompact() {
    impl_->graveyard.clear();
    impl_->deadComponents.clear();
    if (impl_->compactUpdateList) {
        std::erase(updateList_, nullptr);
        for (size_t i = 0; i < updateList_.size(); ++i) {
            // Without the new index, UnregisterUpdate would not recognise the behaviour's slot and
            // would leave its pointer in the list.
            updateList_[i]->updateIndex_ = i;
        }
        impl_->compactUpdateList = false;
    }
    if (impl_->compactObjects) {
        std::erase(objects_, nullptr);
        for (size_t i = 0; i < objects_.size(); ++i) {
            objects_[i]->objectIndex_ = i;
        }
        // ReleaseHierarchy moves destroyed objects out of this list, which leaves null pointers
        // behind.
        std::erase(impl_->owned, nullptr);
        for (size_t i = 0; i < impl_->owned.size(); ++i) {
            impl_->owned[i]->ownedIndex_ = i;
        }
        impl_->compactObjects = false;
    }
}

void Scene::RunFrame(float unscaledDelta) {
    Time::BeginFrame(unscaledDelta);
    for (size_t i = 0; i < systems_.size(); ++i) {
        systems_[i]->OnFrameStart();
    }
    RunFixedSteps();
    // Follows the fixed steps so that behaviours they enabled have had their Start before the
    // first Update.
    RunPendingStarts();
    RunUpdates();

    // Service results (advertisements, sign-in, analytics) reach the game here, on this thread.
    ServiceQueue::Pump(Time::unscaledDeltaTime());
    impl_->scheduler.RunDueInvokes();
    // A routine that began waiting for the next frame earlier in this frame is not due here,
    // because its suspendFrame equals the current frame.
    impl_->scheduler.Run(RoutineStage::Frame);
    // Comes before the late update and rendering, so objects due by now are already destroyed when
    // the systems do that work.
    RunDueDestroys();

    for (size_t i = 0; i < systems_.size(); ++i) {
        systems_[i]->OnLateUpdate();
    }
    for (size_t i = 0; i < systems_.size(); ++i) {
        systems_[i]->OnRender();
    }
    // Routines awaiting the end of the frame resume here, after the systems have rendered.
    impl_->scheduler.Run(RoutineStage::EndOfFrame);
    for (size_t i = 0; i < systems_.size(); ++i) {
        systems_[i]->OnFrameEnd();
    }

    // Deferred frees and list compaction.
    KeepIdleCopies();
    // Freeing comes last, because hooks, routines and systems earlier in the frame may still hold
    // pointers to objects destroyed during it.
    FreeAndCompact();
}

}  // namespace vm
