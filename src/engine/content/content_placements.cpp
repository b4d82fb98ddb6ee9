// Places a copy of a template with its overrides; cycles and unmatched overrides are errors.
#include <algorithm>
#include <set>

#include "engine/content/content_loading.h"

namespace vm::content {

namespace {

// The overrides of enclosing placements that reach into this one, seen from its copy's root.
void InheritOverrides(const std::vector<Override>* outer, const std::string& relativePath,
                      std::vector<Override>& overrides) {
    // There is nothing to inherit when no enclosing placement surrounds this one.
    if (!outer) {
        return;
    }
    for (const Override& o : *outer) {
        // Paths are rewritten to start at the nested copy's root. For a placement at "Body", an
        // override of "Body" becomes "" and one of "Body/Hand" becomes "Hand"; "Bodyguard" is left
        // out because the slash is part of the test. The copies keep the same `used` pointer, so a
        // match in the nested copy counts for the placement that wrote the override.
        if (o.path == relativePath) {
            overrides.push_back({"", o.node, o.origin, o.used});
        } else if (relativePath.empty()) {
            overrides.push_back(o);
        } else if (o.path.starts_with(relativePath + "/")) {
            overrides.push_back({o.path.substr(relativePath.size() + 1), o.node, o.origin, o.used});
        }
    }
}

}  // namespace

// Checks the placement's members and finds its template; creates nothing. The node must have a
// "template" member, which BuildNode has tested: reading a missing key from a const Json is not
// allowed.
bool Loader::FindPlacedTemplate(const Json& node, const Source& file, const std::string& path,
                                const Source*& placed) {
    static const std::set<std::string, std::less<>> kMembers = {"template", "name", "active",
                                                                "transform", "overrides"};
    for (const auto& [key, value] : node.items()) {
        if (!kMembers.contains(key)) {
            return Fail(file, path + "/" + key,
                        "unknown placement member " + Quote(key) +
                            " (template, name, active, transform, overrides)");
        }
    }
    const Json& templateName = node["template"];
    if (!templateName.is_string()) {
        return Fail(file, path + "/template", "expected a template name");
    }
    const std::string& tname = templateName.get_ref<const std::string&>();
    // The order of template files does not matter, because ReadFiles has stored all of them before
    // the first placement is built.
    const auto found = templates_.find(tname);
    if (found == templates_.end()) {
        return Fail(file, path + "/template", "no template " + Quote(tname));
    }
    // placing_ lists the templates being expanded right now, outermost first. If a places b and b
    // places a, building a reaches the second a with {a, b} and reports "a -> b -> a". Placing one
    // template twice side by side is fine, as its name is popped in between.
    if (std::find(placing_.begin(), placing_.end(), tname) != placing_.end()) {
        std::string chain;
        for (const std::string& t : placing_) {
            chain += t + " -> ";
        }
        return Fail(file, path + "/template",
                    "templates place each other in a cycle: " + chain + tname);
    }
    placed = &found->second;
    return true;
}

// Checks the shape of one override. The values of tag, layer, transform and active are checked
// later, when ApplyCommon applies them to a matching object. `target` must come in empty, since a
// missing "path" leaves it so and thereby means the copy's root.
bool Loader::ReadOverride(const Json& o, const Source& file, const std::string& opath,
                          std::string& target) {
    if (!o.is_object()) {
        return Fail(file, opath, "expected an override {\"path\": ..., ...}");
    }
    for (const auto& [key, value] : o.items()) {
        static const std::set<std::string, std::less<>> kOverride = {
            "path", "component", "enabled", "fields", "active", "tag", "layer", "transform"};
        if (!kOverride.contains(key)) {
            return Fail(file, opath + "/" + key,
                        "unknown override member " + Quote(key) +
                            " (path, component, enabled, fields, active, tag, layer, "
                            "transform)");
        }
    }
    if (auto p = o.find("path"); p != o.end()) {
        if (!p->is_string()) {
            return Fail(file, opath + "/path", "expected a path below the placed copy");
        }
        target = p->get<std::string>();
    }
    // Brought to the form of NodeSite::relativePath, which has no leading "./": "./Body/Hand"
    // becomes "Body/Hand" and "." becomes "". Without this the exact comparison in BuildObject
    // would not match.
    if (target == ".") {
        target.clear();
    } else if (target.starts_with("./")) {
        target.erase(0, 2);
    }
    const auto comp = o.find("component");
    if (comp != o.end() && (!comp->is_string() || !TypeRegistry::Find(comp->get<std::string>()))) {
        return Fail(file, opath + "/component", "unknown component type " + comp->dump());
    }
    if ((o.contains("fields") || o.contains("enabled")) && comp == o.end()) {
        return Fail(file, opath, "an override of fields or enabled names its \"component\"");
    }
    if (auto f = o.find("fields"); f != o.end() && !f->is_object()) {
        return Fail(file, opath + "/fields", "expected an object of field values");
    }
    return true;
}

// Appends one entry to `overrides` and one to `ownFlags` per override. Both must be empty on
// entry, because BuildPlacement later pairs them by index.
bool Loader::ReadOverrides(const Json& node, const Source& file, const std::string& path,
                           const NodeSite& site, GameObject*& copyRoot,
                           std::vector<Override>& overrides, std::vector<bool*>& ownFlags) {
    const auto it = node.find("overrides");
    if (it == node.end()) {
        return true;
    }
    if (!it->is_array()) {
        return Fail(file, path + "/overrides", "expected a list of overrides");
    }
    for (size_t i = 0; i < it->size(); ++i) {
        const Json& o = (*it)[i];
        const std::string opath = path + "/overrides/" + std::to_string(i);
        std::string target;
        if (!ReadOverride(o, file, opath, target)) {
            return false;
        }
        // The flag lives in the loader, not in the Override, because InheritOverrides copies
        // overrides into nested placements and a match there has to be visible here.
        bool* used = &usedFlags_.emplace_back(false);
        ownFlags.push_back(used);
        // The origin is the place where the override is written: one in the scene file may refer
        // to scene objects with "/", although it changes a template's copy. Its "./" paths start
        // at the copy's root, which is still null now, so the slot's address is stored.
        overrides.push_back(
            {target, &o, Origin{&file, opath, &copyRoot, site.inTemplateFile}, used});
    }
    return true;
}

// The result holds pointers to `overrides`, `name`, `file` and the root slot, so these must
// outlive the build of the copy. Relative paths start afresh at the copy's root, while the parent
// is the one the placement itself had.
Loader::NodeSite Loader::PlacedRootSite(const Json& node, const Source& file,
                                        const std::string& path, const NodeSite& site,
                                        GameObject*& copyRoot,
                                        const std::vector<Override>& overrides,
                                        const std::string& name) {
    NodeSite inner;
    inner.parent = site.parent;
    inner.templateRoot = site.templateRoot;
    inner.expansionRoot = &copyRoot;
    inner.relativeRoot = &copyRoot;
    inner.relativePath = "";
    inner.inTemplateFile = true;
    inner.overrides = &overrides;
    inner.name = &name;
    inner.placementFile = &file;
    inner.placementPath = path;
    if (auto it = node.find("transform"); it != node.end()) {
        inner.transform = &*it;
    }
    if (auto it = node.find("active"); it != node.end()) {
        inner.active = &*it;
    }
    return inner;
}

// Expands the template's JSON again for each copy instead of cloning the object made by
// BuildTemplates, so a template can be placed before its own turn to be built.
bool Loader::BuildPlacement(const Json& node, const Source& file, const std::string& path,
                            const NodeSite& site, GameObject** built) {
    const Source* found = nullptr;
    if (!FindPlacedTemplate(node, file, path, found)) {
        return false;
    }
    const std::string& tname = node["template"].get_ref<const std::string&>();
    std::string name = site.name ? *site.name : tname;
    if (auto it = node.find("name"); it != node.end()) {
        if (!it->is_string() || it->get<std::string>().empty()) {
            return Fail(file, path + "/name", "expected a name");
        }
        name = it->get<std::string>();
    }

    // The copy's root, once made, is where this placement's "./" paths start.
    GameObject*& copyRoot = rootSlots_.emplace_back(nullptr);

    // Overrides of this placement, then those of enclosing placements that reach into it: the
    // later ones win.
    std::vector<Override> overrides;
    std::vector<bool*> ownFlags;
    if (!ReadOverrides(node, file, path, site, copyRoot, overrides, ownFlags)) {
        return false;
    }
    // Must follow ReadOverrides: the placement's own overrides then stay at the front, where their
    // indexes agree with ownFlags.
    InheritOverrides(site.overrides, site.relativePath, overrides);

    const Source& placed = *found;
    const NodeSite inner = PlacedRootSite(node, file, path, site, copyRoot, overrides, name);
    placing_.push_back(tname);
    // The path restarts at "" because errors inside the copy are located in the template's own
    // file.
    const bool ok = BuildNode(placed.json, placed, "", inner, built);
    placing_.pop_back();
    if (!ok) {
        // Each enclosing placement adds its own note as the failure passes outwards, so the notes
        // read from the innermost placement to the outermost.
        if (!error_.empty() && &placed != &file) {
            error_ += " (placed by " + file.name + ": " + path + ")";
        }
        return false;
    }
    // Set when this placement is itself the root of a template: the enclosing slot then gets the
    // object made here.
    if (site.expansionRoot) {
        *site.expansionRoot = *built;
    }
    // Just this placement's own overrides are checked; inherited ones are left to the placement
    // that wrote them. With two own and one inherited, indexes 0 and 1 are tested. It has to wait
    // until the whole copy is built, as a match may come from the deepest child.
    for (size_t i = 0; i < ownFlags.size(); ++i) {
        if (!*ownFlags[i]) {
            const Override& o = overrides[i];
            return Fail(file, o.origin.path + "/path",
                        "no object at " + Quote(o.path.empty() ? "." : o.path) + " in " + tname);
        }
    }
    return true;
}

}  // namespace vm::content
