#pragma once
// Dresses a sidewalk or grass row once, before its first frame, for the current location: a line
// of tiles across the level with a fence near each end, decorations scattered over the tiles,
// street lamps at a regular spacing, coins in two side zones within the row's coin budget, and
// a few destructible props.

#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "platform/scene.h"

namespace vm {

class LevelGenerator;

// One tile style: the tile templates it draws from.
struct SidewalkElement {
    VM_RECORD(SidewalkElement)
    std::vector<Ref<GameObject>> SidewalkElementContent;
};

struct LocationSidewalkElement {
    VM_RECORD(LocationSidewalkElement)
    std::string LocationName;
    std::vector<SidewalkElement> LocationSidewalkElementContent;
};

// A decoration and how it may be scaled down.
struct SidewalkModifierElement {
    VM_RECORD(SidewalkModifierElement)
    Ref<GameObject> prefab;
    bool scaleSize = false;
    bool proportionScale = false;
    int MaxDownscaleKoef = 1;
};

struct LocationSidewalkModifierElement {
    VM_RECORD(LocationSidewalkModifierElement)
    std::string LocationName;
    std::vector<SidewalkModifierElement> SidewalkModifierContent;
};

// Environment objects or lamps of one location.
struct LocationEnviromentObjectsElement {
    VM_RECORD(LocationEnviromentObjectsElement)
    std::string LocationName;
    std::vector<Ref<GameObject>> EnviromentObjectsContent;
};

struct LocationFenceElement {
    VM_RECORD(LocationFenceElement)
    std::string LocationName;
    Ref<GameObject> prefab;
};

// A rectangle given by its minimum corner and its size. A point (px, py) lies in it when
// x - width <= px <= x and y - height <= py <= y: the area reaches from the corner toward the
// negative side, as the dressing has always measured it.
struct ExcludedRect {
    VM_RECORD(ExcludedRect)
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool Contains(float px, float py) const;
};

// 1 + 2 + ... + n, and 1 for n <= 1.
int FactNaive(int n);

class SideWalkController : public Behaviour {
    VM_COMPONENT(SideWalkController, Behaviour)

  public:
    static constexpr float offsetEnviromenObjectY = 0.0f;
    static constexpr size_t kTileChildren = 8;

    std::vector<SidewalkElement> prefabSidewalkElementsList;
    std::vector<LocationSidewalkElement> LocationSidewalkElementsList;
    std::vector<Ref<GameObject>> prefabEnviromentObjectsList;
    std::vector<LocationEnviromentObjectsElement> LocationEnviromentObjectsList;
    std::vector<Ref<GameObject>> prefabFlashLightList;
    std::vector<LocationEnviromentObjectsElement> LocationFlashLightList;
    Ref<GameObject> prefabFence;
    std::vector<LocationFenceElement> LocationFenceElementList;
    float ModifierObjectsScaleRatio = 1;
    std::vector<SidewalkModifierElement> prefabSidewalkModifierObjectsList;
    std::vector<LocationSidewalkModifierElement> LocationSidewalkModifierObjectsList;
    int MaxCountRandomModifyElementsOnTile = 4;
    int ModifyEachNumberOfTile = 1;
    bool isRandomEachNumberOfTile = false;
    int CountSideWalkElements = 28;
    int CountAvailableSideWalkElements = 20;
    int TypeOfSideWalk = 0;
    float SideWalkElementLenght = 7;
    float TileSizeX = 4;
    float TileSizeZ = 3;
    float PaddingTileX = 0.25f;
    std::vector<ExcludedRect> ExcludedModifyRects;

    void PrepareLine();
    // Gives the tiles, fences, lamps and decorations back to the pool before the row is
    // destroyed (coins and street objects on it go with the row), so that the next rows reuse
    // them.
    void ReleasePieces();
    void GenerateSideWalk();
    void RandomizeSideWalk();

    // The derived numbers (integer divisions).
    int border() const { return (CountSideWalkElements - CountAvailableSideWalkElements) / 2; }
    int mid() const { return CountSideWalkElements / 2; }
    // Local z of tile i.
    float TileZ(int i) const;
    // Tile i is where coins and props may go.
    bool IsInAvailableZone(int i) const;

    const std::vector<Ref<GameObject>>& tiles() const { return SideWalkTileList; }
    const std::vector<Ref<GameObject>>& modifiers() const { return ModifierObjectsList; }
    const std::vector<Ref<GameObject>>& fences() const { return FenceObjectsList; }
    const std::vector<Ref<GameObject>>& lamps() const { return FlashLightObjectsList; }
    TypeLineOfRoad currentType() const { return CurrentTypeLineOfRoad; }
    // The lamp side and spacing of the last dressing (0 when no lamp template).
    bool lampsOnBottom() const { return lampsBottom_; }
    int lampPeriod() const { return lampPeriod_; }
    int coinsPlaced() const { return coinsPlaced_; }
    int environmentLimit() const { return environmentLimit_; }

    // Where the row reads its index, type and neighbours from. The level generator fills these
    // for its rows; a row on its own (a test, a menu backdrop) may set them.
    int rowIndexOverride = -1;
    bool useTypeOverride = false;
    TypeLineOfRoad typeOverride = TypeLineOfRoad::Sidewalk;
    TypeLineOfRoad previousTypeOverride = TypeLineOfRoad::Road;
    TypeLineOfRoad nextTypeOverride = TypeLineOfRoad::Road;
    int coinBudgetOverride = -1;
    Ref<GameObject> coinTemplateOverride;

  protected:
    void Start() override;
    // A spare row has room in its lists for what the model row held.
    void PrepareLike(const Component& model) override;

  private:
    void PrepareListsForLocation();
    void ShowLocationObjects();
    void ModifyViewSideWalk();
    int RowIndex() const;
    TypeLineOfRoad TypeOfRow(int index) const;
    int CoinBudget() const;
    GameObject* CoinTemplate() const;
    void PlaceLamp(Transform& tile, GameObject& lamp, bool bottom);
    // A copy of the template under `parent` at the template's local pose, from the pool when it
    // has one idle.
    GameObject& TakePiece(GameObject& prefab, Transform& parent);
    // The same at that world pose.
    GameObject& TakePiece(GameObject& prefab, Transform& parent, const Vector3& position,
                          const Quaternion& rotation);
    void PlaceCoin(Transform& tile, GameObject& coin);
    void PlaceEnvironmentObject(Transform& tile);

    std::vector<Ref<GameObject>> SideWalkTileList;
    std::vector<Ref<GameObject>> ModifierObjectsList;
    // Where the dressing put the fences (near end first) and the street lamps (tile order).
    std::vector<Ref<GameObject>> FenceObjectsList;
    std::vector<Ref<GameObject>> FlashLightObjectsList;
    // Everything this row took from the pool, in the order taken.
    std::vector<Ref<GameObject>> pieces_;
    // What else this row put on its tiles (coins, street objects, pieces with behaviours).
    std::vector<Ref<GameObject>> others_;
    TypeLineOfRoad CurrentTypeLineOfRoad = TypeLineOfRoad::Sidewalk;
    std::string LastPrepareLocationName;
    bool lampsBottom_ = false;
    int lampPeriod_ = 0;
    int coinsPlaced_ = 0;
    int environmentLimit_ = 0;
};

}  // namespace vm
