/*
 * Keeps a scene's objects and drives them frame by frame. Handles with generations let references
 * notice that an object is gone, type records serve lookup and copying, and transforms cache world
 * matrices behind a dirty flag. Activation spreads down the tree and fires hooks, which enter or
 * leave the update list, the start queue and the routine scheduler. Destroying ends an object at
 * once but keeps its memory until the last steps of RunFrame, where copies of templates may be put
 * aside for Instantiate to refill. The update and object lists get null holes during a frame,
 * closed at its end.
 */
#include "platform/scene.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/routines.h"
#include "platform/log.h"
#include "platform/services.h"
#include "platform/time.h"

namespace vm {

// ---- handle table ---------------------------------------------------------------------------

namespace {

// One place in the handle table. The object is null while the place is free, and the generation
// goes up each time a handle is withdrawn.
struct HandleSlot {
    Object* object;
    uint32_t generation;
};

struct HandleTable {
    std::vector<HandleSlot> slots;
    std::vector<uint32_t> freeList;
};

// Built on first use, so an Object made during static initialization already finds a table.
HandleTable& Handles() {
    static HandleTable table;
    return table;
}

Scene* gCurrentScene = nullptr;

}  // namespace

// The index UINT32_MAX lies outside the table, so the InvalidateHandles call inside TakeNewHandle
// finds nothing to withdraw for a new object.
Object::Object() : index_(UINT32_MAX), generation_(0) {
    TakeNewHandle();
}

Object::~Object() {
    InvalidateHandles();
}

// Both the address and the generation must match; an object whose handle was withdrawn is not
// alive, even though its memory still exists.
bool Object::alive() const {
    const HandleTable& t = Handles();
    return index_ < t.slots.size() && t.slots[index_].object == this &&
           t.slots[index_].generation == generation_;
}

// Turns a stored index and generation back into a pointer, or null once they are out of date. If
// slot 5 is reused, its generation goes from 1 to 2, so an old reference (5, 1) reads null instead
// of finding the new object.
Object* Object::Resolve(uint32_t index, uint32_t generation) {
    const HandleTable& t = Handles();
    if (index >= t.slots.size()) {
        return nullptr;
    }
    const HandleSlot& s = t.slots[index];
    return s.generation == generation ? s.object : nullptr;
}

// Gives the object a fresh identity. Refilled copies use this as well: references to the copy's
// earlier life stay null although the address is the same.
void Object::TakeNewHandle() {
    InvalidateHandles();
    HandleTable& t = Handles();
    if (!t.freeList.empty()) {
        index_ = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index_ = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({nullptr, 1});
    }
    t.slots[index_].object = this;
    generation_ = t.slots[index_].generation;
}

// Does nothing when the handle is already withdrawn, so it may be called again by the destructor
// without putting the index on the free list twice.
void Object::InvalidateHandles() {
    HandleTable& t = Handles();
    if (index_ < t.slots.size() && t.slots[index_].object == this &&
        t.slots[index_].generation == generation_) {
        t.slots[index_].object = nullptr;
        ++t.slots[index_].generation;
        t.freeList.push_back(index_);
    }
}

// ---- time -----------------------------------------------------------------------------------

namespace {
// Times add up in double, so small frame deltas are not lost in a long session; the getters round
// to float.
struct TimeState {
    float delta = 0, unscaledDelta = 0, scale = 1;
    double time = 0, unscaledTime = 0;
    int64_t frame = 0;
    int targetFrameRate = 60;
};
TimeState gTime;
}  // namespace

float Time::deltaTime() {
    return gTime.delta;
}
float Time::unscaledDeltaTime() {
    return gTime.unscaledDelta;
}
float Time::time() {
    return static_cast<float>(gTime.time);
}
float Time::unscaledTime() {
    return static_cast<float>(gTime.unscaledTime);
}
float Time::timeScale() {
    return gTime.scale;
}
void Time::setTimeScale(float scale) {
    // Negative scales become 0, so scaled time can stand still but not run backwards.
    gTime.scale = std::max(0.0f, scale);
}
float Time::fixedDeltaTime() {
    return Scene::kFixedDeltaTime;
}
int64_t Time::frameCount() {
    return gTime.frame;
}
int Time::targetFrameRate() {
    return gTime.targetFrameRate;
}
void Time::setTargetFrameRate(int fps) {
    gTime.targetFrameRate = fps;
}

// Must come before the frame's other work, which reads these values. With a scale of 0.5, an
// unscaled delta of 0.02 moves scaled time by 0.01 and unscaled time by the full 0.02.
void Time::BeginFrame(float unscaledDelta) {
    ++gTime.frame;
    gTime.unscaledDelta = unscaledDelta;
    gTime.delta = unscaledDelta * gTime.scale;
    gTime.unscaledTime += unscaledDelta;
    gTime.time += gTime.delta;
}

void Time::Reset() {
    gTime = TimeState{};
}

// ---- reflection support ---------------------------------------------------------------------

namespace {
// The transparent comparison std::less<> lets Find search with a string_view without building a
// string.
std::map<std::string, const TypeInfo*, std::less<>>& Registry() {
    static std::map<std::string, const TypeInfo*, std::less<>> registry;
    return registry;
}
}  // namespace

// Stores the address, so the record must outlive the registry's use. A second type of the same
// name replaces the first.
void TypeRegistry::Register(const TypeInfo& type) {
    Registry()[type.name] = &type;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second;
}

// The map is sorted by name, so the result does not depend on the order of registration.
std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (const auto& [name, type] : Registry()) {
        out.push_back(type);
    }
    return out;
}

