#pragma once
// A road or bike-road row: two lanes with their own traffic direction, tiles with tunnel mouths
// at both ends and lane arrow signs, decorations of the current location, and vehicles spawned
// into the lanes at random intervals that shorten as the difficulty rises.

#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "platform/scene.h"

namespace vm {

class CarListPooler;

enum class TypePoolingObjects { Car = 0, Bike = 1, RandomObject = 2 };
VM_ENUM(TypePoolingObjects, Car, Bike, RandomObject)

struct Lane {
    VM_RECORD(Lane)
    MoveDirection laneDirection = MoveDirection::FromLeft;
    Ref<Transform> LeftSpawn;
    Ref<Transform> RightSpawn;

    Transform* GetCarSpawn() const {
        return laneDirection == MoveDirection::FromLeft ? LeftSpawn.get() : RightSpawn.get();
    }
};

// The interchangeable tiles of one tile set.
struct RoadElement {
    VM_RECORD(RoadElement)
    std::vector<Ref<GameObject>> RoadElementContent;
};

struct RoadModifierElement {
    VM_RECORD(RoadModifierElement)
    Ref<GameObject> prefab;
    bool scaleSize = false;
    bool proportionScale = false;
    int MaxDownscaleKoef = 1;
};

struct LocationRoadModifierElement {
    VM_RECORD(LocationRoadModifierElement)
    std::string LocationName;
    std::vector<RoadModifierElement> RoadModifierContent;
};

class RoadController : public Behaviour {
    VM_COMPONENT(RoadController, Behaviour)

  public:
    Lane FirstLane;
    Lane SecondLane;
    float RoadSpeed = 10;
    Ref<Transform> CarsParent;
    float RoadWidthScale = 1;
    TypePoolingObjects typePoolingObjects = TypePoolingObjects::Car;
    // Tile sets by speed class: 0, 1, 2 for car roads, 3 for bike roads.
    std::vector<RoadElement> prefabRoadElementsList;
    Ref<GameObject> prefabRoadTunnel;
    Ref<GameObject> prefabArrowSign;
    // Tunnel pieces at each end, the mouth included.
    int countTunnelSection = 3;
    float ModifierObjectsScaleRatio = 1;
    std::vector<RoadModifierElement> prefabRoadModifierObjectsList;
    std::vector<LocationRoadModifierElement> LocationRoadModifierObjectsList;
    // Exclusive upper bound of decorations on a decorated tile.
    int MaxCountRandomModifyElementsOnTile = 4;
    int ModifyEachNumberOfTile = 1;
    bool isRandomEachNumberOfTile = false;

    // Dresses the row and starts it (before its first frame).
    void PrepareLine();
    void ActivateRoad();
    // Gives every vehicle of the row back and switches the row off.
    void DeactivateRoad();
    void RandomizeLineDirection();
    void GenerateRoad();
    // Another set of decorations.
    void RandomizeRoad();
    // Gives the tiles, tunnel pieces, signs and decorations back to the pool before the row is
    // destroyed, so that the next rows reuse them.
    void ReleasePieces();

    int typeOfRoad() const { return TypeOfRoad; }
    float nextCarSpawnTime() const { return randomTimeNextCarSpawn; }
    const std::vector<Ref<GameObject>>& roadTiles() const { return RoadTileList; }
    const std::vector<Ref<GameObject>>& tunnels() const { return TunnelObjectsList; }
    const std::vector<Ref<GameObject>>& arrowSigns() const { return ArrowSignObjectsList; }
    // Vehicles now under CarsParent.
    int carCount() const;

    static constexpr float kTunnelMouthOffset = 7;
    static constexpr float kTunnelSectionLength = 19;
    static constexpr float kArrowSignHeight = 7.8f;
    static constexpr float kArrowSignLaneOffset = 2.5f;
    static constexpr float kBikeRoadSpeed = 18;
    static constexpr size_t kUsualCars = 24;
    static constexpr size_t kTileChildren = 8;

  protected:
    void Start() override;
    void Update() override;
    // A spare road has room in its lists for what the model road held.
    void PrepareLike(const Component& model) override;

  private:
    void PrepareModifierListByLocation();
    void ModifyViewRoad();
    void SpawnCar();
    Transform& carsParent();
    GameObject* PlaceTunnel(float z, bool turned, const Vector3& scale);
    // A copy of the template under `parent` at the template's local pose, from the pool when it
    // has one idle.
    GameObject& TakePiece(GameObject& prefab, Transform& parent);
    // The same at that world pose.
    GameObject& TakePiece(GameObject& prefab, Transform& parent, const Vector3& position,
                          const Quaternion& rotation);

    Ref<CarListPooler> carPooler;
    float randomTimeNextCarSpawn = 0;
    std::vector<Ref<GameObject>> RoadTileList;
    // Where the dressing put the tunnel pieces (near end first, each end from its mouth out)
    // and the two arrow signs (first lane, then second).
    std::vector<Ref<GameObject>> TunnelObjectsList;
    std::vector<Ref<GameObject>> ArrowSignObjectsList;
    int CountRoadElements = 7;
    int TypeOfRoad = 0;
    float RoadElementLenght = 20;
    std::string LastPrepareLocationName;
    std::vector<Ref<GameObject>> pieces_;
};

}  // namespace vm
