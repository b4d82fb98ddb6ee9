#pragma once
// Reads the game's content (content/scene.json and content/templates/*.json) into the current
// scene.
//
// Objects
//   {"name": "Manager", "tag": "Untagged", "layer": "Default", "active": true,
//    "transform": {"position": [x, y, z], "rotation": [x, y, z], "scale": [x, y, z]},
//    "components": [{"type": "Spinner", "enabled": true, "fields": {"degreesPerSecond": 90}}],
//    "children": [ ...objects or placements... ]}
//   Every member but "name" is optional. "rotation" is Euler angles in degrees (local, like the
//   position and scale). "layer" is a layer name (or its number 0..31). "enabled" is only for
//   behaviours. "fields" holds configured field values as each component's reflection table
//   reads them.
//
// Placements: a copy of a template inside the scene or inside another template
//   {"template": "CarTaxi", "name": "Taxi 1", "active": true, "transform": {...},
//    "overrides": [{"path": "Body/Wheel", "component": "MeshRenderer", "fields": {...}},
//                  {"path": "Lights", "active": false}]}
//   "name" defaults to the template's name. The placement's transform members replace the
//   template root's (the others are kept). An override names an object by its path below the
//   placed root ("" or "." for the root itself) and may change its "active" flag, "tag", "layer",
//   "transform" members and the fields of its first component of type "component". Overrides
//   reach into templates placed inside the placed template too, and win over theirs.
//
// Files
//   content/templates/NAME.json holds one template root (an object or a placement); its name is
//   the file name. content/scene.json is
//     {"layers": {"8": "Cars", ...}, "objects": [ ...objects or placements... ]}
//   Layers are defined before any template is read, so templates may use them.
//
// References (fields of type Ref<T>) are paths:
//   "/Manager/Canvas"      an object of the scene, from its root
//   "./Body/Wheel", "."    inside the same template, from its root; inside a placed template,
//                          from that copy's root (so every copy refers to its own parts)
//   "#CarTaxi", "#CarTaxi/Body"   a template, or an object inside one
//   "...:AudioSource"      a component on that object. A field that holds a component and names
//                          no type gets the object's first component of the field's type.
//   null                   no reference
//   Templates cannot refer to objects of the scene: a copy may be made anywhere.
//
// Order: every template file is parsed first, so a template may place another regardless of
// file order (a template that ends up placing itself is an error). Templates are built, then
// the scene; each scene root is built inactive, all fields are set and every reference in all
// files is resolved, and only then are the roots that are active in content activated, so the
// created hooks see fully configured objects.
//
// Errors (unknown types, fields or members, wrong value types, broken references, bad JSON)
// stop the load and come back as one line naming the file and the JSON path, e.g.
//   content/scene.json: /objects/0/children/2/components/1/fields/panelLoading:
//   no object at "/Manager/Canvas/Loading"
// After a failed load the scene may hold a partial, inactive hierarchy; the game does not start.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/reflect.h"

namespace vm {

class Scene;
class Object;
class GameObject;
struct TypeInfo;

// One content file already in memory: `displayName` is what errors call it.
struct ContentFile {
    std::string displayName;
    std::string text;
};

struct ContentStats {
    size_t templates = 0;
    size_t sceneObjects = 0;
};

class ContentLoader {
  public:
    // Reads DIR/templates/*.json and DIR/scene.json (which must exist). Errors name the files as
    // DIR's last folder name plus the file ("content/scene.json"). Sound clips named in the
    // content are read below DIR.
    static bool LoadDirectory(Scene& scene, const std::filesystem::path& dir, std::string& error,
                              ContentStats* stats = nullptr);

    // The same from memory: template names are the display names' file stems.
    static bool Load(Scene& scene, const std::vector<ContentFile>& templates,
                     const ContentFile& sceneFile, std::string& error,
                     ContentStats* stats = nullptr);
};

// Turns a reference path as content writes it ("/A/B", "#Template/A", "./A" or "." below
// `relativeRoot`, each with an optional ":Type" suffix) into an object or, when `wanted` names a
// component type, into a component of that type. Null with `error` set when nothing matches.
Object* ResolveContentPath(const Scene& scene, const std::string& path, const TypeInfo* wanted,
                           GameObject* relativeRoot, std::string& error);

}  // namespace vm