// Looks at the type itself before its bases, so a derived field hides a base field of the same
// name. The two searches below follow the same order.
const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        for (const FieldInfo& f : t->fields) {
            if (f.name == n) {
                return &f;
            }
        }
    }
    return nullptr;
}

const PropertyInfo* TypeInfo::FindProperty(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        for (const PropertyInfo& p : t->properties) {
            if (p.name == n) {
                return &p;
            }
        }
    }
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        for (const OperationInfo& o : t->operations) {
            if (o.name == n) {
                return &o;
            }
        }
    }
    return nullptr;
}

// Compares addresses, not names, so a type must have a single TypeInfo. A type counts as being
// itself.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        if (t == &other) {
            return true;
        }
    }
    return false;
}

// Visits base fields before derived ones, the opposite of the order in which FindField searches. A
// hidden base field is visited too.
void TypeInfo::ForEachField(const std::function<void(const FieldInfo&)>& visit) const {
    if (base) {
        base->ForEachField(visit);
    }
    for (const FieldInfo& f : fields) {
        visit(f);
    }
}

namespace detail {

// Returns false so that a loader can report and fail in one statement. Long values are cut to 37
// characters plus three dots, 40 in all.
bool TypeError(std::string& err, const char* expected, const Json& got) {
    std::string shown = got.dump();
    if (shown.size() > 40) {
        shown = shown.substr(0, 37) + "...";
    }
    err = std::string("expected ") + expected + ", got " + shown;
    return false;
}

// Splits at commas and drops spaces, tabs and newlines. "Red, Green," gives two names, since a
// trailing comma adds none, but "A,,B" keeps an empty name in the middle, so later names keep
// their positions.
std::vector<std::string> SplitEnumNames(const char* list) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = list; *p; ++p) {
        if (*p == ',') {
            out.push_back(cur);
            cur.clear();
        } else if (*p != ' ' && *p != '\n' && *p != '\t') {
            cur += *p;
        }
    }
    if (!cur.empty()) {
        out.push_back(cur);
    }
    return out;
}

}  // namespace detail

// Accepts hex text or an array, and writes to out after the whole value has proved valid.
// "#ff8000" gives 1, 128/255 (about 0.502), 0 and alpha 1; two more digits would set the alpha.
bool FieldTraits<Color>::Load(Color& out, const Json& j, LoadContext&, std::string& err) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        // The check of the digits comes before std::stoi, which would throw on other characters.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
            s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
            auto channel = [&](size_t at) {
                return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f;
            };
            out = {channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f};
            return true;
        }
        return detail::TypeError(err, "a colour \"#rrggbb\" or [r, g, b, a]", j);
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) {
        return detail::TypeError(err, "a colour \"#rrggbb\" or [r, g, b, a]", j);
    }
    // Alpha starts at 1 for arrays of three numbers. Array values are taken as they are, without
    // dividing by 255 or clamping.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            return detail::TypeError(err, "numbers in a colour", j);
        }
        c[i] = j[i].get<float>();
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

// Builds the path of an object for use in text: "/Root/Child" in the scene, "#Root/Child" in a
// template, with ":Type" added for a component other than the Transform. Null gives an empty
// string.
std::string LoadContext::PathOf(const Object* object) {
    const GameObject* go = dynamic_cast<const GameObject*>(object);
    const Component* comp = dynamic_cast<const Component*>(object);
    if (comp) {
        go = &comp->gameObject();
    }
    if (!go) {
        return "";
    }
    std::vector<const std::string*> names;
    const Transform* t = &go->transform();
    // Climbs to the root, collecting names from the leaf upwards; they are added in reverse below.
    // Afterwards t is the root, whose name goes in front.
    for (; t->parent(); t = t->parent()) {
        names.push_back(&t->gameObject().name());
    }
    std::string path =
        go->isTemplate() ? "#" + t->gameObject().name() : "/" + t->gameObject().name();
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        path += "/" + **it;
    }
    if (comp && !dynamic_cast<const Transform*>(comp)) {
        path += ":" + comp->type().name;
    }
    return path;
}

// ---- components -----------------------------------------------------------------------------

const TypeInfo& Component::StaticType() {
    static const TypeInfo info = [] {
        TypeInfo t;
        t.name = "Component";
        t.isInstance = [](const Component&) { return true; };
        return t;
    }();
    return info;
}

Transform& Component::transform() const {
    return owner_->transform();
}
const std::string& Component::name() const {
    return owner_->name();
}
const std::string& Component::tag() const {
    return owner_->tag();
}
bool Component::CompareTag(std::string_view t) const {
    return owner_->CompareTag(t);
}

// ---- transform ------------------------------------------------------------------------------

VM_REFLECT(Transform) {}

void Transform::MarkDirty() const {
    // A dirty transform's descendants are dirty already: a child's matrix is only ever computed
    // after its parent's.
    if (dirty_) {
        return;
    }
    dirty_ = true;
    for (Transform* c : children_) {
        c->MarkDirty();
    }
}

// Computes the matrix when it is asked for, as translation times rotation times scale. Asking the
// parent first brings the ancestors up to date too, which keeps the rule MarkDirty relies on. A
// child at local x 1 under a parent at x 10 with scale 2 ends up at x 12.
const Matrix4& Transform::localToWorldMatrix() const {
    if (dirty_) {
        Matrix4 local = glm::translate(Matrix4(1.0f), localPosition_) *
                        glm::mat4_cast(localRotation_) * glm::scale(Matrix4(1.0f), localScale_);
        world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        dirty_ = false;
    }
    return world_;
}

