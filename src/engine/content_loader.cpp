#include "engine/content_loader.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <set>

#include "platform/scene.h"
#include "platform/storage.h"

namespace vm {

namespace {

struct Source {
    std::string name;  // as errors show it
    Json json;
};

// Where a value was written, for error messages and for what its references may name.
struct Origin {
    const Source* file = nullptr;
    std::string path;  // JSON pointer inside the file
    // The root "./" paths start from: the template, or the placed copy, that holds the value.
    // Null for the scene's own objects. The slot is filled once that root exists.
    GameObject* const* relativeRoot = nullptr;
    bool inTemplateFile = false;
};

class Loader;

// The context of one field's value: references resolve from where the value was written.
class FieldContext final : public LoadContext {
  public:
    FieldContext(Loader& loader, Origin origin, const Json& value)
        : loader_(loader), origin_(std::move(origin)), value_(value) {}
    Object* ResolveReference(const std::string& path, const TypeInfo* wanted,
                             std::string& error) override;
    void Defer(std::function<bool(std::string& error)> fixup) override;
    const Origin& origin() const { return origin_; }
    // Where the reference that failed last sits: inside a list or record, down to its element.
    std::string ErrorPath() const { return origin_.path + failedAt_; }

  private:
    Loader& loader_;
    Origin origin_;
    const Json& value_;
    std::string failedAt_;
};

// The JSON pointer, below `value`, of the first string equal to `text`.
bool FindString(const Json& value, const std::string& text, std::string& at) {
    if (value.is_string()) {
        return value.get_ref<const std::string&>() == text;
    }
    if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) {
            if (FindString(value[i], text, at)) {
                at = "/" + std::to_string(i) + at;
                return true;
            }
        }
    } else if (value.is_object()) {
        for (const auto& [key, item] : value.items()) {
            if (FindString(item, text, at)) {
                at = "/" + key + at;
                return true;
            }
        }
    }
    return false;
}

// A value without references (transforms): nothing may be deferred.
class PlainContext final : public LoadContext {
  public:
    Object* ResolveReference(const std::string&, const TypeInfo*, std::string& error) override {
        error = "references are not allowed here";
        return nullptr;
    }
    void Defer(std::function<bool(std::string&)> fixup) override {
        std::string error;
        fixup(error);
    }
};

// An override of a placement, as seen from the placed copy that it currently applies to.
struct Override {
    std::string path;  // below the current copy's root; "" is the root
    const Json* node;
    Origin origin;  // origin.path is the override's own JSON path
    bool* used;
};

// Turns the ".member: " and "[i]: " prefixes that record and list traits put on their errors
// into JSON pointer segments.
void SplitNestedError(std::string& path, std::string& message) {
    for (;;) {
        if (message.size() > 1 && message[0] == '.') {
            const size_t colon = message.find(": ");
            if (colon == std::string::npos) {
                return;
            }
            path += '/';
            path.append(message, 1, colon - 1);
            message.erase(0, colon + 2);
        } else if (message.size() > 1 && message[0] == '[') {
            const size_t close = message.find("]: ");
            if (close == std::string::npos) {
                return;
            }
            path += '/';
            path.append(message, 1, close - 1);
            message.erase(0, close + 3);
        } else {
            return;
        }
    }
}

std::string Quote(std::string_view s) {
    return Json(std::string(s)).dump();
}

std::string JoinPath(const std::string& base, const std::string& name) {
    return base.empty() ? name : base + "/" + name;
}

// Nesting beyond these is a content error: every walk over a file or over the objects it makes
// recurses, and a deep enough file would otherwise overflow the stack.
constexpr size_t kMaxJsonDepth = 256;
constexpr int kMaxObjectDepth = 64;
// Templates placed within templates multiply: ten copies of ten copies eight levels deep are a
// hundred million objects. The shipped content creates a few thousand.
constexpr size_t kMaxObjectsPerLoad = 100000;

// How deep arrays and objects nest in `root`, walked without recursion; stops counting past
// `limit`.
size_t JsonDepth(const Json& root, size_t limit) {
    std::vector<std::pair<const Json*, size_t>> stack{{&root, 1}};
    size_t deepest = 0;
    while (!stack.empty()) {
        auto [value, depth] = stack.back();
        stack.pop_back();
        if (!value->is_structured()) {
            continue;
        }
        deepest = std::max(deepest, depth);
        if (deepest > limit) {
            return deepest;
        }
        for (const Json& item : *value) {
            stack.emplace_back(&item, depth + 1);
        }
    }
    return deepest;
}

