#pragma once
// Per location, the colour of the location label in the hero carousel.

#include <string>
#include <vector>

#include "platform/scene.h"

namespace vm {

struct LocationElement {
    VM_RECORD(LocationElement)

    std::string LocationKey;
    Color LocationTextColor{1, 1, 1, 1};
};

class LocationsParameters : public Behaviour {
    VM_COMPONENT(LocationsParameters, Behaviour)

  public:
    std::vector<LocationElement> LocationsList;

    // The element of that location, or none.
    const LocationElement* FindLocation(const std::string& locationKey) const;
};

}  // namespace vm