namespace {
bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// Small enough that the rotation matrix made from it is finite.
bool Bounded(const Quaternion& q) {
    return std::fabs(q.x) <= 2.0f && std::fabs(q.y) <= 2.0f && std::fabs(q.z) <= 2.0f &&
           std::fabs(q.w) <= 2.0f;
}
}  // namespace

Vector3 Transform::position() const {
    // A root's world position is its local one: in the matrix product every other term of the
    // translation column is a zero (while the position is finite and the rotation sane), so adding
    // zero, which turns a -0 into 0, gives the matrix's column bit for bit. Objects moved every
    // frame then never need their matrix worked out just to be moved again.
    if (!parent_ && dirty_ && Finite(localPosition_) && Bounded(localRotation_)) {
        return localPosition_ + Vector3(0.0f);
    }
    return Vector3(localToWorldMatrix()[3]);
}

// Converts the world point into the parent's space, since the local position is what is stored.
void Transform::setPosition(const Vector3& p) {
    setLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

// Multiplies the stored rotations up the tree and does not take them from the matrix, where scale
// is mixed in.
Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

// Takes the parent's rotation out first. With the parent turned 30 degrees about y and 90 wanted
// about the same axis, the local rotation becomes 60.
void Transform::setRotation(const Quaternion& q) {
    setLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q);
}

void Transform::setLocalPosition(const Vector3& p) {
    localPosition_ = p;
    MarkDirty();
}

void Transform::setLocalRotation(const Quaternion& q) {
    // Normalized on each store, so that rounding errors do not build up over many small turns.
    localRotation_ = glm::normalize(q);
    MarkDirty();
}

void Transform::setLocalScale(const Vector3& s) {
    localScale_ = s;
    MarkDirty();
}

// Multiplies the scales axis by axis and ignores rotations, so under a turned parent with uneven
// scale it is an approximation.
Vector3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::Translate(const Vector3& delta, Space space) {
    if (!parent_) {
        // A root turns and moves by its local rotation and position: the same sums, fewer calls.
        const Vector3 step = space == Space::Self ? localRotation_ * delta : delta;
        setLocalPosition(position() + step);
        return;
    }
    // A step in Self space follows the object's rotation but not its scale, so a delta of length 1
    // moves it 1 unit in the world.
    setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

// The side of the multiplication chooses the axes: q on the right turns about the object's own
// axes, q on the left about the world's.
void Transform::Rotate(const Vector3& euler, Space space) {
    const Quaternion q = EulerToQuaternion(euler);
    if (space == Space::Self) {
        setLocalRotation(localRotation_ * q);
    } else {
        setRotation(q * rotation());
    }
}

void Transform::Rotate(const Vector3& axis, float degrees, Space space) {
    // An axis of almost no length gives no direction to normalize, so the rotation stays as it is.
    if (glm::length(axis) < 1e-9f) {
        return;
    }
    const Quaternion q = glm::angleAxis(degrees * kDegToRad, glm::normalize(axis));
    if (space == Space::Self) {
        setLocalRotation(localRotation_ * q);
    } else {
        setRotation(q * rotation());
    }
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    const Vector3 dir = worldPoint - position();
    // When the point is practically at the object there is no direction to look in, and the
    // rotation is left alone.
    if (glm::length(dir) < 1e-6f) {
        return;
    }
    setRotation(LookRotation(dir, worldUp));
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    return Vector3(localToWorldMatrix() * Vector4(p, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return Vector3(glm::inverse(localToWorldMatrix()) * Vector4(p, 1.0f));
}

// Undoes the rotation alone; position and scale play no part, so the length of the direction is
// kept.
Vector3 Transform::InverseTransformDirection(const Vector3& d) const {
    return glm::inverse(rotation()) * d;
}

// Searches the list, so the cost grows with the number of siblings. A parentless object that is
// missing from the scene's root list gives 0.
size_t Transform::GetSiblingIndex() const {
    if (!parent_) {
        const auto& roots = gameObject().scene().roots();
        auto it = std::find(roots.begin(), roots.end(), &gameObject());
        return it == roots.end() ? 0 : static_cast<size_t>(it - roots.begin());
    }
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<size_t>(it - parent_->children_.begin());
}

// Walks the path one part at a time. An empty path gives this transform, empty parts and "." are
// skipped, and ".." climbs, ending in null above a root.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        const Transform* next = nullptr;
        if (part == "..") {
            next = cur->parent_;
        } else {
            for (Transform* c : cur->children_) {
                // The first child of that name is taken and not reconsidered: with two children
                // called "Arm", "Arm/Hand" looks for "Hand" in the first one.
                if (c->gameObject().name() == part) {
                    next = c;
                    break;
                }
            }
        }
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

// An object counts as its own child here. SetParent depends on this walk to refuse a parent from
// below the object, which would close the tree into a loop.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == ancestor) {
            return true;
        }
    }
    return false;
}

// Unlinks the object from its parent or from the root lists. It updates neither the matrix nor the
// activation, which is left to the caller.
void Transform::DetachFromParent() {
    if (parent_) {
        std::erase(parent_->children_, this);
        parent_ = nullptr;
    } else {
        gameObject().scene().RemoveRoot(&gameObject());
    }
}

