#pragma once
// Content that changes with the hero's location: location-keyed lists and the "Locations" and
// "LocationAdditionLayers" children of rows, the start platform and carts.

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace vm {

// The first record named like the location replaces `current`; a location without a record keeps
// it.
template <class Record, class Content>
void PickLocationContent(const std::vector<Record>& records, Content Record::*content,
                         std::string_view location, Content& current) {
    for (const Record& r : records) {
        if (r.LocationName == location) {
            current = r.*content;
            return;
        }
    }
}

// A component keeps a current list (its configured value is the default) and the name of the
// location it last prepared. When the location differs, the first record named like it replaces
// the current list; a location without a record keeps the current list. True when the location
// was new to the component.
template <class Record, class Content>
bool ApplyLocationList(const std::vector<Record>& records, Content Record::*content,
                       std::string_view location, std::string& lastPreparedLocation,
                       Content& current) {
    if (lastPreparedLocation == location) {
        return false;
    }
    lastPreparedLocation = std::string(location);
    PickLocationContent(records, content, location, current);
    return true;
}

// A child of "Locations" is active exactly when its name is the location; a child of
// "LocationAdditionLayers" exactly when its name is one of the layers. Objects without those
// children are left alone.
void ShowLocationChildren(Transform& root, std::string_view location,
                          const std::vector<std::string>& additionalLayers);

// The "Locations" child matching the location, or none.
Transform* FindLocationChild(Transform& root, std::string_view location);

}  // namespace vm
