/*
 * Dresses a platform for the current location and clears it again before the next use.
 * PreparePlatform drives the work: it picks the location's decoration and fence prefabs, shows the
 * matching location child, then places pieces on the tiles and along the edges. Placed pieces are
 * remembered in lists and handed back on the next call, so repeated calls do not pile them up. The
 * tile list links two of the steps: ShowLocationObjects refills it and ModifyViewPlatform reads
 * it, so their order matters.
 */
#include "level/StartPlatformController.h"

#include "core/LocationContent.h"
#include "level/PoolManager.h"
#include "platform/random.h"
#include "scoring/CharacterManager.h"
#include "world/ResetObjectController.h"
#include "world/ResetableObjectsController.h"

namespace vm {

VM_REFLECT(StartPlatformController) {
    b.Field("ModifierObjectsScaleRatio", &Self::ModifierObjectsScaleRatio);
    b.Field("prefabSidewalkModifierObjectsList", &Self::prefabSidewalkModifierObjectsList);
    b.Field("LocationSidewalkModifierObjectsList", &Self::LocationSidewalkModifierObjectsList);
    b.Field("MaxCountRandomModifyElementsOnTile", &Self::MaxCountRandomModifyElementsOnTile);
    b.Field("MinCountRandomModifyElementsOnTile", &Self::MinCountRandomModifyElementsOnTile);
    b.Field("ModifyEachNumberOfTile", &Self::ModifyEachNumberOfTile);
    b.Field("isRandomEachNumberOfTile", &Self::isRandomEachNumberOfTile);
    b.Field("ExcludedModifyRects", &Self::ExcludedModifyRects);
    b.Field("prefabFence", &Self::prefabFence);
    b.Field("transformParentFence", &Self::transformParentFence);
    b.Field("LocationFenceElementList", &Self::LocationFenceElementList);
    b.Field("transformParentTiles", &Self::transformParentTiles);
    b.Field("transformParentCoins", &Self::transformParentCoins);
    b.State("SideWalkTileList", &Self::SideWalkTileList);
    b.State("ModifierObjectsList", &Self::ModifierObjectsList);
    b.State("FenceObjectsList", &Self::FenceObjectsList);
    b.State("LastPrepareLocationName", &Self::LastPrepareLocationName);
    b.Operation("PreparePlatform", &Self::PreparePlatform);
    b.Property("fenceCount", &Self::fenceCount);
    b.Property("modifierCount", &Self::modifierCount);
}

namespace {

// Falls back to the default location while no CharacterManager exists, so callers always have a
// name to match against.
std::string CurrentLocation() {
    const CharacterManager* cm = CharacterManager::instance();
    return cm ? cm->CurrentLocationName : CharacterManager::kDefaultLocation;
}

// Without a CharacterManager no layer counts as present, which makes ShowLocationObjects hide all
// the additional layers.
bool HasLayer(const std::string& name) {
    const CharacterManager* cm = CharacterManager::instance();
    if (!cm) {
        return false;
    }
    for (const std::string& l : cm->CurrentAdditionalLocationLayersList) {
        if (l == name) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The first fill uses the tile parent set in content; PreparePlatform fills the list again if a
// location child matches.
void StartPlatformController::Start() {
    FillTileList();
    PreparePlatform();
}

// Rebuilds the list from the direct children of the tile parent. With no parent set, the list
// keeps its previous entries.
void StartPlatformController::FillTileList() {
    Transform* parent = transformParentTiles.get();
    if (!parent) {
        return;
    }
    SideWalkTileList.clear();
    for (Transform* child : parent->children()) {
        SideWalkTileList.emplace_back(&child->gameObject());
    }
}

void StartPlatformController::PreparePlatform() {
    Scene& scene = gameObject().scene();
    if (Transform* coins = transformParentCoins.get()) {
        // The child list is copied first, so destroying a child cannot disturb the loop.
        const std::vector<Transform*> children = coins->children();
        for (Transform* c : children) {
            scene.Destroy(&c->gameObject());
        }
    }
    // The prefab lists must be chosen before ModifyViewPlatform and RebuildFence read them, and
    // the old decorations must go before ModifyViewPlatform appends new ones to the same list.
    PrepareListsForLocation();
    RemoveModifiers();
    ShowLocationObjects();
    ModifyViewPlatform();
    ResetObjects();
    RebuildFence();
}

// Does its work once per change of location: while the name stays the same, the prefabs already
// chosen remain in use, even if the per-location lists are edited meanwhile.
void StartPlatformController::PrepareListsForLocation() {
    const std::string name = CurrentLocation();
    if (name == LastPrepareLocationName) {
        return;
    }
    LastPrepareLocationName = name;
    PickLocationContent(LocationSidewalkModifierObjectsList,
                        &LocationSidewalkModifierElement::SidewalkModifierContent, name,
                        prefabSidewalkModifierObjectsList);
    PickLocationContent(LocationFenceElementList, &LocationFenceElement::prefab, name, prefabFence);
}

GameObject& StartPlatformController::TakePiece(GameObject& prefab, Transform* parent,
                                               const Vector3& position,
                                               const Quaternion& rotation) {
    PoolManager* pool = PoolManager::instance();
    // A piece is instantiated directly when there is no pool, no parent to spawn it under, or the
    // pool does not accept the prefab as plain.
    if (!pool || !parent || !pool->IsPlain(prefab)) {
        return gameObject().scene().Instantiate(prefab, position, rotation, parent);
    }
    GameObject& piece = pool->SpawnUnder(prefab, *parent);
    piece.transform().setPosition(position);
    piece.transform().setRotation(rotation);
    return piece;
}

void StartPlatformController::GiveBack(GameObject& piece) {
    if (PoolManager* pool = PoolManager::instance()) {
        pool->Return(&piece);
    } else {
        gameObject().scene().Destroy(&piece);
    }
}

void StartPlatformController::RemoveModifiers() {
    while (!ModifierObjectsList.empty()) {
        // The reference is empty if the object has already gone; the entry is still popped, so the
        // loop ends.
        if (GameObject* m = ModifierObjectsList.back().get()) {
            GiveBack(*m);
        }
        ModifierObjectsList.pop_back();
    }
}

void StartPlatformController::ShowLocationObjects() {
    const std::string name = CurrentLocation();
    if (Transform* locations = transform().Find("Locations")) {
        for (Transform* child : locations->children()) {
            GameObject& go = child->gameObject();
            if (go.name() == name) {
                go.SetActive(true);
                // Points the tile source at the location now shown, so decorations land on its
                // tiles. If no child matches, all of them are hidden and the tile list stays as it
                // was.
                transformParentTiles = child->Find("Tiles");
                FillTileList();
            } else {
                go.SetActive(false);
            }
        }
    }
    if (Transform* layers = transform().Find("LocationAdditionLayers")) {
        for (Transform* child : layers->children()) {
            child->gameObject().SetActive(HasLayer(child->gameObject().name()));
        }
    }
}

void StartPlatformController::ModifyViewPlatform() {
    if (prefabSidewalkModifierObjectsList.empty()) {
        return;
    }
    int n = ModifyEachNumberOfTile;
    if (isRandomEachNumberOfTile) {
        // The upper bound of the integer range is exclusive, as the list index drawn below relies
        // on, so this gives 1 to n.
        n = Random::Range(1, n + 1);
    }
    const Vector3 platformPosition = transform().position();
    // Leaves out the last tile. Writing k + 1 rather than size() - 1 avoids unsigned wraparound on
    // an empty list.
    for (size_t k = 0; k + 1 < SideWalkTileList.size(); ++k) {
        GameObject* tile = SideWalkTileList[k].get();
        // With n = 3 and ten tiles, k = 2, 5 and 8 are decorated. Testing n < 2 first takes each
        // tile and also keeps a zero n away from the modulo.
        if (!tile || !(n < 2 || (static_cast<int>(k) + 1) % n == 0)) {
            continue;
        }
        // The maximum is exclusive: 1 and 4 give one to three attempts. An attempt that draws an
        // element without a prefab places nothing and is not repeated.
        const int count =
            Random::Range(MinCountRandomModifyElementsOnTile, MaxCountRandomModifyElementsOnTile);
        for (int c = 0; c < count; ++c) {
            const float sx = Random::Range(-35.0f, 35.0f);
            const float sz = Random::Range(-7.0f, 7.0f);
            const auto& list = prefabSidewalkModifierObjectsList;
            const SidewalkModifierElement& element =
                list[static_cast<size_t>(Random::Range(0, static_cast<int>(list.size())))];
            GameObject* prefab = element.prefab.get();
            if (!prefab) {
                continue;
            }
            GameObject& m = TakePiece(*prefab, &tile->transform(), tile->transform().position(),
                                      prefab->transform().rotation());
            // Turns the piece by 0, 90, 180 or 270 degrees.
            m.transform().Rotate(Vector3(0, 1, 0), 90.0f * static_cast<float>(Random::Range(0, 4)),
                                 Space::Self);
            // Shrinks the footprint and keeps the height at 1. With a ratio of 2, b = 4 and cc =
            // 2, the scale is (0.5, 1, 1), or (0.5, 1, 0.5) when proportionScale reuses b for z.
            if (element.scaleSize) {
                const float b = static_cast<float>(Random::Range(1, element.MaxDownscaleKoef + 1));
                const float cc = static_cast<float>(Random::Range(1, element.MaxDownscaleKoef + 1));
                m.transform().setLocalScale(
                    Vector3(ModifierObjectsScaleRatio / b, 1,
                            ModifierObjectsScaleRatio / (element.proportionScale ? b : cc)));
            }
            // The piece starts at the tile's origin, so the random offsets spread it around that
            // point. Subtracting the tile's own local height cancels differences between tiles: a
            // tile at 0.2 gives a local y of -0.15.
            const Vector3 local = m.transform().localPosition();
            m.transform().setLocalPosition(Vector3(
                local.x + sx, local.y - tile->transform().localPosition().y + 0.05f, local.z + sz));
            // Recorded before the exclusion test, so a piece hidden there is still counted and
            // later given back.
            ModifierObjectsList.emplace_back(&m);
            const Vector3 wp = m.transform().position();
            for (const ExcludedRect& rect : ExcludedModifyRects) {
                // Rectangles are tested against the offset from the platform's position, z first
                // and then x. Only the piece's position counts, not its size.
                if (rect.Contains(wp.z - platformPosition.z, wp.x - platformPosition.x)) {
                    m.SetActive(false);
                    break;
                }
            }
        }
    }
}

void StartPlatformController::ResetObjects() {
    // A hook or a restore may throw away objects that hold further hooks or restorers (a
    // restored child carrying its own), so each is checked again just before it is called.
    std::vector<ResetObjectController*> hooks;
    gameObject().GetComponentsInChildren(hooks);
    const std::vector<Ref<ResetObjectController>> hookRefs(hooks.begin(), hooks.end());
    for (const Ref<ResetObjectController>& h : hookRefs) {
        if (ResetObjectController* hook = h.get()) {
            hook->ResetObject();
        }
    }
    // Collected after the hooks have run, so the search sees the hierarchy as they left it.
    std::vector<ResetableObjectsController*> groups;
    gameObject().GetComponentsInChildren(groups);
    const std::vector<Ref<ResetableObjectsController>> groupRefs(groups.begin(), groups.end());
    for (const Ref<ResetableObjectsController>& g : groupRefs) {
        if (ResetableObjectsController* group = g.get()) {
            group->ResetObjects();
        }
    }
}

// Old pieces are given back even when the new location has no fence prefab, which leaves the
// platform unfenced.
void StartPlatformController::RebuildFence() {
    while (!FenceObjectsList.empty()) {
        if (GameObject* f = FenceObjectsList.back().get()) {
            GiveBack(*f);
        }
        FenceObjectsList.pop_back();
    }
    GameObject* piece = prefabFence.get();
    if (!piece) {
        return;
    }
    Transform* parent = transformParentFence.get();
    // Positions are fixed world coordinates and do not follow the platform. The start rotation is
    // the identity, so the prefab's own rotation is not used.
    auto place = [&](const Vector3& position, float turn) {
        GameObject& f = TakePiece(*piece, parent, position, Quaternion(1, 0, 0, 0));
        if (turn != 0.0f) {
            f.transform().Rotate(Vector3(0, 1, 0), turn, Space::Self);
        }
        FenceObjectsList.emplace_back(&f);
    };
    // One end: x runs from 9.27 down to -21.93 in steps of 2.4. The three loops place 14 + 14 + 48
    // = 76 pieces, which must stay equal to kFencePieces.
    for (int i = 0; i < 14; ++i) {
        place(Vector3(9.27f - 2.4f * static_cast<float>(i), 0.1f, 57.61f), 0.0f);
    }
    for (int i = 0; i < 14; ++i) {
        place(Vector3(9.27f - 2.4f * static_cast<float>(i), 0.1f, -57.85f), 180.0f);
    }
    // The long side at x = -23.6, with z from 56.41 to -56.39, joins the two ends; the opposite
    // side stays open.
    for (int i = 0; i < 48; ++i) {
        place(Vector3(-23.6f, 0.1f, 56.41f - 2.4f * static_cast<float>(i)), -90.0f);
    }
}

}  // namespace vm