class Loader {
  public:
    explicit Loader(Scene& scene) : scene_(scene) {}

    bool Run(const std::vector<ContentFile>& templates, const ContentFile& sceneFile,
             std::string& error, ContentStats* stats);

    Object* Resolve(const Origin& origin, const std::string& path, const TypeInfo* wanted,
                    std::string& error) const;
    void AddFixup(const FieldContext* ctx, std::function<bool(std::string&)> fixup) {
        fixups_.push_back({ctx, std::move(fixup)});
    }

  private:
    struct Fixup {
        const FieldContext* ctx;
        std::function<bool(std::string&)> run;
    };
    // What the caller of BuildNode decides about the object a node becomes.
    struct NodeSite {
        Transform* parent = nullptr;           // null: a root
        bool templateRoot = false;             // a root made with CreateTemplate
        GameObject** expansionRoot = nullptr;  // filled with the node's object when set
        GameObject* const* relativeRoot = nullptr;
        std::string relativePath;  // below the current copy's root ("" for the root)
        bool inTemplateFile = false;
        const std::vector<Override>* overrides = nullptr;
        // From a placement, for the root of the placed copy.
        const std::string* name = nullptr;
        const Json* transform = nullptr;
        const Json* active = nullptr;
        const Source* placementFile = nullptr;
        std::string placementPath;
    };

    bool Fail(const Source& file, const std::string& path, const std::string& message) {
        if (error_.empty()) {
            std::string p = path;
            std::string m = message;
            SplitNestedError(p, m);
            error_ = file.name + ": " + (p.empty() ? "/" : p) + ": " + m;
            // Names come from the file as they stand: a line break in one must not break the
            // one-line message.
            for (size_t i = 0; i < error_.size(); ++i) {
                if (error_[i] == '\n' || error_[i] == '\r') {
                    error_.replace(i, 1, error_[i] == '\n' ? "\\n" : "\\r");
                    ++i;
                }
            }
        }
        return false;
    }

    bool Parse(const ContentFile& file, Source& out);
    bool DefineLayers(const Source& scene);
    bool BuildNode(const Json& node, const Source& file, const std::string& path,
                   const NodeSite& site, GameObject** built);
    bool BuildObject(const Json& node, const Source& file, const std::string& path,
                     const NodeSite& site, GameObject** built);
    bool BuildPlacement(const Json& node, const Source& file, const std::string& path,
                        const NodeSite& site, GameObject** built);
    bool ApplyCommon(GameObject& go, const Json& node, const Source& file, const std::string& path);
    bool ApplyTransform(Transform& t, const Json& node, const Source& file,
                        const std::string& path);
    bool ApplyLayer(GameObject& go, const Json& value, const Source& file, const std::string& path);
    bool ApplyActive(GameObject& go, const Json& value, const Source& file,
                     const std::string& path);
    bool BuildComponents(GameObject& go, const Json* components, const Source& file,
                         const std::string& path, const NodeSite& site,
                         const std::vector<const Override*>& mine);
    bool LoadField(Component& c, const std::string& key, const Json& value, const Origin& origin);
    GameObject& NewObject(const std::string& name, const NodeSite& site);

    Scene& scene_;
    std::map<std::string, Source, std::less<>> templates_;
    std::vector<std::string> placing_;  // templates being expanded, outermost first
    int objectDepth_ = 0;               // BuildNode calls under way
    size_t objectsCreated_ = 0;         // by this load, templates' objects included
    std::deque<GameObject*> rootSlots_;
    std::deque<bool> usedFlags_;
    std::deque<FieldContext> contexts_;
    std::vector<Fixup> fixups_;
    std::vector<std::pair<GameObject*, bool>> sceneRoots_;  // built inactive; active in content?
    std::string error_;
};

Object* FieldContext::ResolveReference(const std::string& path, const TypeInfo* wanted,
                                       std::string& error) {
    Object* found = loader_.Resolve(origin_, path, wanted, error);
    failedAt_.clear();
    if (!found) {
        FindString(value_, path, failedAt_);
    }
    return found;
}

void FieldContext::Defer(std::function<bool(std::string& error)> fixup) {
    loader_.AddFixup(this, std::move(fixup));
}

