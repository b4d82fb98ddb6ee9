// Adds an object's components and loads their fields; the last override of a field wins.
#include "engine/content/content_loading.h"

namespace vm::content {

namespace {

// Overrides aim at the first component of their type on the object.
std::vector<const Override*> OverridesOn(const TypeInfo& type,
                                         const std::vector<const Override*>& mine,
                                         std::vector<bool>& overrideMatched) {
    // Collects the overrides for one component in the order they were given and marks them as
    // taken. With two components of the same type and one override for it, the first component
    // gets the override and the second gets an empty list.
    std::vector<const Override*> onThis;
    for (size_t k = 0; k < mine.size(); ++k) {
        const auto ct = mine[k]->node->find("component");
        // An override without a "component" member is not aimed at a component and is passed over,
        // here and in the final check of BuildComponents.
        if (overrideMatched[k] || ct == mine[k]->node->end()) {
            continue;
        }
        const TypeInfo* wanted = TypeRegistry::Find(ct->get<std::string>());
        // IsA lets an override name a base type, which then lands on the first component derived
        // from it. An unknown type name matches nothing and is reported by BuildComponents at the
        // end.
        if (wanted && type.IsA(*wanted)) {
            overrideMatched[k] = true;
            onThis.push_back(mine[k]);
        }
    }
    return onThis;
}

// The last writer of a field wins; each field is read exactly once.
struct Pick {
    // Points into the parsed JSON rather than copying it, so the document has to outlive the pick.
    const Json* value;
    Origin origin;
};
using Picks = std::vector<std::pair<std::string, Pick>>;

// A repeated key replaces value and origin together, so an error names the place that supplied the
// winning value. The key keeps its first position, so overriding a field does not change the order
// in which fields are loaded.
void PickField(Picks& picks, const std::string& key, const Json& value, Origin origin) {
    for (auto& [k, p] : picks) {
        if (k == key) {
            p = {&value, std::move(origin)};
            return;
        }
    }
    picks.emplace_back(key, Pick{&value, std::move(origin)});
}

}  // namespace

// Checks the whole entry before adding anything to the object, so a rejected entry leaves no
// component behind. `type` is set for the caller, which needs it to match overrides; it is valid
// whenever the result is not null.
Component* Loader::AddContentComponent(GameObject& go, const Json& cj, const Source& file,
                                       const std::string& cpath, const TypeInfo*& type) {
    const auto fail = [&](const std::string& at, const std::string& message) -> Component* {
        Fail(file, at, message);
        return nullptr;
    };
    if (!cj.is_object()) {
        return fail(cpath, "expected a component {\"type\": ..., \"fields\": {...}}");
    }
    // Unknown members are errors, so a misspelt "feilds" is reported instead of silently leaving
    // the defaults.
    for (const auto& [key, value] : cj.items()) {
        if (key != "type" && key != "enabled" && key != "fields") {
            return fail(cpath + "/" + key,
                        "unknown component member " + Quote(key) + " (type, enabled, fields)");
        }
    }
    const auto typeIt = cj.find("type");
    if (typeIt == cj.end() || !typeIt->is_string()) {
        return fail(cpath + "/type", "every component needs a type");
    }
    const std::string& typeName = typeIt->get_ref<const std::string&>();
    type = TypeRegistry::Find(typeName);
    if (!type) {
        return fail(cpath + "/type", "unknown component type " + Quote(typeName));
    }
    if (type == &Transform::StaticType()) {
        return fail(cpath + "/type",
                    "the transform is written as the object's \"transform\" member");
    }
    if (!type->create) {
        return fail(cpath + "/type", typeName + " cannot be created");
    }
    Component* c = go.AddComponent(*type);
    if (!c) {
        return fail(cpath + "/type", typeName + " cannot be created");
    }
    return c;
}

// Works in two passes: first it gathers the winning value of every field, then it loads each one
// once. A field written as 1 in the entry and as 2 and 3 by two overrides is loaded once, as 3,
// with the last override's origin. A failure stops at once and does not undo what was already
// applied.
bool Loader::ConfigureComponent(Component& c, const Json& cj, const Source& file,
                                const std::string& cpath, const Origin& own,
                                const std::vector<const Override*>& onThis) {
    Picks picks;
    const Json* enabled = nullptr;
    Origin enabledOrigin = own;
    if (auto it = cj.find("enabled"); it != cj.end()) {
        enabled = &*it;
        enabledOrigin.path = cpath + "/enabled";
    }
    if (auto it = cj.find("fields"); it != cj.end()) {
        if (!it->is_object()) {
            return Fail(file, cpath + "/fields", "expected an object of field values");
        }
        for (const auto& [key, value] : it->items()) {
            Origin o = own;
            o.path = cpath + "/fields/" + key;
            PickField(picks, key, value, std::move(o));
        }
    }
    for (const Override* ov : onThis) {
        if (auto it = ov->node->find("enabled"); it != ov->node->end()) {
            enabled = &*it;
            // The origin moves along with the value, so a wrong flag is reported at the override
            // rather than at the component's own entry.
            enabledOrigin = ov->origin;
            enabledOrigin.path += "/enabled";
        }
        if (auto it = ov->node->find("fields"); it != ov->node->end()) {
            for (const auto& [key, value] : it->items()) {
                Origin o = ov->origin;
                o.path += "/fields/" + key;
                PickField(picks, key, value, std::move(o));
            }
        }
    }
    // The enabled flag is applied before any field is loaded. The "type" lookup cannot fail, since
    // AddContentComponent has already required a string there.
    if (enabled &&
        !ApplyEnabled(c, *enabled, enabledOrigin, cj.at("type").get_ref<const std::string&>())) {
        return false;
    }
    for (auto& [key, p] : picks) {
        if (!LoadField(c, key, *p.value, p.origin)) {
            return false;
        }
    }
    return true;
}

// The value's kind is checked before the component's, so a non-boolean gets the "expected true or
// false" message even on a component that has no flag.
bool Loader::ApplyEnabled(Component& c, const Json& enabled, const Origin& origin,
                          const std::string& typeName) {
    auto* behaviour = dynamic_cast<Behaviour*>(&c);
    if (!enabled.is_boolean()) {
        return Fail(*origin.file, origin.path, "expected true or false");
    }
    if (!behaviour) {
        return Fail(*origin.file, origin.path,
                    typeName + " is not a behaviour and has no enabled flag");
    }
    behaviour->setEnabled(enabled.get<bool>());
    return true;
}

// Takes the components in list order, finishing each one's fields before adding the next, so a
// reference to a later component has to wait for a deferred fixup. A null `components` means the
// node has none, yet overrides in `mine` are still checked.
bool Loader::BuildComponents(GameObject& go, const Json* components, const Source& file,
                             const std::string& path, const NodeSite& site,
                             const std::vector<const Override*>& mine) {
    // The path stays empty here; ConfigureComponent fills it in for each value on its own copy.
    const Origin own{&file, "", site.relativeRoot, site.inTemplateFile};
    std::vector<bool> overrideMatched(mine.size(), false);
    if (components && !components->is_array()) {
        return Fail(file, path + "/components", "expected a list of components");
    }
    const size_t count = components ? components->size() : 0;
    for (size_t i = 0; i < count; ++i) {
        const Json& cj = (*components)[i];
        const std::string cpath = path + "/components/" + std::to_string(i);
        const TypeInfo* type = nullptr;
        Component* c = AddContentComponent(go, cj, file, cpath, type);
        if (!c) {
            return false;
        }
        const std::vector<const Override*> onThis = OverridesOn(*type, mine, overrideMatched);
        if (!ConfigureComponent(*c, cj, file, cpath, own, onThis)) {
            return false;
        }
    }
    // Runs only after every component has had its chance to take an override. What is still
    // unmatched names a component the object lacks, and the load fails rather than dropping the
    // change.
    for (size_t k = 0; k < mine.size(); ++k) {
        const auto ct = mine[k]->node->find("component");
        if (ct != mine[k]->node->end() && !overrideMatched[k]) {
            return Fail(*mine[k]->origin.file, mine[k]->origin.path + "/component",
                        "no " + ct->get<std::string>() + " component on " +
                            Quote(mine[k]->path.empty() ? "." : mine[k]->path));
        }
    }
    return true;
}

// Finds the field by name in the component's type and lets the field's own loader read the value;
// that loader's message is reported at the value's origin.
bool Loader::LoadField(Component& c, const std::string& key, const Json& value,
                       const Origin& origin) {
    const FieldInfo* field = c.type().FindField(key);
    if (!field) {
        return Fail(*origin.file, origin.path, c.type().name + " has no field " + Quote(key));
    }
    if (field->runtime) {
        return Fail(*origin.file, origin.path,
                    c.type().name + "." + key + " is run-time state the game keeps, not content");
    }
    // The context is kept in the loader, not on the stack, because a deferred fixup runs long
    // after this call and still points to it. contexts_ is a deque, so adding more contexts does
    // not move the earlier ones; a vector could leave those pointers dangling.
    FieldContext& ctx = contexts_.emplace_back(*this, origin, value);
    std::string err;
    if (!field->load(c, value, ctx, err)) {
        return Fail(*origin.file, origin.path, err);
    }
    return true;
}

}  // namespace vm::content
