// Loads content files in order: parse all, templates, scene, references, then activate roots.
#include "engine/content_loader.h"

#include <exception>

#include "engine/content/content_loading.h"
#include "platform/storage.h"

namespace vm {

namespace content {

namespace {

// How deep arrays and objects nest in `root`, walked without recursion; stops counting past
// `limit`.
size_t JsonDepth(const Json& root, size_t limit) {
    // The root counts as level 1 and plain values add nothing: {"a": [1]} gives 2, one for the
    // object and one for the list.
    std::vector<std::pair<const Json*, size_t>> stack{{&root, 1}};
    size_t deepest = 0;
    while (!stack.empty()) {
        auto [value, depth] = stack.back();
        stack.pop_back();
        if (!value->is_structured()) {
            continue;
        }
        // Returning as soon as the limit is passed saves walking the rest of a very deep file.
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

}  // namespace

// The name is stored first because Fail takes it from `out`. The depth limit checked at the end
// also bounds later recursive walks over the values, such as FindString.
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

// Has to run before any object is built, as ApplyLayer looks names up. A scene without "layers" is
// valid and defines none.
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
        // `used` is how many characters were read: "3x" gives 1 of 2 and is refused. An empty key
        // or a number too large for int throws and leaves index at -1, which the range check
        // refuses.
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

// Parses every file before anything is built, so a placement can name any template whatever the
// file order. The Source entries must stay where they are afterwards, because origins and fixups
// keep pointers to them.
bool Loader::ReadFiles(const std::vector<ContentFile>& templateFiles, const ContentFile& sceneFile,
                       Source& scene) {
    if (!Parse(sceneFile, scene)) {
        return false;
    }
    for (const auto& [key, value] : scene.json.items()) {
        if (key != "layers" && key != "objects") {
            return Fail(scene, "/" + key, "unknown member " + Quote(key) + " (layers, objects)");
        }
    }
    if (!DefineLayers(scene)) {
        return false;
    }
    for (const ContentFile& f : templateFiles) {
        // The file name without folder and extension is the template's name: "templates/door.json"
        // is placed as "door". The same file name in two folders therefore counts as a duplicate.
        const std::string name = std::filesystem::path(f.displayName).stem().string();
        if (templates_.contains(name)) {
            error_ = f.displayName + ": a second template named " + Quote(name);
            return false;
        }
        Source& s = templates_[name];
        if (!Parse(f, s)) {
            return false;
        }
        // The member is optional; BuildTemplates passes the file's name through the site.
        if (auto n = s.json.find("name"); n != s.json.end() && *n != Json(name)) {
            return Fail(s, "/name", "a template is named as its file, " + Quote(name));
        }
    }
    return true;
}

// Builds each template once as an object of its own, even if nothing places it, so mistakes in
// unused templates are reported too.
bool Loader::BuildTemplates() {
    for (auto& [name, source] : templates_) {
        NodeSite site;
        site.templateRoot = true;
        GameObject*& slot = rootSlots_.emplace_back(nullptr);
        site.expansionRoot = &slot;
        site.relativeRoot = &slot;
        site.inTemplateFile = true;
        site.name = &name;
        // Starting with the template's own name lets FindPlacedTemplate catch a template that
        // places itself, directly or through others.
        placing_ = {name};
        GameObject* built = nullptr;
        if (!BuildNode(source.json, source, "", site, &built)) {
            return false;
        }
        placing_.clear();
    }
    return true;
}

// The site has neither a parent nor templateRoot, so NewObject makes each entry an inactive scene
// root.
bool Loader::BuildSceneObjects(const Source& scene) {
    const auto it = scene.json.find("objects");
    if (it == scene.json.end()) {
        return true;
    }
    if (!it->is_array()) {
        return Fail(scene, "/objects", "expected a list of objects");
    }
    for (size_t i = 0; i < it->size(); ++i) {
        NodeSite site;
        GameObject* built = nullptr;
        if (!BuildNode((*it)[i], scene, "/objects/" + std::to_string(i), site, &built)) {
            return false;
        }
    }
    return true;
}

// Runs after all objects exist, so a reference may point to something built later than the object
// that holds it. The first failure ends the load.
bool Loader::RunFixups() {
    for (size_t i = 0; i < fixups_.size(); ++i) {
        std::string err;
        if (!fixups_[i].run(err)) {
            // The path is asked for after the fixup has run, because a failed ResolveReference
            // records where in the value the bad string sits.
            return Fail(*fixups_[i].ctx->origin().file, fixups_[i].ctx->ErrorPath(), err);
        }
    }
    return true;
}

// The steps depend on this order, and the || chain stops at the first that fails. Scene roots made
// before a failure stay in the scene, inactive, since the activation below is not reached.
bool Loader::Run(const std::vector<ContentFile>& templateFiles, const ContentFile& sceneFile,
                 std::string& error, ContentStats* stats) {
    // Must live until RunFixups is done: origins of scene objects point to it.
    Source scene;
    if (!ReadFiles(templateFiles, sceneFile, scene) || !BuildTemplates() ||
        !BuildSceneObjects(scene) || !RunFixups()) {
        error = error_;
        return false;
    }
    for (auto& [root, active] : sceneRoots_) {
        // Tested at each root's own turn, since a root may be gone by the time the ones before it
        // have been activated.
        if (active && root->alive()) {
            root->SetActive(true);
        }
    }
    if (stats) {
        stats->templates = templates_.size();
        // Asks the scene after activation instead of using objectsCreated_, which also counts the
        // templates' objects.
        stats->sceneObjects = scene_.CountObjects();
    }
    return true;
}

}  // namespace content

// A fresh Loader per call starts the counters, slots and flags from nothing. Standard exceptions
// thrown while loading become a false return with `error` set, so callers handle one kind of
// failure.
bool ContentLoader::Load(Scene& scene, const std::vector<ContentFile>& templates,
                         const ContentFile& sceneFile, std::string& error, ContentStats* stats) {
    try {
        content::Loader loader(scene);
        return loader.Run(templates, sceneFile, error, stats);
    } catch (const std::exception& e) {
        error = sceneFile.displayName + ": " + e.what();
        return false;
    }
}

}  // namespace vm
