/*
 * Registers the list of locations with their label colours and finds an entry by its key.
 */
#include "scoring/LocationsParameters.h"

namespace vm {

VM_REFLECT_RECORD(LocationElement) {
    b.Field("LocationKey", &Self::LocationKey);
    b.Field("LocationTextColor", &Self::LocationTextColor);
}

VM_REFLECT(LocationsParameters) {
    b.Field("LocationsList", &Self::LocationsList);
}

// With duplicate keys the first entry wins. The pointer leads into LocationsList and holds until
// that list changes.
const LocationElement* LocationsParameters::FindLocation(const std::string& locationKey) const {
    for (const LocationElement& e : LocationsList) {
        if (e.LocationKey == locationKey) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace vm
