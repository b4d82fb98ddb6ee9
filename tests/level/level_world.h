#pragma once
// A small level for the level tests: a pool manager with a vehicle list, a catalogue that only
// says the location, a difficulty clock, and row, road and car templates made in code. The
// templates are built in level_world.cpp, the only place here that needs the physics header.

#include <string>
#include <vector>

#include "flow/DifficultyController.h"
#include "level/CarListPooler.h"
#include "level/LevelGenerator.h"
#include "level/PoolManager.h"
#include "level/RoadController.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "scoring/CharacterManager.h"

namespace vm::test {

constexpr float kLevelFrame = 1.0f / 60.0f;

// A plain row: root box collider `width` wide, a LevelLineController, "Locations" children.
GameObject& MakeRowTemplate(Scene& scene, const std::string& name, float width);
// A road row of 10 units: two lanes at x -2.5 and 2.5 with spawn points at z +-75, exit triggers
// at z +-95, one tile set per speed class (one for bikes), a tunnel piece and an arrow sign.
GameObject& MakeRoadTemplate(Scene& scene, const std::string& name, TypePoolingObjects kind);
// A car: CarController, a kinematic body and `colliders` box colliders on the root.
GameObject& MakeCarTemplate(Scene& scene, const std::string& name, int colliders = 1);
// A loose collider with a kinematic body (not a car).
GameObject& MakeCrate(Scene& scene, const Vector3& position);

struct LevelWorld {
    LevelWorld() {
        Random::InitState(7);
        Log::Clear();
        GameObject& catalogue = scene.CreateObject("Characters");
        characters = catalogue.AddComponent<CharacterManager>();
        GameObject& manager = scene.CreateObject("Pools");
        pool = manager.AddComponent<PoolManager>();
        GameObject& clock = scene.CreateObject("Difficulty");
        difficulty = clock.AddComponent<DifficultyController>();
        carTemplate = &MakeCarTemplate(scene, "TestCar");
        bikeTemplate = &MakeCarTemplate(scene, "TestBike");
        // Configured first, then switched on, as the content loader does.
        poolerObject = &scene.CreateObject("CarPooler");
        poolerObject->SetActive(false);
        pooler = poolerObject->AddComponent<CarListPooler>();
        pooler->pooledObjects = {{Ref<GameObject>(carTemplate)}};
        pooler->bikesObjects = {{Ref<GameObject>(bikeTemplate)}};
    }

    void Start() {
        poolerObject->SetActive(true);
        Frame();
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            scene.RunFrame(kLevelFrame);
        }
    }
    void Seconds(float s) { Frame(static_cast<int>(s * 60.0f + 0.5f)); }

    Scene scene;
    CharacterManager* characters = nullptr;
    PoolManager* pool = nullptr;
    DifficultyController* difficulty = nullptr;
    GameObject* carTemplate = nullptr;
    GameObject* bikeTemplate = nullptr;
    GameObject* poolerObject = nullptr;
    CarListPooler* pooler = nullptr;
};

}  // namespace vm::test
