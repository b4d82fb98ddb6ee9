/*
 * Reads, writes and lists members of game objects and components through paths such as
 * target.position.y. ResolveMemberPath first follows references to the object that really owns the
 * value. ReadFirst then fetches that owner's whole member as JSON, and Navigate steps into it for
 * the rest of the path. A nested write patches a copy of the whole value and stores it back
 * through the member's own loader or setter. Errors come back as text that names the place where
 * the walk stopped.
 */
#include "engine/member_access.h"

#include <algorithm>

#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace vm {

namespace {

Json SaveVector(const Vector3& v) {
    return Json::array({v.x, v.y, v.z});
}

bool LoadVector(const Json& j, Vector3& v) {
    // Exactly three numbers are accepted. On failure v may be partly filled, so it is usable only
    // after true.
    if (!j.is_array() || j.size() != 3) {
        return false;
    }
    for (size_t i = 0; i < 3; ++i) {
        if (!j[i].is_number()) {
            return false;
        }
        v[static_cast<int>(i)] = j[i].get<float>();
    }
    return true;
}

// The text of a label on the object (a canvas text or a text in the world), or null.
std::string* LabelText(GameObject& object) {
    // The pointer leads into the component itself, so WriteMember can assign through it. A Text
    // wins over a TextMesh when the object has both.
    if (Text* t = object.GetComponent<Text>()) {
        return &t->text;
    }
    if (TextMesh* t = object.GetComponent<TextMesh>()) {
        return &t->text;
    }
    return nullptr;
}

// The whole value of the member `name` of `owner`; false when it has no such member.
bool ReadFirst(const MemberOwner& owner, const std::string& name, Json& out) {
    // A component's own fields come first, then its properties, so a field called position hides
    // the object's position. Names not found there fall through to the values common to all
    // objects at the end.
    GameObject& go = *owner.object;
    if (Component* comp = owner.component) {
        if (const FieldInfo* f = comp->type().FindField(name)) {
            out = f->save(*comp);
            return true;
        }
        if (const PropertyInfo* p = comp->type().FindProperty(name)) {
            out = p->get(*comp);
            return true;
        }
        // For a component this reports whether its object is active in the hierarchy; for a game
        // object the same name gives the object's own flag.
        if (name == "active") {
            out = go.activeInHierarchy();
            return true;
        }
    } else if (name == "active") {
        out = go.activeSelf();
        return true;
    } else if (name == "activeInHierarchy") {
        out = go.activeInHierarchy();
        return true;
    } else if (name == "tag") {
        out = go.tag();
        return true;
    } else if (name == "layer") {
        const std::string layer = Scene::LayerToName(go.layer());
        // A layer without a name is given as its number.
        out = layer.empty() ? Json(go.layer()) : Json(layer);
        return true;
    } else if (name == "childCount") {
        out = go.transform().childCount();
        return true;
    }
    if (name == "position") {
        out = SaveVector(go.transform().position());
    } else if (name == "rotation") {
        out = SaveVector(go.transform().eulerAngles());
    } else if (name == "name") {
        out = go.name();
    } else if (std::string* text = name == "text" ? LabelText(go) : nullptr) {
        out = *text;
    } else {
        return false;
    }
    return true;
}

// Steps into a saved value: records by member name, lists by index (and .count), vectors and
// colours by axis or channel. `value` is a copy the walk may change (.count replaces a list by
// its length when reading).
bool Navigate(Json& value, const MemberPath& members, size_t from, bool forWrite,
              std::string& shown, Json*& out, std::string& error) {
    // cur always points into value, so out is usable only while the caller keeps value alive and
    // unmoved. shown grows before each check, which makes a message end at the failing step, as in
    // ".items[5]: index past the end of a list of 3".
    Json* cur = &value;
    for (size_t i = from; i < members.size(); ++i) {
        const MemberStep& m = members[i];
        if (m.name.empty()) {
            shown += "[" + std::to_string(m.index) + "]";
            if (!cur->is_array()) {
                error = shown + ": not a list";
                return false;
            }
            if (m.index >= cur->size()) {
                error = shown + ": index past the end of a list of " + std::to_string(cur->size());
                return false;
            }
            cur = &(*cur)[m.index];
            continue;
        }
        shown += "." + m.name;
        if (cur->is_object()) {
            // A real entry called count is found here first and wins over the number of entries.
            auto it = cur->find(m.name);
            // A map by name counts its entries, as a list does.
            if (it == cur->end() && m.name == "count" && i + 1 == members.size() && !forWrite) {
                *cur = cur->size();
                continue;
            }
            if (it == cur->end()) {
                error = shown + ": no member " + m.name;
                return false;
            }
            cur = &*it;
            continue;
        }
        if (cur->is_array()) {
            static const std::string kAxes = "xyzw";
            static const std::string kChannels = "rgba";
            size_t axis = std::string::npos;
            if (m.name.size() == 1) {
                // An axis or a channel becomes an index: both "y" and "g" give 1. The letters in
                // the two sets do not overlap.
                axis = kAxes.find(m.name[0]);
                if (axis == std::string::npos) {
                    axis = kChannels.find(m.name[0]);
                }
            }
            // Only short lists are read as vectors or colours. "w" gives 3, which a list of three
            // numbers refuses.
            if (axis != std::string::npos && cur->size() <= 4 && axis < cur->size()) {
                cur = &(*cur)[axis];
                continue;
            }
            // count must be the last step and is refused when writing, since the number replaces
            // the list in the copy.
            if (m.name == "count" && i + 1 == members.size() && !forWrite) {
                *cur = cur->size();
                continue;
            }
        }
        error = shown + ": no member " + m.name;
        return false;
    }
    out = cur;
    return true;
}

void AppendSteps(std::string& shown, const MemberPath& path, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        shown +=
            path[i].name.empty() ? "[" + std::to_string(path[i].index) + "]" : "." + path[i].name;
    }
}

}  // namespace

