// Turns a content reference path into the object or component it names, or says why not.
#include "engine/content/content_loading.h"

namespace vm {

using content::Quote;

namespace {

// The object part of a path: from the scene's roots, a template's, or `relativeRoot` for "./";
// null when nothing is there. False with `error` set when the path cannot be meant.
bool FindPathObject(const Scene& scene, const std::string& path, const std::string& objectPath,
                    GameObject* relativeRoot, GameObject*& go, std::string& error) {
    go = nullptr;
    if (!objectPath.empty() && (objectPath[0] == '/' || objectPath[0] == '#')) {
        go = scene.Find(objectPath);
        return true;
    }
    if (objectPath == "." || objectPath.starts_with("./")) {
        if (!relativeRoot) {
            error = "a path starting with \".\" is only meaningful inside a template (" +
                    Quote(path) + ")";
            return false;
        }
        Transform* t = objectPath == "." ? &relativeRoot->transform()
                                         : relativeRoot->transform().Find(objectPath.substr(2));
        go = t ? &t->gameObject() : nullptr;
        return true;
    }
    error = "a reference is a path starting with \"/\", \"./\" or \"#\", got " + Quote(path);
    return false;
}

// The component a ":Type" suffix names on `go`, which must be a `wanted`.
Component* NamedComponent(GameObject& go, const std::string& path, const std::string& objectPath,
                          const std::string& typeName, const TypeInfo* wanted, std::string& error) {
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (!type) {
        error = "unknown component type " + Quote(typeName) + " in " + Quote(path);
        return nullptr;
    }
    if (!wanted) {
        error = "expected an object, but " + Quote(path) + " names a component";
        return nullptr;
    }
    Component* c = go.GetComponent(*type);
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
    if (!FindPathObject(scene, path, objectPath, relativeRoot, go, error)) {
        return nullptr;
    }
    if (!go) {
        error = "no object at " + Quote(objectPath);
        return nullptr;
    }
    if (!typeName.empty()) {
        return NamedComponent(*go, path, objectPath, typeName, wanted, error);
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

}  // namespace vm
