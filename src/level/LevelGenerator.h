#pragma once
// The endless level: rows laid one after another along +x from a start position, kept ahead of
// the hero and the grandma, switched off when both are far and on again when one comes back,
// rebuilt for every run and location, the grandma's death spots marked with charcoal on later
// runs, and a marker at the best distance.

#include <memory>
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "platform/scene.h"

namespace vm {

class CarListPooler;
class Sprite;
class GrandMaController;
class PlayerController;
class StartPlatformController;
class TextFieldParameters;

struct GrandMaDeathPoint {
    VM_RECORD(GrandMaDeathPoint)
    Vector3 position{0, 0, 0};
    MoveDirection carMoveDirection = MoveDirection::FromLeft;
};

// A distance milestone: its own row and its icon on the game-over map.
struct ExtraGrassWalkData {
    VM_RECORD(ExtraGrassWalkData)
    float DistanceForCreate = 0;
    Ref<GameObject> ExtraGrasswalkPrefab;
    std::shared_ptr<Sprite> MapIcon;
};

class LevelGenerator : public Behaviour {
    VM_COMPONENT(LevelGenerator, Behaviour)

  public:
    static LevelGenerator* instance() { return instance_.get(); }

    // Rows are added while the last one is nearer than this to the hero or the grandma, and
    // switched off when farther than kVisibleDistance from both.
    static constexpr float kGrowDistance = 40;
    static constexpr float kVisibleDistance = 60;
    // Rows farther than this from both are given up (their pieces back to the pools) so that a
    // long run costs no more than a short one. Their place, type, width, random seed and what
    // was taken from them are kept, and one of the two walking back within kVisibleDistance
    // gets the same row there again: the same look and traffic, nothing taken put back.
    // Twice the visible distance: a hero pacing about the edge of the window does not rebuild
    // rows, and giving them up a little later would only keep more rows alive.
    static constexpr float kReleaseDistance = 2 * kVisibleDistance;
    // The best distance is marked only beyond this.
    static constexpr float kMinBestDistanceToDraw = 50;

    Ref<GameObject> Road;
    Ref<GameObject> RoadBikes;
    Ref<GameObject> Sidewalk;
    Ref<GameObject> Grasswalk;
    Ref<GameObject> GrasswalkThin;
    Ref<GameObject> StartPlatform;
    // Near edge of the first row.
    Vector3 startPosition{0, 0, 0};
    Ref<Transform> RoadParent;
    Ref<Transform> SidewalkParent;
    Ref<Transform> GrasswalkParent;
    int startRoadCount = 5;
    Ref<Transform> player;
    Ref<Transform> grandMa;
    Ref<GameObject> charcoalSiluettePrefab;
    float sidewalkChance = 0.1f;
    // Rows since the last reset, in creation order: the position is the row's index. Rows
    // given up far behind leave an empty entry (see kReleaseDistance).
    std::vector<Ref<Transform>> RoadsList;
    // Entry i is the type of row i; normally one entry ahead of RoadsList.
    std::vector<TypeLineOfRoad> TypeLineOfRoadList;
    // Since the application started; never cleared, never saved.
    std::vector<GrandMaDeathPoint> GrandMaDeathPoints;
    Ref<GameObject> RecordDistanceObject;
    Ref<GameObject> prefabCoin;
    int CurrentCountCoinsOnLevel = 0;
    // In increasing distance order.
    std::vector<ExtraGrassWalkData> ListOfExtraGrasswalks;
    // True once the first start sequence has been built.
    bool managerIsLoaded = false;

    void ResetLevel();
    void RefreshLevelByNewLocation();
    void AddGrandMaDeathPoint(Vector3 pDeathPosition, MoveDirection pMoveDirection);
    // Decides the types up to that index first when they are not decided yet.
    TypeLineOfRoad GetTypeLineOfRoadByIndex(int pIndex);
    // The type of a randomly typed row after the ones in TypeLineOfRoadList: at most three
    // road-type rows in a row, and only roads until the list holds four entries.
    TypeLineOfRoad GetRandomTypeLineOfNewRoad();
    void DrawBestDistance();

    bool isLoaded() const { return managerIsLoaded; }
    const std::string& builtLocationName() const { return builtLocation_; }
    int levelBuildCount() const { return builds_; }
    int roadCount() const { return static_cast<int>(RoadsList.size()); }
    // Rows that exist now: roadCount() less those given up far behind.
    int liveRoadCount() const { return static_cast<int>(RoadsList.size()) - firstKeptRoad_; }
    int firstVisibleRoad() const { return indexFirstVisibleRoad; }
    int nextExtraGrassWalkIndex() const { return indexNextExtraGrassWalk; }
    float nextExtraGrassWalkDistance() const { return distanceNextExtragrassWalk; }
    const std::vector<Ref<GameObject>>& silhouettes() const { return CharcoilSiluetteList; }
    // From startPosition to the far edge of the last row.
    float GeneratedDistance() const;

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void PrepareStartRoads();
    void AddNextTypeLineOfRoadToList(bool pIsRandomType, TypeLineOfRoad pTypeLine);
    void CreateRoad(bool pAddNextTypeOfRoad);
    void SetParametersForNextExtraGrasswalk();
    // Makes the row at that index from that template and puts it in its place.
    GameObject* PlaceRow(GameObject& prefab, TypeLineOfRoad type, size_t index,
                         const Vector3& position, std::uint32_t seed, std::uint64_t taken);
    void CheckRoadForVisible();
    void ReleaseFarRoads();
    // Switches the row off, gives its pieces back and destroys it.
    void ReleaseRow(Transform& row);
    // A new row in the place of one given up.
    void RebuildRow(size_t index);
    void DrawCharcoalSiluettes();
    void RemoveAllRoads();
    // Whether a row at that x is more than `distance` from both the hero and the grandma.
    bool IsFar(float x, float distance = kVisibleDistance) const;
    bool IsNear(float x) const;
    void ActivateRow(Transform& row);
    void DeactivateRow(Transform& row);
    Transform* ParentFor(TypeLineOfRoad type) const;
    void FindWatchers();
    void PrepareStartPlatform();
    void WriteBestDistanceLabel();

    static Ref<LevelGenerator> instance_;
    Ref<GrandMaController> grandMaController;
    Ref<CarListPooler> carPooler;
    Ref<StartPlatformController> startPlatformController;
    std::vector<Ref<GameObject>> CharcoilSiluetteList;
    // Parallel to RoadsList, also for rows given up: a row's width, place and template, the
    // seed its dressing draws from, and the things taken from it (LevelLineController).
    std::vector<float> rowWidths_;
    std::vector<Vector3> rowPositions_;
    std::vector<Ref<GameObject>> rowTemplates_;
    std::vector<std::uint32_t> rowSeeds_;
    std::vector<std::uint64_t> rowTaken_;
    // Rows before this index have been given up.
    int firstKeptRoad_ = 0;
    int indexFirstVisibleRoad = 0;
    int indexNextExtraGrassWalk = -1;
    float distanceNextExtragrassWalk = 0;
    float widthNextExtraGrassWalk = 0;
    // The marker label's text with its "{BestDistance}" placeholder, read once from the label
    // when it carries no localized template.
    std::string bestDistanceTemplate_;
    // The marker label's localized template; a new language rewrites the label.
    Ref<TextFieldParameters> bestDistanceParameters_;
    std::string builtLocation_;
    int builds_ = 0;
};

}  // namespace vm