Object* Loader::Resolve(const Origin& origin, const std::string& path, const TypeInfo* wanted,
                        std::string& error) const {
    if (origin.inTemplateFile && path.starts_with("/")) {
        error = "a template cannot refer to an object of the scene (" + Quote(path) + ")";
        return nullptr;
    }
    return ResolveContentPath(scene_, path, wanted,
                              origin.relativeRoot ? *origin.relativeRoot : nullptr, error);
}

bool Loader::Parse(const ContentFile& file, Source& out) {
    out.name = file.displayName;
    try {
        out.json = Json::parse(file.text);
    } catch (const Json::parse_error& e) {
        std::string what = e.what();
        // Drop the library's "[json.exception.parse_error.101] " tag.
        if (const size_t close = what.find("] "); what.starts_with("[") && close != what.npos) {
            what.erase(0, close + 2);
        }
        error_ = file.displayName + ": invalid JSON: " + what;
        return false;
    }
    if (!out.json.is_object()) {
        return Fail(out, "", "expected a JSON object");
    }
    if (JsonDepth(out.json, kMaxJsonDepth) > kMaxJsonDepth) {
        error_ = file.displayName + ": nested more than " + std::to_string(kMaxJsonDepth) +
                 " levels deep";
        return false;
    }
    return true;
}

bool Loader::DefineLayers(const Source& scene) {
    const auto it = scene.json.find("layers");
    if (it == scene.json.end()) {
        return true;
    }
    if (!it->is_object()) {
        return Fail(scene, "/layers", "expected an object of layer numbers to names");
    }
    for (const auto& [key, value] : it->items()) {
        const std::string path = "/layers/" + key;
        size_t used = 0;
        int index = -1;
        try {
            index = std::stoi(key, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != key.size() || index < 0 || index > 31) {
            return Fail(scene, path, "a layer number is 0 to 31, got " + Quote(key));
        }
        if (!value.is_string() || value.get<std::string>().empty()) {
            return Fail(scene, path, "expected a layer name");
        }
        Scene::DefineLayer(index, value.get<std::string>());
    }
    return true;
}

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
    sceneRoots_.emplace_back(&go, true);
    return go;
}

