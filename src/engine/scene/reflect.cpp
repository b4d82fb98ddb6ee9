// The type registry and reflection lookups, colour values, and the content path of an object.
#include <map>

#include "platform/scene.h"

namespace vm {

namespace {
// Maps type names to their descriptions and answers questions about a type by walking its chain of
// bases. The same descriptions drive loading and copying, so lookups hand out pointers to the
// registered data rather than copies. The rest turns text into values and objects into text: enum
// name lists, colours, shortened error messages and the path that identifies an object in its
// hierarchy.
std::map<std::string, const TypeInfo*, std::less<>>& Registry() {
    static std::map<std::string, const TypeInfo*, std::less<>> registry;
    return registry;
}
}  // namespace

void TypeRegistry::Register(const TypeInfo& type) {
    // Keeps the address, so the description must outlive the registry's use of it. A later type of
    // the same name replaces the earlier one.
    Registry()[type.name] = &type;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (const auto& [name, type] : Registry()) {
        out.push_back(type);
    }
    return out;
}

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    // Starts at the most derived type, so its field hides a base's field of the same name.
    // FindProperty and FindOperation search in the same order.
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

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        // Compares addresses, not names, so each type needs a single TypeInfo. A type counts as
        // being itself.
        if (t == &other) {
            return true;
        }
    }
    return false;
}

void TypeInfo::ForEachField(const std::function<void(const FieldInfo&)>& visit) const {
    // Base fields come first, and a field hidden by name in a derived type is still visited.
    if (base) {
        base->ForEachField(visit);
    }
    for (const FieldInfo& f : fields) {
        visit(f);
    }
}

namespace detail {

// Returns false in every case, so a loader can report the error and fail in one return statement.
bool TypeError(std::string& err, const char* expected, const Json& got) {
    std::string shown = got.dump();
    if (shown.size() > 40) {
        // 37 characters and three dots make 40, the longest text shown whole.
        shown = shown.substr(0, 37) + "...";
    }
    err = std::string("expected ") + expected + ", got " + shown;
    return false;
}

// Blanks are dropped wherever they stand, and an empty name between two commas is kept: "A, B,,C"
// gives A, B, an empty name and C. A trailing comma adds nothing.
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

bool FieldTraits<Color>::Load(Color& out, const Json& j, LoadContext&, std::string& err) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        // Checking every digit first means std::stoi below cannot throw.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
            s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
            auto channel = [&](size_t at) {
                return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f;
            };
            // "#ff8000" gives 1, 128/255 (about 0.502) and 0, with alpha 1 as there is no fourth
            // pair.
            out = {channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f};
            return true;
        }
        return detail::TypeError(err, "a colour \"#rrggbb\" or [r, g, b, a]", j);
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) {
        return detail::TypeError(err, "a colour \"#rrggbb\" or [r, g, b, a]", j);
    }
    // Three numbers leave alpha at 1. Values are not clamped, and `out` is written only once all
    // have passed, so a failed load leaves it as it was.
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
    // Climbs to the root, gathering names from the leaf up, so they are appended in reverse. A
    // component of type Spin on Coin, under Row, gives "/Row/Coin:Spin", or "#Row/Coin:Spin" in a
    // template.
    const Transform* t = &go->transform();
    for (; t->parent(); t = t->parent()) {
        names.push_back(&t->gameObject().name());
    }
    std::string path =
        go->isTemplate() ? "#" + t->gameObject().name() : "/" + t->gameObject().name();
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        path += "/" + **it;
    }
    // A Transform gets the same path as its object, without a type suffix.
    if (comp && !dynamic_cast<const Transform*>(comp)) {
        path += ":" + comp->type().name;
    }
    return path;
}

}  // namespace vm