// Moves the object to another parent, or to the roots for null. Calls that would change nothing or
// make a loop are ignored without a message.
void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_ || newParent == this || (newParent && newParent->IsChildOf(this))) {
        return;
    }
    GameObject& go = gameObject();
    if (newParent && newParent->gameObject().isTemplate() != go.isTemplate()) {
        Log::Error("SetParent: cannot mix template and scene objects (" + go.name() + ")");
        return;
    }
    // Read before the link changes, because these values depend on the old parent.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();
    DetachFromParent();
    parent_ = newParent;
    if (parent_) {
        parent_->children_.push_back(this);
    } else if (go.isTemplate()) {
        go.scene().templateRoots_.push_back(&go);
    } else {
        go.scene().roots_.push_back(&go);
    }
    // MarkDirty stops at a transform that is already dirty; clearing the flag first makes it go
    // through the descendants.
    dirty_ = false;
    MarkDirty();
    if (worldPositionStays) {
        setPosition(worldPos);
        setRotation(worldRot);
        const Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1);
        // A world scale of 6 under a parent scale of 2 gives a local scale of 3. An axis where the
        // parent's scale is 0 keeps the world value, since nothing could be divided there.
        setLocalScale(Vector3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                              ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                              ps.z != 0 ? worldScale.z / ps.z : worldScale.z));
    }
    // Comes last, so hooks fired by the change see the new parent and pose. A root is treated as
    // having an active parent.
    go.PropagateActive(parent_ ? parent_->gameObject().activeInHierarchy() : true);
}

// ---- behaviours -----------------------------------------------------------------------------

VM_REFLECT(Behaviour) {
    b.Property("enabled", &Self::enabled, &Self::setEnabled);
}

struct Scene::Impl {
    RoutineScheduler scheduler;
    std::vector<std::unique_ptr<GameObject>> owned;      // live objects
    std::vector<std::unique_ptr<GameObject>> graveyard;  // destroyed this frame
    // Removed components stay here until the frame ends, because one of their own methods may have
    // asked for the removal and still be running.
    std::vector<std::unique_ptr<Component>> deadComponents;
    // Holds a reference rather than a pointer, so a target that is destroyed earlier by other
    // means simply reads null.
    struct TimedDestroy {
        Ref<GameObject> target;
        double dueTime;
    };
    std::vector<TimedDestroy> timedDestroys;
    // These two flags say that null holes were left in a list; RunFrame then closes them and
    // renumbers the stored indices.
    bool compactUpdateList = false;
    bool compactObjects = false;
    // Scaled time not yet used up by fixed steps, carried from frame to frame.
    double fixedAccumulator = 0;
    std::vector<std::unique_ptr<EngineSystem>> ownedSystems;
    // A cached answer of ObjectsWith for one type, valid while its version equals the scene's
    // structureVersion_.
    struct TypeIndex {
        const TypeInfo* type = nullptr;
        uint64_t version = 0;
        std::vector<GameObject*> objects;
    };
    std::vector<TypeIndex> typeIndexes;
    // Instantiate's scratch, kept so that a copy allocates nothing once these have grown.
    RemapTable remap;
    // Pairs of original and copied component, so that Instantiate can remap references after the
    // whole tree is built.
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

Behaviour::~Behaviour() = default;

// Takes over the enabled setting but not the run state. The flags and the index describe the other
// object's places in the scene's lists, and this one has none there yet.
Behaviour& Behaviour::operator=(const Behaviour& other) {
    Component::operator=(other);
    enabled_ = other.enabled_;
    awoken_ = false;
    enableCalled_ = false;
    started_ = false;
    startQueued_ = false;
    updateIndex_ = SIZE_MAX;
    return *this;
}

// Stores the setting in each case, but runs hooks just for an awoken, living behaviour on an
// active object. Otherwise HandleActivated reads the setting when the object is activated.
void Behaviour::setEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    GameObject& go = gameObject();
    if (!awoken_ || !go.activeInHierarchy() || !alive()) {
        return;
    }
    if (enabled) {
        CallEnable();
    } else {
        CallDisable();
    }
}

// enableCalled_ pairs the two hooks: OnEnable is not repeated without a CallDisable between. It is
// set, and the lists are joined, before OnEnable runs, so a hook that disables the behaviour again
// finds everything in place to undo.
void Behaviour::CallEnable() {
    if (enableCalled_) {
        return;
    }
    enableCalled_ = true;
    Scene& scene = gameObject().scene();
    scene.RegisterUpdate(this);
    // A behaviour starts once in its life, so enabling it again after its start does not queue it.
    if (!started_) {
        scene.QueueStart(this);
    }
    OnEnable();
}

void Behaviour::CallDisable() {
    if (!enableCalled_) {
        return;
    }
    enableCalled_ = false;
    Scene& scene = gameObject().scene();
    scene.UnregisterUpdate(this);
    if (startQueued_) {
        // The entry is set to null, not erased, because RunPendingStarts may be walking this list
        // by index.
        std::replace(scene.pendingStarts_.begin(), scene.pendingStarts_.end(),
                     static_cast<Behaviour*>(this), static_cast<Behaviour*>(nullptr));
        startQueued_ = false;
    }
    // Disabling ends the routines, while delayed calls stay scheduled; HandleDestroyed is what
    // cancels those.
    scene.impl_->scheduler.StopAll(*this);
    OnDisable();
}

// Awake runs once, even for a disabled behaviour. The state is checked afterwards because Awake
// itself may disable, deactivate or destroy the object.
void Behaviour::HandleActivated() {
    if (!awoken_) {
        awoken_ = true;
        Awake();
    }
    if (enabled_ && gameObject().activeInHierarchy() && alive()) {
        CallEnable();
    }
}

void Behaviour::HandleDeactivated() {
    CallDisable();
}

// Disables first, so OnDisable comes before OnDestroy. A behaviour that was never activated gets
// no OnDestroy, as it had no Awake either.
void Behaviour::HandleDestroyed() {
    CallDisable();
    gameObject().scene().impl_->scheduler.CancelInvokes(*this);
    if (awoken_) {
        OnDestroy();
    }
}

