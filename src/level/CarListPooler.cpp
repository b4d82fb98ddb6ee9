/*
 * Chooses the car and bike templates of the current location and hands out random copies of them
 * through the shared pool. Start fills both lists and then preloads them;
 * PrepareCarPollerByLocation does the same after a change of location, but preloads only when the
 * location's name is not yet recorded. Spawning reads whatever the two lists hold at that moment,
 * so they must be prepared first.
 */
#include "level/CarListPooler.h"

#include <algorithm>

#include "core/LocationContent.h"
#include "level/PoolManager.h"
#include "platform/log.h"
#include "platform/random.h"
#include "scoring/CharacterManager.h"

namespace vm {

VM_REFLECT_RECORD(CarElement) {
    b.Field("prefabCar", &Self::prefabCar);
}

VM_REFLECT_RECORD(LocationCarsElements) {
    b.Field("LocationName", &Self::LocationName);
    b.Field("CarsElementsContent", &Self::CarsElementsContent);
}

VM_REFLECT(CarListPooler) {
    b.Field("pooledObjects", &Self::pooledObjects);
    b.Field("LocationCarsElementsList", &Self::LocationCarsElementsList);
    b.Field("bikesObjects", &Self::bikesObjects);
    b.Field("LocationBikesElementsList", &Self::LocationBikesElementsList);
    b.State("LastPrepareLocationName", &Self::LastPrepareLocationName);
    b.State("LocationsAlreadyPreloadToPool", &Self::LocationsAlreadyPreloadToPool);
    b.Operation("PrepareCarPollerByLocation", &Self::PrepareCarPollerByLocation);
}

namespace {
std::string CurrentLocation() {
    CharacterManager* cm = CharacterManager::instance();
    return cm ? cm->CurrentLocationName : std::string(CharacterManager::kDefaultLocation);
}
}  // namespace

void CarListPooler::Start() {
    PreparePrefabListsByLocation();
    PreloadCarsToPool();
}

void CarListPooler::PreparePrefabListsByLocation() {
    const std::string name = CurrentLocation();
    // Copied before the car call, which is handed LastPrepareLocationName itself, so that the bike
    // call starts from the same earlier name. When the car call returns false, the bikes are left
    // as they are.
    std::string lastForBikes = LastPrepareLocationName;
    if (!ApplyLocationList(LocationCarsElementsList, &LocationCarsElements::CarsElementsContent,
                           name, LastPrepareLocationName, pooledObjects)) {
        return;
    }
    ApplyLocationList(LocationBikesElementsList, &LocationCarsElements::CarsElementsContent, name,
                      lastForBikes, bikesObjects);
}

// Walks the lists as they stand, so they must already be those of the new location. Three car and
// two bike templates ask the pool for 15 copies each, 75 together.
void CarListPooler::PreloadCarsToPool() {
    if (PoolManager* pool = PoolManager::instance()) {
        for (const CarElement& e : pooledObjects) {
            pool->Preload(e.prefabCar.get(), kPreloadPerTemplate);
        }
        for (const CarElement& e : bikesObjects) {
            pool->Preload(e.prefabCar.get(), kPreloadPerTemplate);
        }
    }
    LocationsAlreadyPreloadToPool.push_back(LastPrepareLocationName);
}

void CarListPooler::PrepareCarPollerByLocation() {
    const std::string name = CurrentLocation();
    PreparePrefabListsByLocation();
    if (std::find(LocationsAlreadyPreloadToPool.begin(), LocationsAlreadyPreloadToPool.end(),
                  name) == LocationsAlreadyPreloadToPool.end()) {
        PreloadCarsToPool();
    }
}

GameObject* CarListPooler::SpawnRandom(const std::vector<CarElement>& list) {
    PoolManager* pool = PoolManager::instance();
    if (list.empty() || !pool) {
        Log::Error("CarListPooler: no vehicle template for this location");
        return nullptr;
    }
    // The draw indexes the list directly and so relies on Range leaving out its upper bound: three
    // templates give 0, 1 or 2.
    const int index = Random::Range(0, static_cast<int>(list.size()));
    return pool->Spawn(list[static_cast<size_t>(index)].prefabCar.get(), Vector3(0, 0, 0),
                       IdentityRotation());
}

GameObject* CarListPooler::GetNewCar() {
    return SpawnRandom(pooledObjects);
}

GameObject* CarListPooler::GetNewBike() {
    return SpawnRandom(bikesObjects);
}

}  // namespace vm
