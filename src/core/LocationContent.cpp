/*
 * Switches the location-dependent children of an object on or off by comparing their names with
 * the current location and its layers. Only direct children are searched, so deeper objects with
 * the same names are not found.
 */
#include "core/LocationContent.h"

#include <algorithm>

namespace vm {

namespace {
Transform* DirectChild(Transform& root, std::string_view name) {
    for (Transform* c : root.children()) {
        if (c->gameObject().name() == name) {
            return c;
        }
    }
    return nullptr;
}
}  // namespace

void ShowLocationChildren(Transform& root, std::string_view location,
                          const std::vector<std::string>& additionalLayers) {
    if (Transform* locations = DirectChild(root, "Locations")) {
        for (size_t i = 0; i < locations->childCount(); ++i) {
            GameObject& child = locations->GetChild(i)->gameObject();
            // A location that matches no child leaves them all inactive.
            child.SetActive(child.name() == location);
        }
    }
    if (Transform* layers = DirectChild(root, "LocationAdditionLayers")) {
        for (size_t i = 0; i < layers->childCount(); ++i) {
            GameObject& child = layers->GetChild(i)->gameObject();
            // An empty layer list switches every layer off.
            child.SetActive(std::find(additionalLayers.begin(), additionalLayers.end(),
                                      child.name()) != additionalLayers.end());
        }
    }
}

Transform* FindLocationChild(Transform& root, std::string_view location) {
    Transform* locations = DirectChild(root, "Locations");
    // The child is returned whether it is active or not.
    return locations ? DirectChild(*locations, location) : nullptr;
}

}  // namespace vm