void Behaviour::ScheduleInvoke(std::function<void(Behaviour&)> call, float seconds) {
    gameObject().scene().impl_->scheduler.AddInvoke(*this, std::move(call), seconds);
}

void Behaviour::CancelInvoke() {
    gameObject().scene().impl_->scheduler.CancelInvokes(*this);
}

bool Behaviour::IsInvoking() const {
    return gameObject().scene().impl_->scheduler.HasInvokes(*this);
}

// A routine refused here is dropped with its parameter and does not start later when the owner
// becomes active.
void Behaviour::StartRoutine(Routine routine) {
    if (!isActiveAndEnabled()) {
        Log::Error("StartRoutine: " + gameObject().name() + ":" + type().name +
                   " is inactive; the routine does not start");
        return;
    }
    gameObject().scene().impl_->scheduler.Start(*this, std::move(routine));
}

void Behaviour::StopAllRoutines() {
    gameObject().scene().impl_->scheduler.StopAll(*this);
}

// ---- game objects ---------------------------------------------------------------------------

GameObject::GameObject(Scene& scene, std::string name, bool isTemplate)
    : scene_(&scene), name_(std::move(name)), template_(isTemplate) {
    // The Transform is made here as the first component. components_ owns it, and transform_ is a
    // plain pointer to it for quick access.
    auto t = std::make_unique<Transform>();
    t->owner_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

// Changes the object's own setting. Under an inactive parent the setting is kept, but no hook runs
// until the parent is activated.
void GameObject::SetActive(bool active) {
    if (activeSelf_ == active || destroyed_) {
        return;
    }
    activeSelf_ = active;
    Transform* p = transform_->parent();
    PropagateActive(p ? p->gameObject().activeInHierarchy() : true);
}

// Works out whether the object is really active and, on a change, informs its components and then
// its children. Without a change it stops, since the children's state depends on this one alone. A
// child whose own setting is off stays inactive under a parent that is switched on.
void GameObject::PropagateActive(bool parentActive) {
    const bool now = activeSelf_ && parentActive && !template_ && !destroyed_;
    if (now == activeInHierarchy_) {
        return;
    }
    activeInHierarchy_ = now;
    // Hooks may change activation, add components or reparent; indices keep this safe.
    for (size_t i = 0; i < components_.size(); ++i) {
        // A hook switched the object back, and that nested call has already dealt with the
        // components and children.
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
        // Passes the present state, not the one this call began with, in case a hook changed it.
        transform_->children()[i]->gameObject().PropagateActive(activeInHierarchy_);
    }
}

// Creates and attaches a component. On an active object its activation runs before this returns,
// so a Behaviour has had Awake by then. Types without a create function give null and an error.
Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create) {
        Log::Error("AddComponent: " + type.name + " cannot be created");
        return nullptr;
    }
    // An object has one Transform, so asking for another returns the existing one.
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

// Returns the first living match in component order. Asking for a base type also finds components
// of derived types.
Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (const auto& c : components_) {
        if (c->alive() && c->type().IsA(type)) {
            return c.get();
        }
    }
    return nullptr;
}

void GameObject::DestroyComponent(Component* component) {
    scene_->Destroy(component);
}

// ---- scene ----------------------------------------------------------------------------------

namespace {
// Shared by the whole process, so names defined for one scene are still there in the next. Empty
// entries are layers without a name.
std::vector<std::string>& LayerNames() {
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
        // Unnamed layers are skipped, so an empty name gives -1 and not the first free layer.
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

// The newest scene becomes the current one, and time starts again from zero with it.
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
        // Destroy takes the object out of roots_, which is what moves this loop on.
        Destroy(roots_.back());
    }
    while (!templateRoots_.empty()) {
        // Templates are not activated, so they need no pass of disable hooks and go straight to
        // DestroyHierarchy.
        DestroyHierarchy(templateRoots_.back());
    }
    // Remaining coroutine frames go before the objects are freed, as their locals may still refer
    // to them.
    impl_->scheduler.Clear();
    // Owned systems go after the objects, which may still talk to them while they leave.
    for (auto& s : impl_->ownedSystems) {
        RemoveSystem(s.get());
    }
    impl_->ownedSystems.clear();
    impl_->graveyard.clear();
    impl_->deadComponents.clear();
    // Also frees the idle copies and those waiting in recycling, which those lists point to
    // without owning.
    impl_->owned.clear();
    // A newer scene may have taken the place already, and it must stay.
    if (gCurrentScene == this) {
        gCurrentScene = nullptr;
    }
}

// Needs an existing scene; ask HasCurrent first where there may be none.
Scene& Scene::Current() {
    return *gCurrentScene;
}
bool Scene::HasCurrent() {
    return gCurrentScene != nullptr;
}

// Creates an object that is owned but not yet linked: the caller must add it to a parent or a root
// list. Templates stay out of objects_, so searches by type and the counts do not see them.
GameObject& Scene::NewObject(std::string name, bool isTemplate) {
    auto go = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), isTemplate));
    GameObject& ref = *go;
    ref.ownedIndex_ = impl_->owned.size();
    impl_->owned.push_back(std::move(go));
    if (!isTemplate) {
        ref.objectIndex_ = objects_.size();
        objects_.push_back(&ref);
    }
    NoteStructureChange();
    return ref;
}