MemberOwner MemberOwner::Of(Object& target) {
    if (auto* c = dynamic_cast<Component*>(&target)) {
        return {&c->gameObject(), c};
    }
    // A target that is not a Component is taken to be a GameObject without a check, so no other
    // kind of Object may be passed.
    return {static_cast<GameObject*>(&target), nullptr};
}

std::string MemberOwner::Describe() const {
    if (component) {
        return component->type().name;
    }
    return "\"" + LoadContext::PathOf(object) + "\"";
}

std::vector<MemberListing> ListMembers(const Component& component) {
    std::vector<MemberListing> out;
    const TypeInfo& type = component.type();
    type.ForEachField([&](const FieldInfo& f) {
        MemberListing m;
        m.name = f.name;
        m.value = f.save(component);
        m.kind = f.runtime ? MemberKind::State : MemberKind::Field;
        // Following with an empty path asks where the field itself points, so a listing can link
        // to the object it refers to.
        const ReferenceStep r = f.follow(component, {}, 0);
        m.reference = r.reached ? r.target : nullptr;
        out.push_back(std::move(m));
    });
    auto listed = [&](const std::string& name) {
        return std::any_of(out.begin(), out.end(),
                           [&](const MemberListing& m) { return m.name == name; });
    };
    // The walk goes from the component's own type to its bases, so an overriding property is
    // listed once, with the most derived version. Names already taken by fields are left out.
    for (const TypeInfo* t = &type; t; t = t->base) {
        for (const PropertyInfo& p : t->properties) {
            if (!listed(p.name)) {
                out.push_back({p.name, p.get(component), MemberKind::Property,
                               static_cast<bool>(p.set), nullptr});
            }
        }
    }
    // MemberOwner holds a mutable pointer, hence the cast; ReadFirst only reads through it.
    const MemberOwner owner{&component.gameObject(), const_cast<Component*>(&component)};
    for (const char* name : {"active", "name", "position", "rotation", "text"}) {
        Json value;
        // text drops out here when the object has no label.
        if (!listed(name) && ReadFirst(owner, name, value)) {
            out.push_back({name, std::move(value), MemberKind::Common, true, nullptr});
        }
    }
    return out;
}

// On success owner and at tell who owns the value and which step names it. For target.position,
// the field target leads to another object, so owner becomes that object and at becomes 1. For
// target alone, at stays 0 unless wholePath is set, so a write replaces the reference instead of
// something in the object it points to.
bool ResolveMemberPath(MemberOwner& owner, const MemberPath& path, size_t& at, bool wholePath,
                       const std::string& refText, std::string& shown, std::string& error) {
    at = 0;
    while (at < path.size()) {
        const MemberStep& step = path[at];
        // An index can follow a list only within its field's steps. One that arrives here would
        // index an owner, which is no list.
        if (step.name.empty()) {
            error = refText + ": " + shown + " is not a list";
            return false;
        }
        const FieldInfo* f =
            owner.component ? owner.component->type().FindField(step.name) : nullptr;
        if (!f) {
            return true;
        }
        const ReferenceStep r = f->follow(*owner.component, path, at + 1);
        const bool more = r.reached && r.next < path.size();
        if (!r.reached || (!more && !wholePath)) {
            return true;
        }
        AppendSteps(shown, path, at, r.next);
        // Only a path that has to go through the reference fails on an empty one. Reading or
        // replacing the empty reference itself returned above.
        if (!r.target) {
            error = refText + ": " + shown + " is none";
            return false;
        }
        owner = MemberOwner::Of(*r.target);
        at = r.next;
    }
    return true;
}

