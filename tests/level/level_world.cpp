/*
 * Builds the row, road, car and crate objects that level tests work with, entirely in code. Roads
 * start from the plain row and add lanes, exits and tile sets, while cars and crates are separate
 * objects. The scene owns everything made here, and callers get references into it.
 */
#include "level_world.h"

#include "actors/CarController.h"
#include "level/LevelLineController.h"
#include "level/RoadExitTrigger.h"
#include "platform/physics.h"

namespace vm::test {

namespace {
// The position is set after parenting and is therefore relative to the parent.
GameObject& Child(Scene& scene, GameObject& parent, const std::string& name,
                  const Vector3& position) {
    GameObject& go = scene.CreateObject(name, &parent.transform());
    go.transform().setLocalPosition(position);
    return go;
}
}  // namespace

GameObject& MakeRowTemplate(Scene& scene, const std::string& name, float width) {
    GameObject& t = scene.CreateTemplate(name);
    auto* box = t.AddComponent<BoxCollider>();
    box->size = Vector3(width, 1, 160);
    // With a height of 1, this centre puts the top face at y 0, so objects at height 0 stand on
    // it.
    box->center = Vector3(0, -0.5f, 0);
    t.AddComponent<LevelLineController>();
    GameObject& locations = Child(scene, t, "Locations", Vector3(0, 0, 0));
    Child(scene, locations, "Basic", Vector3(0, 0, 0));
    Child(scene, locations, "Christmas", Vector3(0, 0, 0)).SetActive(false);
    return t;
}

GameObject& MakeRoadTemplate(Scene& scene, const std::string& name, TypePoolingObjects kind) {
    GameObject& t = MakeRowTemplate(scene, name, 10);
    auto* road = t.AddComponent<RoadController>();
    road->typePoolingObjects = kind;
    road->CarsParent = &Child(scene, t, "Cars", Vector3(0, 0, 0)).transform();
    const float lanes[2] = {-2.5f, 2.5f};
    // Pointers to the road's own lane records, so the loop fills those fields and not copies.
    Lane* records[2] = {&road->FirstLane, &road->SecondLane};
    for (int i = 0; i < 2; ++i) {
        GameObject& lane = Child(scene, t, "Lane" + std::to_string(i + 1), Vector3(lanes[i], 0, 0));
        records[i]->LeftSpawn = &Child(scene, lane, "LeftSpawn", Vector3(0, 0, 75)).transform();
        records[i]->RightSpawn = &Child(scene, lane, "RightSpawn", Vector3(0, 0, -75)).transform();
    }
    // The exits lie 20 units beyond the spawn points at 75, and being 4 deep they span 93 to 97 on
    // each side.
    for (float z : {-95.0f, 95.0f}) {
        GameObject& exit = Child(scene, t, z < 0 ? "ExitNear" : "ExitFar", Vector3(0, 1, z));
        auto* box = exit.AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = Vector3(10, 4, 4);
        exit.AddComponent<RoadExitTrigger>();
    }
    for (int set = 0; set < 4; ++set) {
        GameObject& tile = scene.CreateTemplate(name + "Tile" + std::to_string(set));
        road->prefabRoadElementsList.push_back({{Ref<GameObject>(&tile)}});
    }
    road->prefabRoadTunnel = &scene.CreateTemplate(name + "Tunnel");
    road->prefabArrowSign = &scene.CreateTemplate(name + "Arrow");
    return t;
}

GameObject& MakeCarTemplate(Scene& scene, const std::string& name, int colliders) {
    GameObject& t = scene.CreateTemplate(name);
    t.setTag("Car");
    t.AddComponent<CarController>();
    auto* body = t.AddComponent<Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    for (int i = 0; i < colliders; ++i) {
        auto* box = t.AddComponent<BoxCollider>();
        box->size = Vector3(2, 1.4f, 2);
        // One collider covers z from -2 to 0, off centre; two cover -2 to 2 without a gap. The
        // boxes rest on y 0.
        box->center = Vector3(0, 0.7f, static_cast<float>(i) * 2.0f - 1.0f);
    }
    return t;
}

GameObject& MakeCrate(Scene& scene, const Vector3& position) {
    // It has neither the Car tag nor a CarController, which sets it apart from the cars above.
    GameObject& go = scene.CreateObject("Crate");
    go.transform().setPosition(position);
    auto* body = go.AddComponent<Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    go.AddComponent<BoxCollider>();
    return go;
}

}  // namespace vm::test