// A child made under a template is itself part of the template. The object is linked before
// PropagateActive, so its state is worked out from its real parent.
GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    GameObject& go = NewObject(std::move(name), parent && parent->gameObject().isTemplate());
    if (parent) {
        go.transform_->parent_ = parent;
        parent->children_.push_back(go.transform_);
    } else {
        roots_.push_back(&go);
    }
    go.PropagateActive(parent ? parent->gameObject().activeInHierarchy() : true);
    return go;
}

GameObject& Scene::CreateTemplate(std::string name) {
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

// Tries both lists, so callers need not know which kind of root it is; an absent object does no
// harm.
void Scene::RemoveRoot(GameObject* go) {
    std::erase(roots_, go);
    std::erase(templateRoots_, go);
}

namespace {
// At most this many destroyed copies of one template wait to be refilled; more are freed. Rows
// of the level release a few dozen pieces at once.
constexpr size_t kMaxIdleCopies = 96;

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
}  // namespace

// Builds a new scene object from src and, recursively, its children, without running activation
// hooks. References in the copied fields may still point into the original; Instantiate corrects
// them through the remap table filled here.
GameObject& Scene::CopyHierarchy(const GameObject& src, Transform* into) {
    GameObject& dst = NewObject(src.name(), false);
    dst.tag_ = src.tag_;
    dst.layer_ = src.layer_;
    dst.activeSelf_ = src.activeSelf_;
    // The copy starts as inactive whatever its own setting, so that the later PropagateActive sees
    // a change and fires the hooks.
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
        // The Transform was made with the object and filled above; components that are no longer
        // alive are not copied.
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
        // The enabled setting is reflected as a property, not a field, so the loop over the fields
        // misses it.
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
    // The destroyed copy had left the object list, so it joins again at the end like a new object.
    dst.objectIndex_ = objects_.size();
    objects_.push_back(&dst);
    Transform& dt = *dst.transform_;
    const Transform& st = *src.transform_;
    dt.TakeNewHandle();
    dt.localPosition_ = st.localPosition_;
    dt.localRotation_ = st.localRotation_;
    dt.localScale_ = st.localScale_;
    // The cached matrix still belongs to the copy's earlier life.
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
    // Children are paired by position, which Refillable has checked.
    for (size_t i = 0; i < st.children_.size(); ++i) {
        RefillHierarchy(dt.children_[i]->gameObject(), st.children_[i]->gameObject());
    }
}

// Hands out the copy that went idle last, or null when none fits, in which case Instantiate builds
// one. Copies that no longer match are freed on the way.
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

// The map is keyed by address, and an address can be used again after a template is freed. The
// stored reference shows whether the entry still belongs to this template; if not, it starts
// afresh.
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

// Counts a copy that had to be built because no idle one was available. KeepSpareCopies uses the
// count to decide how many spares to make.
void Scene::NoteBuiltCopy(const GameObject& source) {
    ClaimIdleCopies(source);
    Impl::IdleCopies& idle = impl_->idle[&source];
    ++idle.built;
    idle.ranOut = true;
}

// Puts a newly built copy into the state of a destroyed one. No hooks run, because it was never
// activated. It leaves the object list and its handles are withdrawn, but the memory stays owned,
// ready for RefillHierarchy.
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

// Lets the components of a spare prepare themselves after those of a used copy. The model may have
// changed while in use, so a subtree of another shape is left out, as is a component of another
// type.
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

// Fills the template's idle list up to want copies and does nothing if there are enough.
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
        // Emptied for each spare, since the remap pairs are of use just within one Instantiate
        // call.
        impl_->remap.clear();
        impl_->copiedComponents.clear();
        GameObject& spare = CopyHierarchy(source, nullptr);
        if (model) {
            PrepareLike(spare, *model);
        }
        RetireUnused(spare);
        // Marks it as a copy of the template, as Instantiate does for copies in use.
        spare.source_ = Ref<GameObject>(const_cast<GameObject*>(&source));
        idle.copies.push_back(&spare);
        ++idle.built;
    }
}

// Does allocation work ahead of time, so that less of it falls into later frames. Templates that
// needed no new copy since the last call are passed over.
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
        // The number follows past demand, between 2 and 96. If 40 copies were built and none is
        // idle, 40 spares are made and the count becomes 80; one more built later raises the next
        // target to 81.
        MakeSpares(*source, std::min(kMaxIdleCopies, std::max<size_t>(2, idle.built)));
    }
}

void Scene::KeepSpareCopiesOf(const GameObject& original, size_t count) {
    // Instantiate reuses copies of templates alone, so spares of a scene object would not be
    // taken.
    if (!original.template_) {
        return;
    }
    ClaimIdleCopies(original);
    MakeSpares(original, std::min(kMaxIdleCopies, count));
}

// Moves this frame's destroyed copies to their templates' idle lists. This waits for the end of
// the frame, because code of a destroyed object may still be running when it is destroyed. Copies
// without a template, or beyond the limit, are freed.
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

// Copies an object with its children in stages: build or refill, point references into the copy,
// link it to its parent, then activate. Without a parent the copy becomes a root.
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
        // Just the root of the copy gets this mark, by which ReleaseHierarchy later recognizes a
        // copy it may recycle.
        root->source_ = Ref<GameObject>(const_cast<GameObject*>(&original));
    }
    map.Seal();
    // Needs the complete table, since a component may refer to an object copied after it. A
    // reference from one part of the original to another thus becomes one between the matching
    // parts of the copy.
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
    // A refilled root is already marked dirty, which would stop MarkDirty before it reached the
    // children.
    root->transform_->dirty_ = false;
    root->transform_->MarkDirty();
    // Activation order: parents before children, components in order.
    root->activeInHierarchy_ = false;
    // Hooks run from here on and may call Instantiate, which empties the shared scratch; by now
    // this call no longer needs it.
    root->PropagateActive(parent ? parent->gameObject().activeInHierarchy() : true);
    return *root;
}