bool ReadMember(MemberOwner owner, const MemberPath& path, const std::string& refText,
                std::string shown, Json& out, std::string& error) {
    size_t at = 0;
    if (!ResolveMemberPath(owner, path, at, false, refText, shown, error)) {
        return false;
    }
    // For a path with at least one step, at is in range: without wholePath the walk moves on only
    // while steps remain. An empty path must not be passed.
    const std::string& first = path[at].name;
    Json whole;
    if (!ReadFirst(owner, first, whole)) {
        error = refText + ": " + owner.Describe() + " has no member " + first;
        return false;
    }
    shown += "." + first;
    Json* found = nullptr;
    if (!Navigate(whole, path, at + 1, false, shown, found, error)) {
        return false;
    }
    // found points into whole, so the part is copied out before whole goes away.
    out = *found;
    return true;
}

bool WriteMember(MemberOwner owner, const MemberPath& path, const Json& value, LoadContext& ctx,
                 const std::string& refText, std::string shown, std::string& error) {
    size_t at = 0;
    if (!ResolveMemberPath(owner, path, at, false, refText, shown, error)) {
        return false;
    }
    const std::string& first = path[at].name;
    const bool nested = at + 1 < path.size();
    GameObject& go = *owner.object;
    Component* comp = owner.component;
    // Members below the first are written by changing the part in a copy of the whole value.
    auto patched = [&](Json whole, Json& result) {
        // Setting position.y to 5 on [1, 2, 3] hands [1, 5, 3] to the setter, so the loader sees a
        // complete value and untouched parts keep their current state.
        std::string where = first;
        Json* part = nullptr;
        if (!Navigate(whole, path, at + 1, true, where, part, error)) {
            return false;
        }
        *part = value;
        // The move comes after the assignment because part points into whole.
        result = std::move(whole);
        return true;
    };
    std::string err;
    if (comp) {
        // The same order as in ReadFirst, fields before properties, so a name that was read is
        // written to the same member.
        if (const FieldInfo* f = comp->type().FindField(first)) {
            Json j = value;
            if (nested && !patched(f->save(*comp), j)) {
                return false;
            }
            if (!f->load(*comp, j, ctx, err)) {
                error = refText + ": " + err;
                return false;
            }
            return true;
        }
        if (const PropertyInfo* p = comp->type().FindProperty(first)) {
            if (!p->set) {
                error = refText + ": " + first + " is read-only";
                return false;
            }
            Json j = value;
            if (nested && !patched(p->get(*comp), j)) {
                return false;
            }
            if (!p->set(*comp, j, ctx, err)) {
                error = refText + ": " + err;
                return false;
            }
            return true;
        }
    }
    // Reached for a component only when it has no member of that name; the write then moves or
    // turns its game object.
    if (first == "position" || first == "rotation") {
        Transform& t = go.transform();
        Json j = value;
        const Vector3 now = first == "position" ? t.position() : t.eulerAngles();
        if (nested && !patched(SaveVector(now), j)) {
            return false;
        }
        Vector3 v;
        if (!LoadVector(j, v)) {
            error = refText + ": expected three numbers";
            return false;
        }
        first == "position" ? t.setPosition(v) : t.setEulerAngles(v);
        return true;
    }
    // The names handled below hold single values, so a longer path ends here.
    if (nested) {
        error = refText + ": " + first + " has no members to set";
        return false;
    }
    if (first == "active") {
        if (!value.is_boolean()) {
            error = refText + ": expected true or false";
            return false;
        }
        // Switches the game object even when the path named one of its components.
        go.SetActive(value.get<bool>());
        return true;
    }
    std::string* label = first == "text" ? LabelText(go) : nullptr;
    // tag can be set only through the game object. layer, childCount and activeInHierarchy can be
    // read there but have no branch here, so writing them ends in the error below.
    if (first == "name" || label || (!comp && first == "tag")) {
        if (!value.is_string()) {
            error = refText + ": expected a string";
            return false;
        }
        if (label) {
            *label = value.get<std::string>();
        } else if (first == "name") {
            go.setName(value.get<std::string>());
        } else {
            go.setTag(value.get<std::string>());
        }
        return true;
    }
    error = refText + ": " + owner.Describe() + " has no member " + first + " to set";
    return false;
}

}  // namespace vm
