/*
 * Builds a sidewalk row from random draws: a line of tiles with fences, then decorations, lamps,
 * coins and street objects on them. PrepareLine runs the steps in order, first the row's type and
 * the location's templates, then the tiles, then what stands on them. Mesh-only pieces come from
 * PoolManager and are listed in pieces_, while objects made afresh are listed in others_;
 * ReleasePieces needs that split to know what to hand back and what to destroy. Coins and street
 * objects are also numbered through LevelLineController, so that a rebuilt row can leave out the
 * taken ones. For this to work, the same seed must lead to the same sequence of draws.
 */
#include "level/SideWalkController.h"

#include <algorithm>
#include <optional>

#include "core/LocationContent.h"
#include "flow/DifficultyController.h"
#include "level/LevelGenerator.h"
#include "level/LevelLineController.h"
#include "level/PoolManager.h"
#include "platform/random.h"
#include "scoring/CharacterManager.h"

namespace vm {

VM_REFLECT_RECORD(SidewalkElement) {
    b.Field("SidewalkElementContent", &Self::SidewalkElementContent);
}
VM_REFLECT_RECORD(LocationSidewalkElement) {
    b.Field("LocationName", &Self::LocationName);
    b.Field("LocationSidewalkElementContent", &Self::LocationSidewalkElementContent);
}
VM_REFLECT_RECORD(SidewalkModifierElement) {
    b.Field("prefab", &Self::prefab);
    b.Field("scaleSize", &Self::scaleSize);
    b.Field("proportionScale", &Self::proportionScale);
    b.Field("MaxDownscaleKoef", &Self::MaxDownscaleKoef);
}
VM_REFLECT_RECORD(LocationSidewalkModifierElement) {
    b.Field("LocationName", &Self::LocationName);
    b.Field("SidewalkModifierContent", &Self::SidewalkModifierContent);
}
VM_REFLECT_RECORD(LocationEnviromentObjectsElement) {
    b.Field("LocationName", &Self::LocationName);
    b.Field("EnviromentObjectsContent", &Self::EnviromentObjectsContent);
}
VM_REFLECT_RECORD(LocationFenceElement) {
    b.Field("LocationName", &Self::LocationName);
    b.Field("prefab", &Self::prefab);
}
VM_REFLECT_RECORD(ExcludedRect) {
    b.Field("x", &Self::x);
    b.Field("y", &Self::y);
    b.Field("width", &Self::width);
    b.Field("height", &Self::height);
}

VM_REFLECT(SideWalkController) {
    b.Field("prefabSidewalkElementsList", &Self::prefabSidewalkElementsList);
    b.Field("LocationSidewalkElementsList", &Self::LocationSidewalkElementsList);
    b.Field("prefabEnviromentObjectsList", &Self::prefabEnviromentObjectsList);
    b.Field("LocationEnviromentObjectsList", &Self::LocationEnviromentObjectsList);
    b.Field("prefabFlashLightList", &Self::prefabFlashLightList);
    b.Field("LocationFlashLightList", &Self::LocationFlashLightList);
    b.Field("prefabFence", &Self::prefabFence);
    b.Field("LocationFenceElementList", &Self::LocationFenceElementList);
    b.Field("ModifierObjectsScaleRatio", &Self::ModifierObjectsScaleRatio);
    b.Field("prefabSidewalkModifierObjectsList", &Self::prefabSidewalkModifierObjectsList);
    b.Field("LocationSidewalkModifierObjectsList", &Self::LocationSidewalkModifierObjectsList);
    b.Field("MaxCountRandomModifyElementsOnTile", &Self::MaxCountRandomModifyElementsOnTile);
    b.Field("ModifyEachNumberOfTile", &Self::ModifyEachNumberOfTile);
    b.Field("isRandomEachNumberOfTile", &Self::isRandomEachNumberOfTile);
    b.Field("CountSideWalkElements", &Self::CountSideWalkElements);
    b.Field("CountAvailableSideWalkElements", &Self::CountAvailableSideWalkElements);
    b.State("TypeOfSideWalk", &Self::TypeOfSideWalk);
    b.Field("SideWalkElementLenght", &Self::SideWalkElementLenght);
    b.Field("TileSizeX", &Self::TileSizeX);
    b.Field("TileSizeZ", &Self::TileSizeZ);
    b.Field("PaddingTileX", &Self::PaddingTileX);
    b.Field("ExcludedModifyRects", &Self::ExcludedModifyRects);
    b.State("SideWalkTileList", &Self::SideWalkTileList);
    b.State("ModifierObjectsList", &Self::ModifierObjectsList);
    b.State("FenceObjectsList", &Self::FenceObjectsList);
    b.State("FlashLightObjectsList", &Self::FlashLightObjectsList);
    b.State("CurrentTypeLineOfRoad", &Self::CurrentTypeLineOfRoad);
    b.State("LastPrepareLocationName", &Self::LastPrepareLocationName);
    b.Operation("PrepareLine", &Self::PrepareLine);
    b.Property("coinsPlaced", &Self::coinsPlaced);
}

// x and y name the corner with the largest values, and the rectangle reaches down from there,
// edges included: x = 2 with width 3 covers -1 to 2.
bool ExcludedRect::Contains(float px, float py) const {
    return x - width <= px && px <= x && y - height <= py && py <= y;
}

// Gives the sum 1 + 2 + ... + n, not a product: 2 gives 3, 3 gives 6 and 4 gives 10. Anything
// below 2, negatives included, gives 1. The coin draw uses the growing gaps between these sums as
// weights.
int FactNaive(int n) {
    if (n <= 1) {
        return 1;
    }
    return n * (n + 1) / 2;
}

namespace {

Quaternion TemplateRotation(const GameObject& t) {
    return t.transform().rotation();
}

template <class T>
const T* PickRandom(const std::vector<T>& list) {
    // An empty list returns null without drawing. The returned pointer goes into the list itself,
    // so it holds only while the list is unchanged.
    if (list.empty()) {
        return nullptr;
    }
    return &list[static_cast<size_t>(Random::Range(0, static_cast<int>(list.size())))];
}

}  // namespace

void SideWalkController::Start() {
    // Room for a wide row's pieces, made once: a refilled row keeps it, a spare one copies it.
    constexpr size_t kUsualPieces = 64;
    pieces_.reserve(kUsualPieces);
    others_.reserve(kUsualPieces / 2);
    SideWalkTileList.reserve(kUsualPieces / 2);
    ModifierObjectsList.reserve(kUsualPieces / 2);
    FenceObjectsList.reserve(kUsualPieces / 4);
    FlashLightObjectsList.reserve(kUsualPieces / 4);
    // A generated row dresses from its own seed: built again, it has the same tiles, lamps and
    // coin and prop spots.
    const auto* line = GetComponent<LevelLineController>();
    // The scope has to last until PrepareLine returns, so it is declared outside the if and filled
    // inside it.
    std::optional<Random::Scope> own;
    if (line && line->hasRandomSeed) {
        own.emplace(line->randomSeed);
    }
    PrepareLine();
}

// Centres of the tiles along z, counted from 0 and balanced around the row's origin: 4 tiles of
// length 3 stand at -4.5, -1.5, 1.5 and 4.5.
float SideWalkController::TileZ(int i) const {
    const float n = static_cast<float>(CountSideWalkElements);
    const float l = SideWalkElementLenght;
    return l / 2.0f - n * l / 2.0f + static_cast<float>(i) * l;
}

// Works on the place counted from 1. With 20 tiles and a border of 4, places 6 to 14 qualify,
// which are indexes 5 to 13.
bool SideWalkController::IsInAvailableZone(int i) const {
    const int p = i + 1;
    return border() + 2 <= p && p <= CountSideWalkElements - border() - 2;
}

int SideWalkController::RowIndex() const {
    // A negative override means none is set; 0 is a valid forced index.
    if (rowIndexOverride >= 0) {
        return rowIndexOverride;
    }
    if (const auto* line = GetComponent<LevelLineController>()) {
        return line->indexLineInRoadList;
    }
    return 0;
}

TypeLineOfRoad SideWalkController::TypeOfRow(int index) const {
    const int own = RowIndex();
    if (useTypeOverride) {
        // With overrides on, any lower index gets the previous type and any higher one the next
        // type, however far away it is.
        return index == own ? typeOverride : index < own ? previousTypeOverride : nextTypeOverride;
    }
    if (LevelGenerator* level = LevelGenerator::instance()) {
        return level->GetTypeLineOfRoadByIndex(index);
    }
    // Outside a generated level (a test bench, a hand-placed row) the row keeps its own type.
    return index == own ? CurrentTypeLineOfRoad : TypeLineOfRoad::Road;
}

int SideWalkController::CoinBudget() const {
    // An override of 0 counts as set and gives a row without coins. Otherwise the budget depends
    // on the row's world x, so the row must stand in its place before it is dressed.
    if (coinBudgetOverride >= 0) {
        return coinBudgetOverride;
    }
    DifficultyController* difficulty = DifficultyController::instance();
    return difficulty
               ? difficulty->GetCountPossibleCoinsOnSidewalkByPosition(transform().position().x)
               : 0;
}

GameObject* SideWalkController::CoinTemplate() const {
    if (GameObject* own = coinTemplateOverride.get()) {
        return own;
    }
    const LevelGenerator* level = LevelGenerator::instance();
    return level ? level->prefabCoin.get() : nullptr;
}

void SideWalkController::PrepareLine() {
    // Comes first because PlaceLamp later reads the type to choose its offset.
    CurrentTypeLineOfRoad = TypeOfRow(RowIndex());
    PrepareListsForLocation();
    ShowLocationObjects();
    GenerateSideWalk();
    RandomizeSideWalk();
}

void SideWalkController::PrepareListsForLocation() {
    const CharacterManager* cm = CharacterManager::instance();
    const std::string name = cm ? cm->CurrentLocationName : CharacterManager::kDefaultLocation;
    // While the location stays the same the template lists are left alone, so changes to the
    // per-location lists take effect only after the name changes.
    if (name == LastPrepareLocationName) {
        return;
    }
    LastPrepareLocationName = name;
    PickLocationContent(LocationSidewalkElementsList,
                        &LocationSidewalkElement::LocationSidewalkElementContent, name,
                        prefabSidewalkElementsList);
    PickLocationContent(LocationSidewalkModifierObjectsList,
                        &LocationSidewalkModifierElement::SidewalkModifierContent, name,
                        prefabSidewalkModifierObjectsList);
    PickLocationContent(LocationEnviromentObjectsList,
                        &LocationEnviromentObjectsElement::EnviromentObjectsContent, name,
                        prefabEnviromentObjectsList);
    PickLocationContent(LocationFlashLightList,
                        &LocationEnviromentObjectsElement::EnviromentObjectsContent, name,
                        prefabFlashLightList);
    PickLocationContent(LocationFenceElementList, &LocationFenceElement::prefab, name, prefabFence);
}

void SideWalkController::ShowLocationObjects() {
    const CharacterManager* cm = CharacterManager::instance();
    static const std::vector<std::string> kNoLayers;
    ShowLocationChildren(transform(),
                         cm ? cm->CurrentLocationName : CharacterManager::kDefaultLocation,
                         cm ? cm->CurrentAdditionalLocationLayersList : kNoLayers);
}

void SideWalkController::GenerateSideWalk() {
    if (prefabSidewalkElementsList.empty()) {
        return;
    }
    // One style is drawn for the whole row; each tile then picks freely among that style's
    // templates.
    TypeOfSideWalk = Random::Range(0, static_cast<int>(prefabSidewalkElementsList.size()));
    const SidewalkElement& style = prefabSidewalkElementsList[static_cast<size_t>(TypeOfSideWalk)];
    const int n = CountSideWalkElements;
    const int b = border();
    const int secondFence = CountAvailableSideWalkElements + b - 3;
    for (int i = 0; i < n; ++i) {
        // Drawn before the fence is handled and before the template is checked, so neither a fence
        // nor an empty slot changes the draws of later tiles.
        const Ref<GameObject>* pick = PickRandom(style.SidewalkElementContent);
        GameObject* tileTemplate = pick ? pick->get() : nullptr;
        if (GameObject* fence = prefabFence.get()) {
            // With a narrow walkable middle both ends can name the same tile: one fence, the
            // first, stands there.
            float fenceZ = 0;
            bool place = false;
            if (i == b) {
                // i + 1 names the tile after this one. For the first fence that is index b + 1,
                // where IsInAvailableZone begins; both fences are then moved 1.5 towards each
                // other.
                fenceZ = TileZ(i + 1) + 1.5f;
                place = true;
            } else if (i == secondFence) {
                fenceZ = TileZ(i + 1) - 1.5f;
                place = true;
            }
            if (place) {
                GameObject& f = TakePiece(*fence, transform());
                f.transform().setLocalRotation(fence->transform().localRotation());
                f.transform().setLocalPosition(Vector3(0, 0, fenceZ));
                FenceObjectsList.emplace_back(&f);
            }
        }
        // Tested after the fence, so a slot without a tile template can still carry one.
        if (!tileTemplate) {
            continue;
        }
        GameObject& tile = TakePiece(*tileTemplate, transform());
        // Lamps, decorations and coins go on tiles: a tile has room for them from the start,
        // and spare tiles made like it too.
        tile.transform().ReserveChildren(kTileChildren);
        tile.transform().setLocalRotation(tileTemplate->transform().localRotation());
        tile.transform().setLocalPosition(Vector3(0, 0, TileZ(i)));
        SideWalkTileList.emplace_back(&tile);
    }
}

void SideWalkController::ModifyViewSideWalk() {
    if (prefabSidewalkModifierObjectsList.empty()) {
        return;
    }
    int n = ModifyEachNumberOfTile;
    if (isRandomEachNumberOfTile) {
        n = Random::Range(1, n + 1);
    }
    const Vector3 rowPosition = transform().position();
    // The last tile in the list gets no decorations.
    for (size_t k = 0; k + 1 < SideWalkTileList.size(); ++k) {
        GameObject* tile = SideWalkTileList[k].get();
        // Testing n < 2 first keeps a setting of 0 away from the remainder. With n = 3, indexes 2,
        // 5 and 8 are decorated.
        if (!tile || !(n < 2 || (static_cast<int>(k) + 1) % n == 0)) {
            continue;
        }
        // The upper bound is exclusive: a setting of 4 gives one to three tries, and a try that
        // picks an element without a template places nothing.
        const int count = Random::Range(1, MaxCountRandomModifyElementsOnTile);
        for (int c = 0; c < count; ++c) {
            const SidewalkModifierElement* element = PickRandom(prefabSidewalkModifierObjectsList);
            GameObject* prefab = element ? element->prefab.get() : nullptr;
            if (!prefab) {
                continue;
            }
            GameObject& m = TakePiece(*prefab, tile->transform(), tile->transform().position(),
                                      TemplateRotation(*prefab));
            m.transform().Rotate(Vector3(0, 1, 0), 90.0f * static_cast<float>(Random::Range(0, 4)),
                                 Space::Self);
            // Stays 1 for elements that are not scaled, because the sideways room below divides by
            // it.
            float b = 1;
            if (element->scaleSize) {
                b = static_cast<float>(Random::Range(1, element->MaxDownscaleKoef + 1));
                // Drawn even when both axes share the first divisor, so proportionScale does not
                // shift the draws that follow.
                const float cc =
                    static_cast<float>(Random::Range(1, element->MaxDownscaleKoef + 1));
                m.transform().setLocalScale(
                    Vector3(ModifierObjectsScaleRatio / b, 1,
                            ModifierObjectsScaleRatio / (element->proportionScale ? b : cc)));
            }
            const float half = TileSizeX / 2.0f;
            // Takes half / b as the piece's own half width, so smaller pieces may wander further.
            // With a tile size of 4, a divisor of 2 and a padding of 0.25, that is 2 - 1 - 0.25 =
            // 0.75 to either side.
            const float r = half - half / b - PaddingTileX;
            Vector3 local = m.transform().localPosition();
            local.x += Random::Range(-r, r);
            local.z += Random::Range(-TileSizeZ, TileSizeZ);
            m.transform().setLocalPosition(local);
            ModifierObjectsList.emplace_back(&m);
            // Measured after the last move, as a world offset from the row. The rectangles take
            // the distance along z as their x and the distance along x as their y, hence the order
            // of the arguments below.
            const Vector3 wp = m.transform().position();
            const float dz = wp.z - rowPosition.z;
            const float dx = wp.x - rowPosition.x;
            for (const ExcludedRect& rect : ExcludedModifyRects) {
                if (rect.Contains(dz, dx)) {
                    // The piece is switched off and not given back, so it stays in the lists and
                    // ReleasePieces returns it with the rest. One matching rectangle is enough.
                    m.SetActive(false);
                    break;
                }
            }
        }
    }
}

void SideWalkController::RandomizeSideWalk() {
    ModifyViewSideWalk();
    int budget = CoinBudget();
    const Ref<GameObject>* lampPick = PickRandom(prefabFlashLightList);
    GameObject* lamp = lampPick ? lampPick->get() : nullptr;
    const int index = RowIndex();
    // Drawn even where the neighbours settle the side, so that the draws after it stay in step.
    const float sideDraw = Random::value();
    bool bottom = sideDraw < 0.5f;
    if (index >= 1) {
        // A sidewalk as the next row forces the bottom side, even when the previous row is one
        // too. Otherwise a previous sidewalk forces the other side, and with neither the draw
        // decides. Row 0 goes by the draw alone.
        bottom = (sideDraw < 0.5f && TypeOfRow(index - 1) != TypeLineOfRoad::Sidewalk) ||
                 TypeOfRow(index + 1) == TypeLineOfRoad::Sidewalk;
    }
    // Exclusive upper bounds: a lamp on every second to fourth tile, and at most 3 to 5 street
    // objects. Both are drawn even when the location has no lamp.
    const int h = Random::Range(2, 5);
    const int e = Random::Range(3, 6);
    lampsBottom_ = bottom;
    lampPeriod_ = lamp ? h : 0;
    environmentLimit_ = e;
    coinsPlaced_ = 0;
    int placedEnvironment = 0;
    const int b = border();
    const int m = mid();
    const int left = m - b - 3;
    const int right = CountAvailableSideWalkElements + b - m - 5;
    GameObject* coin = CoinTemplate();
    for (size_t t = 0; t < SideWalkTileList.size(); ++t) {
        GameObject* tile = SideWalkTileList[t].get();
        if (!tile) {
            continue;
        }
        const int i = static_cast<int>(t);
        const int p = i + 1;
        // Lamps run the whole length of the row, beyond the walkable zone too, so this test
        // precedes the zone check. With h = 3 they stand on indexes 2, 5 and 8. A lamp tile gets
        // no coin or street object.
        if (lamp && p % h == 0) {
            PlaceLamp(tile->transform(), *lamp, bottom);
            continue;
        }
        if (!IsInAvailableZone(i)) {
            continue;
        }
        // Tiles draw for a coin only while budget is left, so a row repeats from its seed only if
        // the budget is the same as before.
        if (budget > 0) {
            bool getsCoin = false;
            // The five tiles from m - 2 to m + 2 match neither branch and get no coin, but they
            // may still get a street object.
            if (i < m - 2) {
                // Each tile makes its own draw and wins when it falls in the gap that belongs to
                // its distance k. With left = 5 the draw is 1 to 14: k = 2 wins on 3 to 5, three
                // chances in 14, and k = 4 on 10 to 14, five in 14. Coins on this side therefore
                // gather towards the middle.
                const int draw = Random::Range(1, FactNaive(left));
                const int k = i - b;
                getsCoin = FactNaive(k) <= draw && draw < FactNaive(k + 1);
            } else if (i > m + 2) {
                const int draw = Random::Range(1, FactNaive(right));
                // Here k counts from the middle outwards, so the odds rise towards the far end of
                // the row.
                const int k = i - m - 2;
                getsCoin = FactNaive(k) <= draw && draw < FactNaive(k + 1);
            }
            if (getsCoin) {
                if (coin) {
                    PlaceCoin(tile->transform(), *coin);
                }
                // Spent and counted even when no coin appears, because there is no template or the
                // coin was taken before. The rest of the row then comes out the same, and
                // coinsPlaced_ tells the chosen spots, not the coins present.
                budget -= 1;
                coinsPlaced_ += 1;
                continue;
            }
        }
        // Once the limit is reached the chance is no longer drawn. The count rises with each
        // attempt, even if PlaceEnvironmentObject makes nothing.
        if (placedEnvironment < e && Random::value() < 0.3f) {
            PlaceEnvironmentObject(tile->transform());
            placedEnvironment += 1;
        }
    }
}

void SideWalkController::PlaceLamp(Transform& tile, GameObject& lamp, bool bottom) {
    GameObject& l = TakePiece(lamp, tile, tile.position() + Vector3(0, offsetEnviromenObjectY, 0),
                              TemplateRotation(lamp));
    // Lamps stand 1.5 off the tile's centre line, except on the thin grass row, where they stay on
    // it. The bottom side lies towards negative x, and lamps there are also turned half round.
    const float o = CurrentTypeLineOfRoad == TypeLineOfRoad::GrasswalkThin ? 0.0f : 1.5f;
    Vector3 local = l.transform().localPosition();
    if (bottom) {
        l.transform().Rotate(Vector3(0, 1, 0), 180.0f, Space::Self);
        local.x -= o;
    } else {
        local.x += o;
    }
    l.transform().setLocalPosition(local);
    FlashLightObjectsList.emplace_back(&l);
}

// Takes over room, not contents. The cast is unchecked, so the model must be a SideWalkController.
void SideWalkController::PrepareLike(const Component& model) {
    const auto& other = static_cast<const SideWalkController&>(model);
    SideWalkTileList.reserve(other.SideWalkTileList.capacity());
    ModifierObjectsList.reserve(other.ModifierObjectsList.capacity());
    FenceObjectsList.reserve(other.FenceObjectsList.capacity());
    FlashLightObjectsList.reserve(other.FlashLightObjectsList.capacity());
    pieces_.reserve(other.pieces_.capacity());
    others_.reserve(other.others_.capacity());
}

GameObject& SideWalkController::TakePiece(GameObject& prefab, Transform& parent) {
    PoolManager* pool = PoolManager::instance();
    if (!pool || !pool->IsPlain(prefab)) {
        GameObject& own = gameObject().scene().Instantiate(prefab, &parent);
        // Remembered apart from the pooled pieces so that ReleasePieces can find it among a tile's
        // children and destroy it.
        others_.emplace_back(&own);
        return own;
    }
    GameObject& piece = pool->SpawnUnder(prefab, parent);
    pieces_.emplace_back(&piece);
    return piece;
}

GameObject& SideWalkController::TakePiece(GameObject& prefab, Transform& parent,
                                          const Vector3& position, const Quaternion& rotation) {
    PoolManager* pool = PoolManager::instance();
    if (!pool || !pool->IsPlain(prefab)) {
        // Placed before it wakes, as its hooks and its body expect.
        GameObject& own = gameObject().scene().Instantiate(prefab, position, rotation, &parent);
        others_.emplace_back(&own);
        return own;
    }
    GameObject& piece = pool->SpawnUnder(prefab, parent);
    // Overwrites the template's local pose that SpawnUnder gives; the scale stays the template's.
    piece.transform().setPosition(position);
    piece.transform().setRotation(rotation);
    pieces_.emplace_back(&piece);
    return piece;
}

void SideWalkController::ReleasePieces() {
    PoolManager* pool = PoolManager::instance();
    // Without a pool nothing can be reused, so the row keeps its pieces and lists, and they go
    // with it.
    if (!pool) {
        return;
    }
    // Coins, street objects and the like that this row put on its tiles are no pieces: they go as
    // they would with the row, last tile first, so their destroy hooks run in the same order.
    Scene& scene = gameObject().scene();
    // Must run before the tiles go back: a coin left on a pooled tile would appear on the next row
    // that takes it. Fresh objects directly under the row, such as a fence that is not mesh-only,
    // are not touched here and go with the row.
    for (size_t t = SideWalkTileList.size(); t-- > 0;) {
        GameObject* tile = SideWalkTileList[t].get();
        if (!tile) {
            continue;
        }
        const Transform& tileTransform = tile->transform();
        for (size_t c = tileTransform.childCount(); c-- > 0;) {
            Transform* child = tileTransform.GetChild(c);
            if (child &&
                std::find(others_.begin(), others_.end(), &child->gameObject()) != others_.end()) {
                scene.Destroy(&child->gameObject());
            }
        }
    }
    // Lamps and decorations sit on tiles: the last placed go back first.
    for (size_t i = pieces_.size(); i-- > 0;) {
        pool->Return(pieces_[i].get());
    }
    // Emptied so that a second call cannot give an instance back twice.
    pieces_.clear();
    others_.clear();
    SideWalkTileList.clear();
    ModifierObjectsList.clear();
    FenceObjectsList.clear();
    FlashLightObjectsList.clear();
}

// Coins and props are drawn for whether or not they are made, so that a rebuilt row that leaves
// out what was taken from it draws the rest the same.
void SideWalkController::PlaceCoin(Transform& tile, GameObject& coin) {
    const float dx = Random::Range(-1.0f, 1.0f);
    const float dz = Random::Range(-1.0f, 1.0f);
    LevelLineController* line = GetComponent<LevelLineController>();
    // A number is used up even for a coin that is then left out; otherwise later items would shift
    // and be matched with the wrong bits. Without a line controller the coin is simply made.
    const int item = line ? line->NextItem() : -1;
    if (line && line->WasTaken(item)) {
        return;
    }
    // Made directly and not through TakePiece, and entered in others_, so that a coin is destroyed
    // and not pooled.
    GameObject& c = gameObject().scene().Instantiate(coin, tile.position() + Vector3(0, 1, 0),
                                                     TemplateRotation(coin), &tile);
    others_.emplace_back(&c);
    Vector3 local = c.transform().localPosition();
    local.x += dx;
    local.z += dz;
    c.transform().setLocalPosition(local);
    if (line) {
        line->Offer(item, c);
    }
}

void SideWalkController::PlaceEnvironmentObject(Transform& tile) {
    const Ref<GameObject>* pick = PickRandom(prefabEnviromentObjectsList);
    GameObject* prefab = pick ? pick->get() : nullptr;
    // Leaves before a number is taken. The same seed picks the same empty slot again, so the
    // numbering still agrees on a rebuild.
    if (!prefab) {
        return;
    }
    const float dx = Random::Range(-1.0f, 1.0f);
    const float dz = Random::Range(-1.0f, 1.0f);
    // Drawn ahead of the taken check, like the offsets, although it is used only at the end.
    const int quarter = Random::Range(0, 4);
    LevelLineController* line = GetComponent<LevelLineController>();
    const int item = line ? line->NextItem() : -1;
    if (line && line->WasTaken(item)) {
        return;
    }
    GameObject& o = gameObject().scene().Instantiate(
        *prefab, tile.position() + Vector3(0, offsetEnviromenObjectY, 0), TemplateRotation(*prefab),
        &tile);
    others_.emplace_back(&o);
    Vector3 local = o.transform().localPosition();
    local.x += dx;
    local.z += dz;
    o.transform().setLocalPosition(local);
    // Turns the object about its own upright axis by 0, 90, 180 or 270 degrees on top of the
    // template's rotation; the offset applied before is unaffected.
    o.transform().Rotate(Vector3(0, 1, 0), 90.0f * static_cast<float>(quarter), Space::Self);
    if (line) {
        // Registered under the number drawn above, so that TakenNow can later notice when the
        // object is gone, switched off or broken.
        line->Offer(item, o);
    }
}

}  // namespace vm
