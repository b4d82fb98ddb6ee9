#pragma once
// The content loader's inner parts: where a value was written, its contexts, the loader itself.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content_loader.h"
#include "platform/scene.h"

namespace vm::content {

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

// An override of a placement, as seen from the placed copy that it currently applies to.
struct Override {
    std::string path;  // below the current copy's root; "" is the root
    const Json* node;
    Origin origin;  // origin.path is the override's own JSON path
    bool* used;
};

std::string Quote(std::string_view s);
std::string JoinPath(const std::string& base, const std::string& name);

// Nesting beyond these is a content error: every walk over a file or over the objects it makes
// recurses, and a deep enough file would otherwise overflow the stack.
constexpr size_t kMaxJsonDepth = 256;
constexpr int kMaxObjectDepth = 64;
// Templates placed within templates multiply: ten copies of ten copies eight levels deep are a
// hundred million objects. The shipped content creates a few thousand.
constexpr size_t kMaxObjectsPerLoad = 100000;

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

    // Keeps the first error: FILE: /json/path: message, on one line.
    bool Fail(const Source& file, const std::string& path, const std::string& message);

    bool Parse(const ContentFile& file, Source& out);
    // The scene file's members and layers, then every template file, before anything is built.
    bool ReadFiles(const std::vector<ContentFile>& templateFiles, const ContentFile& sceneFile,
                   Source& scene);
    bool BuildTemplates();
    bool BuildSceneObjects(const Source& scene);
    // The references every file deferred, now that every object exists.
    bool RunFixups();
    bool DefineLayers(const Source& scene);
    bool BuildNode(const Json& node, const Source& file, const std::string& path,
                   const NodeSite& site, GameObject** built);
    bool BuildObject(const Json& node, const Source& file, const std::string& path,
                     const NodeSite& site, GameObject** built);
    bool BuildPlacement(const Json& node, const Source& file, const std::string& path,
                        const NodeSite& site, GameObject** built);
    // The objects of a node's "children" list, below `go`.
    bool BuildChildren(GameObject& go, const Json& node, const Source& file,
                       const std::string& path, const NodeSite& site);
    // The members of a placement and the template it names, which may not be one being placed.
    bool FindPlacedTemplate(const Json& node, const Source& file, const std::string& path,
                            const Source*& placed);
    // One override as written: its members, its path below the copy ("" for the root) as
    // `target`.
    bool ReadOverride(const Json& o, const Source& file, const std::string& opath,
                      std::string& target);
    bool ReadOverrides(const Json& node, const Source& file, const std::string& path,
                       const NodeSite& site, GameObject*& copyRoot,
                       std::vector<Override>& overrides, std::vector<bool*>& ownFlags);
    // Where the placed template's root is built: the placement's name, transform, active flag
    // and overrides, with "./" paths from the copy's root.
    static NodeSite PlacedRootSite(const Json& node, const Source& file, const std::string& path,
                                   const NodeSite& site, GameObject*& copyRoot,
                                   const std::vector<Override>& overrides, const std::string& name);
    bool ApplyCommon(GameObject& go, const Json& node, const Source& file, const std::string& path);
    bool ApplyTransform(Transform& t, const Json& node, const Source& file,
                        const std::string& path);
    bool ApplyLayer(GameObject& go, const Json& value, const Source& file, const std::string& path);
    bool ApplyActive(GameObject& go, const Json& value, const Source& file,
                     const std::string& path);
    bool BuildComponents(GameObject& go, const Json* components, const Source& file,
                         const std::string& path, const NodeSite& site,
                         const std::vector<const Override*>& mine);
    // A component as written: its members and type, added to `go`; null after a failure.
    Component* AddContentComponent(GameObject& go, const Json& cj, const Source& file,
                                   const std::string& cpath, const TypeInfo*& type);
    // Its enabled flag and fields, from its own entry and then from the overrides aimed at it.
    bool ConfigureComponent(Component& c, const Json& cj, const Source& file,
                            const std::string& cpath, const Origin& own,
                            const std::vector<const Override*>& onThis);
    bool ApplyEnabled(Component& c, const Json& enabled, const Origin& origin,
                      const std::string& typeName);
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

}  // namespace vm::content