bool Loader::ApplyLayer(GameObject& go, const Json& value, const Source& file,
                        const std::string& path) {
    if (value.is_number_integer()) {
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
    if (objectsCreated_ >= kMaxObjectsPerLoad) {
        return Fail(file, path,
                    "the content would create more than " + std::to_string(kMaxObjectsPerLoad) +
                        " objects (templates placed in templates too many times)");
    }
    ++objectDepth_;
    const bool ok = node.contains("template") ? BuildPlacement(node, file, path, site, built)
                                              : BuildObject(node, file, path, site, built);
    --objectDepth_;
    return ok;
}

bool Loader::BuildObject(const Json& node, const Source& file, const std::string& path,
                         const NodeSite& site, GameObject** built) {
    static const std::set<std::string, std::less<>> kMembers = {
        "name", "tag", "layer", "active", "transform", "components", "children"};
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
    if (!hasName && (!site.name || nameIt != node.end())) {
        return Fail(file, path + "/name", "every object needs a name");
    }
    const std::string& name = site.name ? *site.name : nameIt->get_ref<const std::string&>();

    GameObject& go = NewObject(name, site);
    *built = &go;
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
    if (!BuildComponents(go, compIt == node.end() ? nullptr : &*compIt, file, path, site, mine)) {
        return false;
    }

    if (auto it = node.find("children"); it != node.end()) {
        if (!it->is_array()) {
            return Fail(file, path + "/children", "expected a list of objects");
        }
        for (size_t i = 0; i < it->size(); ++i) {
            const Json& child = (*it)[i];
            const std::string childPath = path + "/children/" + std::to_string(i);
            std::string childName;
            if (child.is_object()) {
                if (auto n = child.find("name"); n != child.end() && n->is_string()) {
                    childName = n->get<std::string>();
                } else if (auto t = child.find("template"); t != child.end() && t->is_string()) {
                    childName = t->get<std::string>();
                }
            }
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
    }
    return true;
}

bool Loader::BuildComponents(GameObject& go, const Json* components, const Source& file,
                             const std::string& path, const NodeSite& site,
                             const std::vector<const Override*>& mine) {
    const Origin own{&file, "", site.relativeRoot, site.inTemplateFile};
    std::vector<bool> overrideMatched(mine.size(), false);
    if (components && !components->is_array()) {
        return Fail(file, path + "/components", "expected a list of components");
    }
    const size_t count = components ? components->size() : 0;
    for (size_t i = 0; i < count; ++i) {
        const Json& cj = (*components)[i];
        const std::string cpath = path + "/components/" + std::to_string(i);
        if (!cj.is_object()) {
            return Fail(file, cpath, "expected a component {\"type\": ..., \"fields\": {...}}");
        }
        for (const auto& [key, value] : cj.items()) {
            if (key != "type" && key != "enabled" && key != "fields") {
                return Fail(file, cpath + "/" + key,
                            "unknown component member " + Quote(key) + " (type, enabled, fields)");
            }
        }
        const auto typeIt = cj.find("type");
        if (typeIt == cj.end() || !typeIt->is_string()) {
            return Fail(file, cpath + "/type", "every component needs a type");
        }
        const std::string& typeName = typeIt->get_ref<const std::string&>();
        const TypeInfo* type = TypeRegistry::Find(typeName);
        if (!type) {
            return Fail(file, cpath + "/type", "unknown component type " + Quote(typeName));
        }
        if (type == &Transform::StaticType()) {
            return Fail(file, cpath + "/type",
                        "the transform is written as the object's \"transform\" member");
        }
        if (!type->create) {
            return Fail(file, cpath + "/type", typeName + " cannot be created");
        }
        Component* c = go.AddComponent(*type);
        if (!c) {
            return Fail(file, cpath + "/type", typeName + " cannot be created");
        }

        // Overrides aim at the first component of their type on the object.
        std::vector<const Override*> onThis;
        for (size_t k = 0; k < mine.size(); ++k) {
            const auto ct = mine[k]->node->find("component");
            if (overrideMatched[k] || ct == mine[k]->node->end()) {
                continue;
            }
            const TypeInfo* wanted = TypeRegistry::Find(ct->get<std::string>());
            if (wanted && type->IsA(*wanted)) {
                overrideMatched[k] = true;
                onThis.push_back(mine[k]);
            }
        }

        // The last writer of a field wins; each field is read exactly once.
        struct Pick {
            const Json* value;
            Origin origin;
        };
        std::vector<std::pair<std::string, Pick>> picks;
        auto pick = [&](const std::string& key, const Json& value, Origin origin) {
            for (auto& [k, p] : picks) {
                if (k == key) {
                    p = {&value, std::move(origin)};
                    return;
                }
            }
            picks.emplace_back(key, Pick{&value, std::move(origin)});
        };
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
                pick(key, value, std::move(o));
            }
        }
        for (const Override* ov : onThis) {
            if (auto it = ov->node->find("enabled"); it != ov->node->end()) {
                enabled = &*it;
                enabledOrigin = ov->origin;
                enabledOrigin.path += "/enabled";
            }
            if (auto it = ov->node->find("fields"); it != ov->node->end()) {
                for (const auto& [key, value] : it->items()) {
                    Origin o = ov->origin;
                    o.path += "/fields/" + key;
                    pick(key, value, std::move(o));
                }
            }
        }
        if (enabled) {
            auto* behaviour = dynamic_cast<Behaviour*>(c);
            if (!enabled->is_boolean()) {
                return Fail(*enabledOrigin.file, enabledOrigin.path, "expected true or false");
            }
            if (!behaviour) {
                return Fail(*enabledOrigin.file, enabledOrigin.path,
                            typeName + " is not a behaviour and has no enabled flag");
            }
            behaviour->setEnabled(enabled->get<bool>());
        }
        for (auto& [key, p] : picks) {
            if (!LoadField(*c, key, *p.value, p.origin)) {
                return false;
            }
        }
    }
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
    FieldContext& ctx = contexts_.emplace_back(*this, origin, value);
    std::string err;
    if (!field->load(c, value, ctx, err)) {
        return Fail(*origin.file, origin.path, err);
    }
    return true;
}

