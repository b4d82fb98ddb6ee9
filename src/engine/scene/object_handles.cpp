// Object handles: a slot and a generation each, so a handle to a destroyed object reads as none.
#include "platform/scene.h"

namespace vm {

namespace {

// Gives each Object an index and a generation in one shared table, so that a handle can be checked
// without touching the object's memory. Invalidating clears the slot, raises its generation and
// frees the index for reuse. A handle (5, 1) therefore resolves to null once slot 5 has moved on
// to generation 2, even if another object now sits there.
struct HandleSlot {
    Object* object;
    uint32_t generation;
};

struct HandleTable {
    std::vector<HandleSlot> slots;
    std::vector<uint32_t> freeList;
};

HandleTable& Handles() {
    static HandleTable table;
    return table;
}

}  // namespace

// UINT32_MAX lies outside the table, so the invalidation that opens TakeNewHandle finds nothing to
// release.
Object::Object() : index_(UINT32_MAX), generation_(0) {
    TakeNewHandle();
}

Object::~Object() {
    InvalidateHandles();
}

bool Object::alive() const {
    const HandleTable& t = Handles();
    return index_ < t.slots.size() && t.slots[index_].object == this &&
           t.slots[index_].generation == generation_;
}

Object* Object::Resolve(uint32_t index, uint32_t generation) {
    const HandleTable& t = Handles();
    if (index >= t.slots.size()) {
        return nullptr;
    }
    const HandleSlot& s = t.slots[index];
    return s.generation == generation ? s.object : nullptr;
}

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

void Object::InvalidateHandles() {
    HandleTable& t = Handles();
    // Makes a second call harmless: without this check an index could enter the free list twice
    // and be shared by two objects.
    if (index_ < t.slots.size() && t.slots[index_].object == this &&
        t.slots[index_].generation == generation_) {
        t.slots[index_].object = nullptr;
        ++t.slots[index_].generation;
        t.freeList.push_back(index_);
    }
}

}  // namespace vm