GameObject& Scene::Instantiate(const GameObject& original, const Vector3& position,
                               const Quaternion& rotation, Transform* parent) {
    // Placed before activation, so created hooks already see the final pose.
    const bool wasActive = original.activeSelf_;
    GameObject& probe = const_cast<GameObject&>(original);
    // The copy takes over this setting, so switching it off for a moment gives an inactive copy.
    // No hook runs in between, and the original gets its setting back before the copy is
    // activated.
    probe.activeSelf_ = false;
    GameObject& root = Instantiate(original, parent);
    probe.activeSelf_ = wasActive;
    // Position and rotation are in world space, also under a parent, so they are set after the
    // copy is linked.
    root.transform_->setPosition(position);
    root.transform_->setRotation(rotation);
    root.SetActive(wasActive);
    return root;
}

// First all hooks run while the tree is still linked, then the objects are unlinked and set aside.
void Scene::DestroyHierarchy(GameObject* go) {
    EndHierarchy(go);
    ReleaseHierarchy(go);
}

// Runs the destroy hooks and withdraws the handles, but frees nothing and leaves the links alone.
// The flag is set first, so a second Destroy on the object from a hook has no effect.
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
    // Goes backwards through the components, the reverse of the order in which they were
    // activated. The handles are withdrawn after the last hook, so components can still reach each
    // other until then.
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
        // Leaves a hole instead of erasing, because other code may be walking the list and the
        // stored indices of later objects must stay right.
        objects_[go->objectIndex_] = nullptr;
    }
    NoteStructureChange();
    impl_->compactObjects = true;
}

// Decides what becomes of an ended object. A copy that still matches its template goes to
// recycling with its children attached; otherwise the children are released one by one and
// ownership moves to the graveyard, which RunFrame empties.
void Scene::ReleaseHierarchy(GameObject* go) {
    // Copies of other templates placed below would spoil the comparison of shapes, so they are
    // taken out first.
    SplitOffCopies(*go);
    if (GameObject* source = go->source_.get(); source && Refillable(*go, *source)) {
        go->transform_->DetachFromParent();
        impl_->recycling.push_back(go);
        return;
    }
    go->source_.reset();
    std::vector<Transform*>& children = go->transform_->children_;
    // A released child detaches itself, which shortens the list and ends the loop.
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
        // Hooks and releases may have shortened the list since the index was chosen.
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

// Forgetting the source first keeps ReleaseHierarchy from recycling the copy again.
void Scene::FreeHierarchy(GameObject* go) {
    go->source_.reset();
    ReleaseHierarchy(go);
}

// Ends the object and its children now, with their hooks; memory goes at the end of the frame.
// Null and objects already destroyed are ignored.
void Scene::Destroy(GameObject* go) {
    if (!go || go->destroyed_ || !go->alive()) {
        return;
    }
    // Disabled hooks first (whole hierarchy), then destroyed hooks.
    go->destroyed_ = true;
    go->PropagateActive(false);
    DestroyHierarchy(go);
}

// Stores the due time on the scaled clock, so a pause with a time scale of 0 also holds up the
// destruction. Negative delays count as 0, and RunFrame carries it out.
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
    // An object cannot do without its Transform, so destroying that destroys the object.
    if (dynamic_cast<Transform*>(component)) {
        Destroy(&component->gameObject());
        return;
    }
    GameObject& go = component->gameObject();
    component->HandleDestroyed();
    component->InvalidateHandles();
    // Looked up after the hook, which may have changed the component list.
    auto it = std::find_if(go.components_.begin(), go.components_.end(),
                           [component](const auto& p) { return p.get() == component; });
    if (it != go.components_.end()) {
        impl_->deadComponents.push_back(std::move(*it));
        go.components_.erase(it);
        NoteStructureChange();
    }
}

// Finds an object by path. "/Root/Child" and "Root/Child" search the scene, "#Root/Child" the
// templates. If the rest of the path fails under one root, further roots of the same name are
// tried.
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
        if (r->name() == rootName) {
            // With nothing after the root's name the rest is empty, and Transform::Find then
            // returns the root itself.
            if (Transform* t = r->transform().Find(rest)) {
                return &t->gameObject();
            }
        }
    }
    return nullptr;
}

Component* Scene::FindObjectOfType(const TypeInfo& type, bool includeInactive) const {
    for (GameObject* go : objects_) {
        if (go && (includeInactive || go->activeInHierarchy())) {
            if (Component* c = go->GetComponent(type)) {
                return c;
            }
        }
    }
    return nullptr;
}

// Lists each matching component, so an object with two of them appears twice, unlike in
// ObjectsWith. The result is a separate list and stays usable if the scene changes, though its
// pointers may go out of date.
std::vector<Component*> Scene::FindObjectsOfType(const TypeInfo& type, bool includeInactive) const {
    std::vector<Component*> out;
    for (GameObject* go : objects_) {
        if (go && (includeInactive || go->activeInHierarchy())) {
            for (const auto& c : go->components()) {
                if (c->alive() && c->type().IsA(type)) {
                    out.push_back(c.get());
                }
            }
        }
    }
    return out;
}

// Returns objects that have a component of the type, inactive ones included, and searches again
// just when the structure version has changed. Use the reference before the next call: that may
// refill the list, or move it when another type is added.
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
        // A version that differs from the present one forces the first search below.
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

