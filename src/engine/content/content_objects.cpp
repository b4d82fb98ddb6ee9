// Builds content objects: names, tags, layers, transforms, active flags, children, overrides.
#include <set>

#include "engine/content/content_loading.h"

namespace vm::content {

namespace {

// A value without references (transforms): nothing may be deferred.
class PlainContext final : public LoadContext {
  public:
    // Reached when a trait asks for a reference while reading a Vector3 or Quaternion; the text
    // set here is what ApplyTransform hands to Fail.
    Object* ResolveReference(const std::string&, const TypeInfo*, std::string& error) override {
        error = "references are not allowed here";
        return nullptr;
    }
    // Runs the fixup on the spot instead of queueing it: this context is a local of
    // ApplyTransform, so it is gone before RunFixups starts.
    void Defer(std::function<bool(std::string&)> fixup) override {
        std::string error;
        fixup(error);
    }
};

}  // namespace

// The parent is tested first, so anything below a root becomes a child, inside templates too;
// templateRoot matters just for an object without a parent. The counter feeds the limit in
// BuildNode and takes in template objects as well as placed copies.
GameObject& Loader::NewObject(const std::string& name, const NodeSite& site) {
    ++objectsCreated_;
    if (site.parent) {
        return scene_.CreateObject(name, site.parent);
    }
    if (site.templateRoot) {
        return scene_.CreateTemplate(name);
    }
    // A scene root stays inactive until every file has been read and resolved.
    GameObject& go = scene_.CreateObject(name);
    go.SetActive(false);
    // The flag is the state the root gets at the end of Loader::Run: true unless ApplyActive
    // writes another value before then.
    sceneRoots_.emplace_back(&go, true);
    return go;
}

// Accepts a number or a name. Names work here because ReadFiles runs DefineLayers before any
// object is built.
bool Loader::ApplyLayer(GameObject& go, const Json& value, const Source& file,
                        const std::string& path) {
    if (value.is_number_integer()) {
        // Read as 64 bits so that a number such as 4294967296 fails the range check instead of
        // being cut to 0 by a 32-bit int.
        const int64_t n = value.get<int64_t>();
        if (n < 0 || n > 31) {
            return Fail(file, path, "a layer number is 0 to 31");
        }
        go.setLayer(static_cast<int>(n));
        return true;
    }
    if (!value.is_string()) {
        return Fail(file, path, "expected a layer name");
    }
    const int layer = Scene::NameToLayer(value.get<std::string>());
    if (layer < 0) {
        return Fail(file, path, "unknown layer " + value.dump());
    }
    go.setLayer(layer);
    return true;
}

// For a scene root only the pending flag in sceneRoots_ changes, since activating it here would
// come before its references are resolved. Other objects are set directly. A later call replaces
// the earlier value, so a template's true followed by an override's false leaves false.
bool Loader::ApplyActive(GameObject& go, const Json& value, const Source& file,
                         const std::string& path) {
    if (!value.is_boolean()) {
        return Fail(file, path, "expected true or false");
    }
    for (auto& [root, active] : sceneRoots_) {
        if (root == &go) {
            active = value.get<bool>();
            return true;
        }
    }
    go.SetActive(value.get<bool>());
    return true;
}

// Writes just the members that are present. BuildObject relies on this when it calls more than
// once for one object: a second node holding only "position" keeps the rotation and scale set by
// the first.
bool Loader::ApplyTransform(Transform& t, const Json& node, const Source& file,
                            const std::string& path) {
    if (!node.is_object()) {
        return Fail(file, path, "expected an object with position, rotation and scale");
    }
    PlainContext plain;
    for (const auto& [key, value] : node.items()) {
        std::string err;
        const std::string at = path + "/" + key;
        if (key == "position" || key == "scale") {
            Vector3 v;
            if (!FieldTraits<Vector3>::Load(v, value, plain, err)) {
                // Fail moves a leading member name from the message into the path: ".x: bad" at
                // "/transform/position" is reported as "/transform/position/x: bad".
                return Fail(file, at, err);
            }
            key == "position" ? t.setLocalPosition(v) : t.setLocalScale(v);
        } else if (key == "rotation") {
            Quaternion q;
            if (!FieldTraits<Quaternion>::Load(q, value, plain, err)) {
                return Fail(file, at, err);
            }
            t.setLocalRotation(q);
        } else {
            return Fail(file, at, "unknown transform member (position, rotation, scale)");
        }
    }
    return true;
}

// Used for an object's own node and for override nodes alike. An absent member leaves the object
// as it was, so calls can be stacked. Other members are ignored here; BuildObject and ReadOverride
// have already refused unknown ones.
bool Loader::ApplyCommon(GameObject& go, const Json& node, const Source& file,
                         const std::string& path) {
    if (auto it = node.find("tag"); it != node.end()) {
        if (!it->is_string() || it->get<std::string>().empty()) {
            return Fail(file, path + "/tag", "expected a tag name");
        }
        go.setTag(it->get<std::string>());
    }
    if (auto it = node.find("layer"); it != node.end()) {
        if (!ApplyLayer(go, *it, file, path + "/layer")) {
            return false;
        }
    }
    if (auto it = node.find("transform"); it != node.end()) {
        if (!ApplyTransform(go.transform(), *it, file, path + "/transform")) {
            return false;
        }
    }
    if (auto it = node.find("active"); it != node.end()) {
        if (!ApplyActive(go, *it, file, path + "/active")) {
            return false;
        }
    }
    return true;
}

// Objects, children and placements all enter through here, so both limits hold everywhere. A
// placement takes two levels, one for itself and one for the template's root: placed directly in
// the scene's list it enters at depth 0, the root at 1 and the root's children at 2.
bool Loader::BuildNode(const Json& node, const Source& file, const std::string& path,
                       const NodeSite& site, GameObject** built) {
    if (!node.is_object()) {
        return Fail(file, path, "expected an object or a template placement");
    }
    // Counted across placements too: a template may place one that places another.
    if (objectDepth_ >= kMaxObjectDepth) {
        return Fail(file, path,
                    "objects nested more than " + std::to_string(kMaxObjectDepth) + " deep");
    }
    // The depth limit does not bound the total: six templates in a row, each placing the next ten
    // times, would make 100000 copies of the last one while staying shallow.
    if (objectsCreated_ >= kMaxObjectsPerLoad) {
        return Fail(file, path,
                    "the content would create more than " + std::to_string(kMaxObjectsPerLoad) +
                        " objects (templates placed in templates too many times)");
    }
    ++objectDepth_;
    // The "template" key alone decides. A node that has it and also "children" or "components" is
    // then refused by the member check in FindPlacedTemplate.
    const bool ok = node.contains("template") ? BuildPlacement(node, file, path, site, built)
                                              : BuildObject(node, file, path, site, built);
    --objectDepth_;
    return ok;
}

// Writes values in rising priority: the node's own, those the site carries from a placement, then
// matching overrides in list order. `built` is set as soon as the object exists, so after a
// failure it may point to an unfinished one.
bool Loader::BuildObject(const Json& node, const Source& file, const std::string& path,
                         const NodeSite& site, GameObject** built) {
    static const std::set<std::string, std::less<>> kMembers = {
        "name", "tag", "layer", "active", "transform", "components", "children"};
    // Checked before NewObject, so a misspelt member stops the load without creating the object.
    for (const auto& [key, value] : node.items()) {
        if (!kMembers.contains(key)) {
            return Fail(file, path + "/" + key,
                        "unknown object member " + Quote(key) +
                            " (name, tag, layer, active, transform, components, children)");
        }
    }
    const auto nameIt = node.find("name");
    const bool hasName =
        nameIt != node.end() && nameIt->is_string() && !nameIt->get<std::string>().empty();
    // A site name lets the node leave its name out, but a "name" that is present and empty or not
    // a string is an error even then.
    if (!hasName && (!site.name || nameIt != node.end())) {
        return Fail(file, path + "/name", "every object needs a name");
    }
    const std::string& name = site.name ? *site.name : nameIt->get_ref<const std::string&>();

    GameObject& go = NewObject(name, site);
    *built = &go;
    // Filled in before the components are built, because "./" references are looked up through
    // this slot.
    if (site.expansionRoot) {
        *site.expansionRoot = &go;
    }
    if (!ApplyCommon(go, node, file, path)) {
        return false;
    }
    // What the placement says about its copy's root comes after the template's own values.
    if (site.transform && !ApplyTransform(go.transform(), *site.transform, *site.placementFile,
                                          site.placementPath + "/transform")) {
        return false;
    }
    if (site.active &&
        !ApplyActive(go, *site.active, *site.placementFile, site.placementPath + "/active")) {
        return false;
    }

    std::vector<const Override*> mine;
    if (site.overrides) {
        for (const Override& o : *site.overrides) {
            // Paths must match exactly; the copy's root has the empty path. Siblings with the same
            // name share a path, so one override reaches each of them. The mark goes through a
            // pointer, so the placement that wrote the override sees it.
            if (o.path == site.relativePath) {
                *o.used = true;
                mine.push_back(&o);
            }
        }
    }
    for (const Override* o : mine) {
        if (!ApplyCommon(go, *o->node, *o->origin.file, o->origin.path)) {
            return false;
        }
    }

    const auto compIt = node.find("components");
    // `mine` goes along even when the node lists no components, since an override can name a
    // component.
    if (!BuildComponents(go, compIt == node.end() ? nullptr : &*compIt, file, path, site, mine)) {
        return false;
    }

    return BuildChildren(go, node, file, path, site);
}

// Builds the children in list order and stops at the first failure, leaving those already made in
// place.
bool Loader::BuildChildren(GameObject& go, const Json& node, const Source& file,
                           const std::string& path, const NodeSite& site) {
    const auto it = node.find("children");
    if (it == node.end()) {
        return true;
    }
    if (!it->is_array()) {
        return Fail(file, path + "/children", "expected a list of objects");
    }
    for (size_t i = 0; i < it->size(); ++i) {
        const Json& child = (*it)[i];
        const std::string childPath = path + "/children/" + std::to_string(i);
        // This name only serves to match overrides. A placement without a name goes by its
        // template's name. If nothing usable is found it stays empty, and BuildNode then reports
        // the child as an error.
        std::string childName;
        if (child.is_object()) {
            if (auto n = child.find("name"); n != child.end() && n->is_string()) {
                childName = n->get<std::string>();
            } else if (auto t = child.find("template"); t != child.end() && t->is_string()) {
                childName = t->get<std::string>();
            }
        }
        // Only what holds for the whole subtree is handed down. The placement's name, transform,
        // active and root slot belong to the copy's root and must not reach its children.
        NodeSite childSite;
        childSite.parent = &go.transform();
        childSite.relativeRoot = site.relativeRoot;
        childSite.relativePath = JoinPath(site.relativePath, childName);
        childSite.inTemplateFile = site.inTemplateFile;
        childSite.overrides = site.overrides;
        GameObject* childObject = nullptr;
        if (!BuildNode(child, file, childPath, childSite, &childObject)) {
            return false;
        }
    }
    return true;
}

}  // namespace vm::content