bool Loader::BuildPlacement(const Json& node, const Source& file, const std::string& path,
                            const NodeSite& site, GameObject** built) {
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
    const auto found = templates_.find(tname);
    if (found == templates_.end()) {
        return Fail(file, path + "/template", "no template " + Quote(tname));
    }
    if (std::find(placing_.begin(), placing_.end(), tname) != placing_.end()) {
        std::string chain;
        for (const std::string& t : placing_) {
            chain += t + " -> ";
        }
        return Fail(file, path + "/template",
                    "templates place each other in a cycle: " + chain + tname);
    }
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
    if (auto it = node.find("overrides"); it != node.end()) {
        if (!it->is_array()) {
            return Fail(file, path + "/overrides", "expected a list of overrides");
        }
        for (size_t i = 0; i < it->size(); ++i) {
            const Json& o = (*it)[i];
            const std::string opath = path + "/overrides/" + std::to_string(i);
            if (!o.is_object()) {
                return Fail(file, opath, "expected an override {\"path\": ..., ...}");
            }
            for (const auto& [key, value] : o.items()) {
                static const std::set<std::string, std::less<>> kOverride = {
                    "path",   "component", "enabled", "fields",
                    "active", "tag",       "layer",   "transform"};
                if (!kOverride.contains(key)) {
                    return Fail(file, opath + "/" + key,
                                "unknown override member " + Quote(key) +
                                    " (path, component, enabled, fields, active, tag, layer, "
                                    "transform)");
                }
            }
            std::string target;
            if (auto p = o.find("path"); p != o.end()) {
                if (!p->is_string()) {
                    return Fail(file, opath + "/path", "expected a path below the placed copy");
                }
                target = p->get<std::string>();
            }
            if (target == ".") {
                target.clear();
            } else if (target.starts_with("./")) {
                target.erase(0, 2);
            }
            const auto comp = o.find("component");
            if (comp != o.end() &&
                (!comp->is_string() || !TypeRegistry::Find(comp->get<std::string>()))) {
                return Fail(file, opath + "/component", "unknown component type " + comp->dump());
            }
            if ((o.contains("fields") || o.contains("enabled")) && comp == o.end()) {
                return Fail(file, opath,
                            "an override of fields or enabled names its \"component\"");
            }
            if (auto f = o.find("fields"); f != o.end() && !f->is_object()) {
                return Fail(file, opath + "/fields", "expected an object of field values");
            }
            bool* used = &usedFlags_.emplace_back(false);
            ownFlags.push_back(used);
            overrides.push_back(
                {target, &o, Origin{&file, opath, &copyRoot, site.inTemplateFile}, used});
        }
    }
    if (site.overrides) {
        for (const Override& o : *site.overrides) {
            if (o.path == site.relativePath) {
                overrides.push_back({"", o.node, o.origin, o.used});
            } else if (site.relativePath.empty()) {
                overrides.push_back(o);
            } else if (o.path.starts_with(site.relativePath + "/")) {
                overrides.push_back(
                    {o.path.substr(site.relativePath.size() + 1), o.node, o.origin, o.used});
            }
        }
    }

    const Source& placed = found->second;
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
    placing_.push_back(tname);
    const bool ok = BuildNode(placed.json, placed, "", inner, built);
    placing_.pop_back();
    if (!ok) {
        if (!error_.empty() && &placed != &file) {
            error_ += " (placed by " + file.name + ": " + path + ")";
        }
        return false;
    }
    if (site.expansionRoot) {
        *site.expansionRoot = *built;
    }
    for (size_t i = 0; i < ownFlags.size(); ++i) {
        if (!*ownFlags[i]) {
            const Override& o = overrides[i];
            return Fail(file, o.origin.path + "/path",
                        "no object at " + Quote(o.path.empty() ? "." : o.path) + " in " + tname);
        }
    }
    return true;
}