// Skips the holes left by destroyed objects; templates are not in this list.
size_t Scene::CountObjects() const {
    return static_cast<size_t>(std::count_if(objects_.begin(), objects_.end(),
                                             [](GameObject* g) { return g != nullptr; }));
}

// The behaviour remembers its place, so UnregisterUpdate can find it without a search.
void Scene::RegisterUpdate(Behaviour* b) {
    b->updateIndex_ = updateList_.size();
    updateList_.push_back(b);
}

void Scene::UnregisterUpdate(Behaviour* b) {
    if (b->updateIndex_ < updateList_.size() && updateList_[b->updateIndex_] == b) {
        // RunFrame may be walking the list, so the entry becomes null and is removed at the end of
        // the frame.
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

// Runs the waiting starts in the order they were queued. The flags are set before Start is called,
// so a start that disables and enables its own behaviour does not queue it again.
void Scene::RunPendingStarts() {
    // Starts may create objects whose starts join this same pass.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        Behaviour* b = pendingStarts_[i];
        if (!b) {
            continue;
        }
        b->startQueued_ = false;
        if (b->alive() && b->enableCalled_ && !b->started_) {
            b->started_ = true;
            b->Start();
        }
    }
    pendingStarts_.clear();
}

// Systems are called in the order they were added. The scene does not own one added this way, so
// it must be removed before it is freed; AdoptSystem takes ownership as well.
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

// Advances the scene by one frame: clock, fixed steps, starts, updates, service results, delayed
// calls, routines, timed destruction, late update, rendering, end-of-frame routines and finally
// cleanup. Later stages see what earlier ones changed in the same frame.
void Scene::RunFrame(float unscaledDelta) {
    Time::BeginFrame(unscaledDelta);
    for (size_t i = 0; i < systems_.size(); ++i) {
        systems_[i]->OnFrameStart();
    }

    // Fixed steps on scaled time; none at all while the time scale is 0.
    double& accumulator = impl_->fixedAccumulator;
    accumulator += Time::deltaTime();
    int steps = 0;
    // The small tolerance keeps rounding from delaying a step that is due. With a step of 0.02, a
    // delta of 0.05 and an empty accumulator, two steps run and 0.01 is left for the next frame.
    while (accumulator >= kFixedDeltaTime - 1e-6 && steps < kMaxFixedStepsPerFrame) {
        // Repeated before each step, so objects made in the previous one have started before the
        // systems step again.
        RunPendingStarts();
        for (size_t i = 0; i < systems_.size(); ++i) {
            systems_[i]->OnFixedStep(kFixedDeltaTime);
        }
        accumulator -= kFixedDeltaTime;
        ++steps;
    }
    if (steps == kMaxFixedStepsPerFrame) {
        // After a very slow frame the backlog is cut to one step at most, or the game would keep
        // running the maximum number of steps to catch up.
        accumulator = std::min(accumulator, static_cast<double>(kFixedDeltaTime));
    }

    RunPendingStarts();
    // Behaviours enabled during this pass wait for the next frame (and their start).
    const size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = updateList_[i];
        if (b && b->started_ && b->enableCalled_) {
            b->Update();
        }
    }

    // Service results (advertisements, sign-in, analytics) reach the game here, on this thread.
    ServiceQueue::Pump(Time::unscaledDeltaTime());
    impl_->scheduler.RunDueInvokes();
    impl_->scheduler.Run(RoutineStage::Frame);
    for (size_t i = 0; i < impl_->timedDestroys.size(); ++i) {
        if (impl_->timedDestroys[i].dueTime <= Time::time()) {
            // The hooks may add further timed destructions and move the list, which is why the
            // entry is indexed again afterwards.
            Destroy(impl_->timedDestroys[i].target.get());
            impl_->timedDestroys[i].target.reset();
        }
    }
    // Also drops entries whose target was destroyed in some other way before its time.
    std::erase_if(impl_->timedDestroys, [](const auto& d) { return !d.target; });

    for (size_t i = 0; i < systems_.size(); ++i) {
        systems_[i]->OnLateUpdate();
    }
    for (size_t i = 0; i < systems_.size(); ++i) {
        systems_[i]->OnRender();
    }
    // Comes after OnRender, so a routine that awaited the end of the frame resumes once the
    // systems have rendered it.
    impl_->scheduler.Run(RoutineStage::EndOfFrame);
    for (size_t i = 0; i < systems_.size(); ++i) {
        systems_[i]->OnFrameEnd();
    }

    // Deferred frees and list compaction.
    KeepIdleCopies();
    // KeepIdleCopies may add copies it does not keep, so the graveyard is emptied after it.
    impl_->graveyard.clear();
    impl_->deadComponents.clear();
    if (impl_->compactUpdateList) {
        std::erase(updateList_, nullptr);
        // The places have shifted, and UnregisterUpdate depends on the stored index being right.
        for (size_t i = 0; i < updateList_.size(); ++i) {
            updateList_[i]->updateIndex_ = i;
        }
        impl_->compactUpdateList = false;
    }
    if (impl_->compactObjects) {
        std::erase(objects_, nullptr);
        for (size_t i = 0; i < objects_.size(); ++i) {
            objects_[i]->objectIndex_ = i;
        }
        // Objects moved to the graveyard left null owners behind; these are closed here, and
        // ownedIndex_ is renewed for ReleaseHierarchy.
        std::erase(impl_->owned, nullptr);
        for (size_t i = 0; i < impl_->owned.size(); ++i) {
            impl_->owned[i]->ownedIndex_ = i;
        }
        impl_->compactObjects = false;
    }
}

}  // namespace vm
