#pragma once
// The fixed area behind the first row where every run begins. For every run, and whenever the
// location changes, it shows the location's own child and layers, clears the coins left on it,
// scatters fresh decorations over the location's tiles, resets its resettable objects and
// rebuilds its fence of 76 pieces around three sides.

#include <string>
#include <vector>

#include "level/SideWalkController.h"
#include "platform/scene.h"

namespace vm {

class StartPlatformController : public Behaviour {
    VM_COMPONENT(StartPlatformController, Behaviour)

  public:
    static constexpr int kFencePieces = 76;

    float ModifierObjectsScaleRatio = 1;
    std::vector<SidewalkModifierElement> prefabSidewalkModifierObjectsList;
    std::vector<LocationSidewalkModifierElement> LocationSidewalkModifierObjectsList;
    int MaxCountRandomModifyElementsOnTile = 4;
    int MinCountRandomModifyElementsOnTile = 1;
    int ModifyEachNumberOfTile = 1;
    bool isRandomEachNumberOfTile = false;
    std::vector<ExcludedRect> ExcludedModifyRects;
    Ref<GameObject> prefabFence;
    Ref<Transform> transformParentFence;
    std::vector<LocationFenceElement> LocationFenceElementList;
    Ref<Transform> transformParentTiles;
    Ref<Transform> transformParentCoins;

    void PreparePlatform();

    const std::vector<Ref<GameObject>>& tiles() const { return SideWalkTileList; }
    const std::vector<Ref<GameObject>>& modifiers() const { return ModifierObjectsList; }
    const std::vector<Ref<GameObject>>& fences() const { return FenceObjectsList; }
    int fenceCount() const { return static_cast<int>(FenceObjectsList.size()); }
    int modifierCount() const { return static_cast<int>(ModifierObjectsList.size()); }

  protected:
    void Start() override;

  private:
    void FillTileList();
    void PrepareListsForLocation();
    void RemoveModifiers();
    void ShowLocationObjects();
    void ModifyViewPlatform();
    void ResetObjects();
    void RebuildFence();
    // A copy of the template under `parent` at that world pose; a mesh-only one from the pool.
    GameObject& TakePiece(GameObject& prefab, Transform* parent, const Vector3& position,
                          const Quaternion& rotation);
    // Back to the pool when mesh-only, destroyed otherwise.
    void GiveBack(GameObject& piece);

    std::vector<Ref<GameObject>> SideWalkTileList;
    std::vector<Ref<GameObject>> ModifierObjectsList;
    std::vector<Ref<GameObject>> FenceObjectsList;
    std::string LastPrepareLocationName;
};

}  // namespace vm