bool Loader::Run(const std::vector<ContentFile>& templateFiles, const ContentFile& sceneFile,
                 std::string& error, ContentStats* stats) {
    Source scene;
    if (!Parse(sceneFile, scene)) {
        error = error_;
        return false;
    }
    for (const auto& [key, value] : scene.json.items()) {
        if (key != "layers" && key != "objects") {
            Fail(scene, "/" + key, "unknown member " + Quote(key) + " (layers, objects)");
            error = error_;
            return false;
        }
    }
    if (!DefineLayers(scene)) {
        error = error_;
        return false;
    }
    for (const ContentFile& f : templateFiles) {
        const std::string name = std::filesystem::path(f.displayName).stem().string();
        if (templates_.contains(name)) {
            error = f.displayName + ": a second template named " + Quote(name);
            return false;
        }
        Source& s = templates_[name];
        if (!Parse(f, s)) {
            error = error_;
            return false;
        }
        if (auto n = s.json.find("name"); n != s.json.end() && *n != Json(name)) {
            Fail(s, "/name", "a template is named as its file, " + Quote(name));
            error = error_;
            return false;
        }
    }

    bool ok = true;
    for (auto& [name, source] : templates_) {
        NodeSite site;
        site.templateRoot = true;
        GameObject*& slot = rootSlots_.emplace_back(nullptr);
        site.expansionRoot = &slot;
        site.relativeRoot = &slot;
        site.inTemplateFile = true;
        site.name = &name;
        placing_ = {name};
        GameObject* built = nullptr;
        if (!BuildNode(source.json, source, "", site, &built)) {
            ok = false;
            break;
        }
        placing_.clear();
    }
    if (ok) {
        if (auto it = scene.json.find("objects"); it != scene.json.end()) {
            if (!it->is_array()) {
                ok = Fail(scene, "/objects", "expected a list of objects");
            }
            for (size_t i = 0; ok && i < it->size(); ++i) {
                NodeSite site;
                GameObject* built = nullptr;
                ok = BuildNode((*it)[i], scene, "/objects/" + std::to_string(i), site, &built);
            }
        }
    }
    for (size_t i = 0; ok && i < fixups_.size(); ++i) {
        std::string err;
        if (!fixups_[i].run(err)) {
            ok = Fail(*fixups_[i].ctx->origin().file, fixups_[i].ctx->ErrorPath(), err);
        }
    }
    if (!ok) {
        error = error_;
        return false;
    }
    for (auto& [root, active] : sceneRoots_) {
        if (active && root->alive()) {
            root->SetActive(true);
        }
    }
    if (stats) {
        stats->templates = templates_.size();
        stats->sceneObjects = scene_.CountObjects();
    }
    return true;
}

}  // namespace

Object* ResolveContentPath(const Scene& scene, const std::string& path, const TypeInfo* wanted,
                           GameObject* relativeRoot, std::string& error) {
    std::string objectPath = path;
    std::string typeName;
    const size_t colon = path.rfind(':');
    if (colon != std::string::npos) {
        objectPath = path.substr(0, colon);
        typeName = path.substr(colon + 1);
    }
    GameObject* go = nullptr;
    if (!objectPath.empty() && objectPath[0] == '/') {
        go = scene.Find(objectPath);
    } else if (!objectPath.empty() && objectPath[0] == '#') {
        go = scene.Find(objectPath);
    } else if (objectPath == "." || objectPath.starts_with("./")) {
        GameObject* root = relativeRoot;
        if (!root) {
            error = "a path starting with \".\" is only meaningful inside a template (" +
                    Quote(path) + ")";
            return nullptr;
        }
        Transform* t =
            objectPath == "." ? &root->transform() : root->transform().Find(objectPath.substr(2));
        go = t ? &t->gameObject() : nullptr;
    } else {
        error = "a reference is a path starting with \"/\", \"./\" or \"#\", got " + Quote(path);
        return nullptr;
    }
    if (!go) {
        error = "no object at " + Quote(objectPath);
        return nullptr;
    }
    if (!typeName.empty()) {
        const TypeInfo* type = TypeRegistry::Find(typeName);
        if (!type) {
            error = "unknown component type " + Quote(typeName) + " in " + Quote(path);
            return nullptr;
        }
        if (!wanted) {
            error = "expected an object, but " + Quote(path) + " names a component";
            return nullptr;
        }
        Component* c = go->GetComponent(*type);
        if (!c) {
            error = "no " + typeName + " component on " + Quote(objectPath);
            return nullptr;
        }
        if (!c->type().IsA(*wanted)) {
            error = Quote(path) + " is a " + c->type().name + ", not a " + wanted->name;
            return nullptr;
        }
        return c;
    }
    if (!wanted) {
        return go;
    }
    Component* c = go->GetComponent(*wanted);
    if (!c) {
        error = "no " + wanted->name + " component on " + Quote(objectPath);
        return nullptr;
    }
    return c;
}

bool ContentLoader::Load(Scene& scene, const std::vector<ContentFile>& templates,
                         const ContentFile& sceneFile, std::string& error, ContentStats* stats) {
    try {
        Loader loader(scene);
        return loader.Run(templates, sceneFile, error, stats);
    } catch (const std::exception& e) {
        error = sceneFile.displayName + ": " + e.what();
        return false;
    }
}

}  // namespace vm
