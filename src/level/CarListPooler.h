#pragma once
// Which vehicle templates belong to which location: the cars of road rows and the bikes of
// bike-road rows. A location's templates are pooled the first time it is used, so that traffic
// during play rarely instantiates anything.

#include <string>
#include <vector>

#include "platform/scene.h"

namespace vm {

struct CarElement {
    VM_RECORD(CarElement)
    Ref<GameObject> prefabCar;
};

struct LocationCarsElements {
    VM_RECORD(LocationCarsElements)
    std::string LocationName;
    std::vector<CarElement> CarsElementsContent;
};

class CarListPooler : public Behaviour {
    VM_COMPONENT(CarListPooler, Behaviour)

  public:
    static constexpr int kPreloadPerTemplate = 15;

    // Templates of the current location; the configured lists serve until an entry replaces them.
    std::vector<CarElement> pooledObjects;
    std::vector<LocationCarsElements> LocationCarsElementsList;
    std::vector<CarElement> bikesObjects;
    std::vector<LocationCarsElements> LocationBikesElementsList;

    // An active instance of a random car (or bike) of the current location at the origin; the
    // caller places it. None when the location has no template of that kind.
    GameObject* GetNewCar();
    GameObject* GetNewBike();
    // Lists for the current location, and its preload the first time it is seen.
    void PrepareCarPollerByLocation();

    const std::string& lastPrepareLocationName() const { return LastPrepareLocationName; }
    const std::vector<std::string>& locationsAlreadyPreloadToPool() const {
        return LocationsAlreadyPreloadToPool;
    }

  protected:
    void Start() override;

  private:
    void PreparePrefabListsByLocation();
    void PreloadCarsToPool();
    static GameObject* SpawnRandom(const std::vector<CarElement>& list);

    std::string LastPrepareLocationName;
    std::vector<std::string> LocationsAlreadyPreloadToPool;
};

}  // namespace vm
