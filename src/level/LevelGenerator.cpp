/*
 * Lays rows of road, sidewalk and grass end to end along +x and keeps a moving window of them
 * switched on around the hero and the grandma. Update adds at most one row per frame through
 * CreateRoad, which reads the decided type, measures its template, places the row and has the
 * following type decided. CheckRoadForVisible then moves the low end of the window; rows left far
 * behind are destroyed and can be rebuilt from stored records. Those records share the row's index
 * with RoadsList, so they must grow and be cleared together. ResetLevel drops all rows and builds
 * the fixed start sequence again.
 */
#include "level/LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "actors/GrandMaController.h"
#include "actors/PlayerController.h"
#include "core/LocationContent.h"
#include "level/CarListPooler.h"
#include "level/LevelLineController.h"
#include "level/PoolManager.h"
#include "level/RoadController.h"
#include "level/RowGeometry.h"
#include "level/SideWalkController.h"
#include "level/StartPlatformController.h"
#include "platform/culture.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/rendering.h"
#include "scoring/CharacterManager.h"
#include "scoring/ScoreManager.h"
#include "ui/TextFieldParameters.h"

namespace vm {

Ref<LevelGenerator> LevelGenerator::instance_;

VM_REFLECT_RECORD(GrandMaDeathPoint) {
    b.Field("position", &Self::position);
    b.Field("carMoveDirection", &Self::carMoveDirection);
}

VM_REFLECT_RECORD(ExtraGrassWalkData) {
    b.Field("DistanceForCreate", &Self::DistanceForCreate);
    b.Field("ExtraGrasswalkPrefab", &Self::ExtraGrasswalkPrefab);
    b.Field("MapIcon", &Self::MapIcon);
}

VM_REFLECT(LevelGenerator) {
    b.Field("Road", &Self::Road);
    b.Field("RoadBikes", &Self::RoadBikes);
    b.Field("Sidewalk", &Self::Sidewalk);
    b.Field("Grasswalk", &Self::Grasswalk);
    b.Field("GrasswalkThin", &Self::GrasswalkThin);
    b.Field("StartPlatform", &Self::StartPlatform);
    b.Field("startPosition", &Self::startPosition);
    b.Field("RoadParent", &Self::RoadParent);
    b.Field("SidewalkParent", &Self::SidewalkParent);
    b.Field("GrasswalkParent", &Self::GrasswalkParent);
    b.Field("startRoadCount", &Self::startRoadCount);
    b.Field("player", &Self::player);
    b.Field("grandMa", &Self::grandMa);
    b.Field("charcoalSiluettePrefab", &Self::charcoalSiluettePrefab);
    b.Field("sidewalkChance", &Self::sidewalkChance);
    b.Field("RecordDistanceObject", &Self::RecordDistanceObject);
    b.Field("prefabCoin", &Self::prefabCoin);
    b.Field("CurrentCountCoinsOnLevel", &Self::CurrentCountCoinsOnLevel);
    b.Field("ListOfExtraGrasswalks", &Self::ListOfExtraGrasswalks);
    b.State("grandMaController", &Self::grandMaController);
    b.State("RoadsList", &Self::RoadsList);
    b.State("TypeLineOfRoadList", &Self::TypeLineOfRoadList);
    b.State("GrandMaDeathPoints", &Self::GrandMaDeathPoints);
    b.State("CharcoilSiluetteList", &Self::CharcoilSiluetteList);
    b.State("indexFirstVisibleRoad", &Self::indexFirstVisibleRoad);
    b.State("indexNextExtraGrassWalk", &Self::indexNextExtraGrassWalk);
    b.State("distanceNextExtragrassWalk", &Self::distanceNextExtragrassWalk);
    b.State("widthNextExtraGrassWalk", &Self::widthNextExtraGrassWalk);
    b.State("carPooler", &Self::carPooler);
    b.State("startPlatformController", &Self::startPlatformController);
    b.State("managerIsLoaded", &Self::managerIsLoaded);
    b.Operation("ResetLevel", &Self::ResetLevel);
    b.Operation("RefreshLevelByNewLocation", &Self::RefreshLevelByNewLocation);
    b.Operation("AddGrandMaDeathPoint", &Self::AddGrandMaDeathPoint);
    b.Operation("GetTypeLineOfRoadByIndex", &Self::GetTypeLineOfRoadByIndex);
    b.Operation("DrawBestDistance", &Self::DrawBestDistance);
    b.Property("builtLocationName", &Self::builtLocationName);
    b.Property("levelBuildCount", &Self::levelBuildCount);
    b.Property("roadCount", &Self::roadCount);
    b.Property("liveRoadCount", &Self::liveRoadCount);
    b.Property("generatedDistance", &Self::GeneratedDistance);
    b.Property("nextExtraGrassWalkIndex", &Self::nextExtraGrassWalkIndex);
    b.Property("firstVisibleRoad", &Self::firstVisibleRoad);
}

void LevelGenerator::Awake() {
    managerIsLoaded = false;
    instance_ = this;
    // Each row keeps a small record for the whole run: room for a long run is made at once, so
    // that no list grows in play.
    constexpr size_t kUsualRows = 2048;
    RoadsList.reserve(kUsualRows);
    TypeLineOfRoadList.reserve(kUsualRows);
    rowWidths_.reserve(kUsualRows);
    rowPositions_.reserve(kUsualRows);
    rowTemplates_.reserve(kUsualRows);
    rowSeeds_.reserve(kUsualRows);
    rowTaken_.reserve(kUsualRows);
}

// The label subscription captures this object, so it has to go before the object does. The shared
// instance is cleared only while it still points here; a generator that woke later and took its
// place stays registered.
void LevelGenerator::OnDestroy() {
    if (TextFieldParameters* parameters = bestDistanceParameters_.get()) {
        parameters->TemplateChanged.Unsubscribe(this);
    }
    if (instance_ == this) {
        instance_.reset();
    }
}

// Fills only references that are still empty, so configured ones win. The grandma's transform
// comes from her controller, so the controller has to be looked up first. It is called again
// before each reset, which picks up objects that did not exist at Start.
void LevelGenerator::FindWatchers() {
    Scene& scene = gameObject().scene();
    if (!carPooler) {
        carPooler = scene.FindObjectOfType<CarListPooler>();
    }
    if (!grandMaController) {
        grandMaController = scene.FindObjectOfType<GrandMaController>();
    }
    if (!startPlatformController) {
        startPlatformController = scene.FindObjectOfType<StartPlatformController>();
    }
    if (!grandMa && grandMaController) {
        grandMa = &grandMaController->transform();
    }
    if (!player) {
        if (PlayerController* hero = scene.FindObjectOfType<PlayerController>()) {
            player = &hero->transform();
        }
    }
}

void LevelGenerator::Start() {
    FindWatchers();
    // Seeding comes before the first row, because CreateRoad takes every row's own seed from this
    // shared sequence. The cast wraps negative values, so -1 becomes 4294967295.
    const int seed = Random::Range(-2147483647, 2147483647);
    Random::InitState(static_cast<uint32_t>(seed));
    PrepareStartRoads();
    DrawBestDistance();
    managerIsLoaded = true;
}

void LevelGenerator::Update() {
    // The last entry is not emptied by ReleaseFarRoads, which stops below indexFirstVisibleRoad,
    // itself at most the last index. The distance is taken to the centre of that row, not to its
    // far edge.
    if (!RoadsList.empty() && RoadsList.back()) {
        const float lastX = RoadsList.back()->position().x;
        const bool heroClose = player && std::fabs(lastX - player->position().x) < kGrowDistance;
        const bool grandMaClose =
            grandMa && std::fabs(lastX - grandMa->position().x) < kGrowDistance;
        if (heroClose || grandMaClose) {
            CreateRoad(true);
        }
    }
    CheckRoadForVisible();
}

// ---- types of rows --------------------------------------------------------------------------

TypeLineOfRoad LevelGenerator::GetRandomTypeLineOfNewRoad() {
    // This draw comes before the look at the list, so even a short list can receive a Sidewalk or
    // Grasswalk. With the default chance of 0.1 each of the two comes up about once in twenty
    // rows.
    if (Random::value() < sidewalkChance) {
        return Random::value() < 0.5f ? TypeLineOfRoad::Sidewalk : TypeLineOfRoad::Grasswalk;
    }
    const size_t n = TypeLineOfRoadList.size();
    if (n < 4) {
        return TypeLineOfRoad::Road;
    }
    // Looks at the last three types. One row of another kind among them allows a further road,
    // about one in five being RoadBikes. Road, Road, RoadBikes has none, so the result is
    // GrasswalkThin and the run of roads ends at three.
    for (size_t i = n - 3; i < n; ++i) {
        const TypeLineOfRoad t = TypeLineOfRoadList[i];
        if (t != TypeLineOfRoad::Road && t != TypeLineOfRoad::RoadBikes) {
            return Random::value() >= 0.8f ? TypeLineOfRoad::RoadBikes : TypeLineOfRoad::Road;
        }
    }
    return TypeLineOfRoad::GrasswalkThin;
}

// Appends exactly one type. A milestone that is due replaces whatever was passed in or drawn,
// fixed types included, which is why PrepareStartRoads arms the first milestone only after its own
// rows.
void LevelGenerator::AddNextTypeLineOfRoadToList(bool pIsRandomType, TypeLineOfRoad pTypeLine) {
    if (pIsRandomType) {
        pTypeLine = GetRandomTypeLineOfNewRoad();
    }
    if (distanceNextExtragrassWalk > 0) {
        const float distance = GeneratedDistance();
        // Written for every row: the line is put together where it was last time.
        static std::string line;
        line.assign("Current distance road: ");
        line += Culture::FormatFixed(distance, 2);
        Log::Debug(line);
        // The milestone is due once its row, laid next, would reach past the configured distance.
        // With a distance of 500 and a width of 10 that happens as soon as more than 490 has been
        // generated. Zeroing the distance keeps a second one from being queued before CreateRoad
        // has used this one.
        if (distanceNextExtragrassWalk < distance + widthNextExtraGrassWalk) {
            distanceNextExtragrassWalk = 0;
            pTypeLine = TypeLineOfRoad::ExtraGrasswalk;
        }
    }
    TypeLineOfRoadList.push_back(pTypeLine);
}

TypeLineOfRoad LevelGenerator::GetTypeLineOfRoadByIndex(int pIndex) {
    if (pIndex < 0) {
        return TypeLineOfRoad::Road;
    }
    // Types filled in here skip the milestone test of AddNextTypeLineOfRoadToList. Once appended
    // they are fixed, so asking again for the same index gives the same answer until the level is
    // reset.
    while (TypeLineOfRoadList.size() <= static_cast<size_t>(pIndex)) {
        TypeLineOfRoadList.push_back(GetRandomTypeLineOfNewRoad());
    }
    return TypeLineOfRoadList[static_cast<size_t>(pIndex)];
}

float LevelGenerator::GeneratedDistance() const {
    float sum = 0;
    // Widths of rows given up stay in the list, so the distance does not shrink when old rows are
    // destroyed. The cost of a call grows with the number of rows laid since the reset.
    for (float w : rowWidths_) {
        sum += w;
    }
    return sum;
}

// ---- rows -----------------------------------------------------------------------------------

Transform* LevelGenerator::ParentFor(TypeLineOfRoad type) const {
    switch (type) {
        case TypeLineOfRoad::Road:
        case TypeLineOfRoad::RoadBikes:
            return RoadParent.get();
        case TypeLineOfRoad::Sidewalk:
            return SidewalkParent.get();
        case TypeLineOfRoad::Grasswalk:
        case TypeLineOfRoad::GrasswalkThin:
        case TypeLineOfRoad::ExtraGrasswalk:
            return GrasswalkParent.get();
    }
    return nullptr;
}

// Builds the row whose index is the current size of RoadsList. GetTypeLineOfRoadByIndex draws a
// type if none has been decided for that index yet.
void LevelGenerator::CreateRoad(bool pAddNextTypeOfRoad) {
    const size_t n = RoadsList.size();
    const TypeLineOfRoad type = GetTypeLineOfRoadByIndex(static_cast<int>(n));
    GameObject* prefab = nullptr;
    switch (type) {
        case TypeLineOfRoad::Road:
            prefab = Road.get();
            break;
        case TypeLineOfRoad::RoadBikes:
            prefab = RoadBikes.get();
            break;
        case TypeLineOfRoad::Sidewalk:
            prefab = Sidewalk.get();
            break;
        case TypeLineOfRoad::Grasswalk:
            prefab = Grasswalk.get();
            break;
        case TypeLineOfRoad::GrasswalkThin:
            prefab = GrasswalkThin.get();
            break;
        case TypeLineOfRoad::ExtraGrasswalk: {
            const bool inList =
                indexNextExtraGrassWalk >= 0 &&
                static_cast<size_t>(indexNextExtraGrassWalk) < ListOfExtraGrasswalks.size();
            prefab = inList ? ListOfExtraGrasswalks[static_cast<size_t>(indexNextExtraGrassWalk)]
                                  .ExtraGrasswalkPrefab.get()
                            : nullptr;
            // A milestone without a usable template becomes an ordinary Grasswalk row. The step to
            // the next milestone is taken either way, and only after the template was read,
            // because it changes the index used above.
            if (!prefab) {
                prefab = Grasswalk.get();
            }
            SetParametersForNextExtraGrasswalk();
            break;
        }
    }
    float width = 0;
    // Leaving here, before any of the row lists has grown, keeps them all the same length. The
    // next call tries the same index again.
    if (!prefab || !RowWidth(*prefab, width)) {
        // A row that cannot be measured cannot be placed; the type list stays one ahead.
        Log::Error(prefab
                       ? "LevelGenerator: row template " + prefab->name() + " has no box collider"
                       : std::string("LevelGenerator: no row template for this type"));
        return;
    }
    // Positions are row centres, so neighbours are half of each width apart. From a start at 0,
    // widths 4 and 6 give centres 2 and 2 + 2 + 3 = 7, and the second row spans 4 to 10.
    Vector3 position = startPosition;
    float offset = width / 2;
    if (n > 0) {
        offset += rowWidths_.back() / 2;
        position = rowPositions_.back();
    }
    position += Vector3(offset, 0, 0);
    // The row's own seed, from the shared sequence: the row draws from it alone, so building it
    // again gives the same row whatever was drawn since.
    const std::uint32_t seed = Random::NextBits();
    // One entry goes into each record list for every row, in step with RoadsList below; a missing
    // one would shift the data of all later rows. The 0 means that nothing has been taken from the
    // row yet.
    rowWidths_.push_back(width);
    rowPositions_.push_back(position);
    rowTemplates_.emplace_back(prefab);
    rowSeeds_.push_back(seed);
    rowTaken_.push_back(0);
    GameObject* row = PlaceRow(*prefab, type, n, position, seed, 0);
    RoadsList.emplace_back(&row->transform());
    // Comes after the width was stored, so that the milestone test counts the row just laid.
    if (pAddNextTypeOfRoad) {
        AddNextTypeLineOfRoadToList(true, TypeLineOfRoad::Road);
    }
}

// Used both for new rows and for rebuilt ones, so everything that tells one row from another has
// to come in through the arguments. It touches none of the row lists; the callers store the
// result.
GameObject* LevelGenerator::PlaceRow(GameObject& prefab, TypeLineOfRoad type, size_t index,
                                     const Vector3& position, std::uint32_t seed,
                                     std::uint64_t taken) {
    GameObject* row = nullptr;
    if (PoolManager* pool = PoolManager::instance()) {
        row = pool->Spawn(&prefab, Vector3(0, 0, 0), IdentityRotation());
    } else {
        row = &gameObject().scene().Instantiate(prefab, Vector3(0, 0, 0), IdentityRotation());
    }
    // The parent is set first and the position afterwards, so the row ends up at its computed
    // place rather than at one left over from the attachment.
    row->transform().SetParent(ParentFor(type), false);
    row->transform().setPosition(position);
    row->transform().setRotation(IdentityRotation());
    // A row shows its location's look from the start; sidewalk rows dress the rest themselves.
    static const std::vector<std::string> kNoLayers;
    const CharacterManager* cm = CharacterManager::instance();
    // The location name is the one stored when the level was built, not the manager's current one.
    // Rows added or rebuilt later therefore match the first ones even if another location has been
    // chosen meanwhile.
    ShowLocationChildren(row->transform(), builtLocation_,
                         cm ? cm->CurrentAdditionalLocationLayersList : kNoLayers);
    if (LevelLineController* line = row->GetComponent<LevelLineController>()) {
        line->indexLineInRoadList = static_cast<int>(index);
        line->hasRandomSeed = true;
        line->randomSeed = seed;
        line->takenItems = taken;
    }
    return row;
}

// Moves on to the next milestone; from the reset value -1 that is entry 0. An entry needs a
// DistanceForCreate above zero, since AddNextTypeLineOfRoadToList takes zero as nothing pending.
void LevelGenerator::SetParametersForNextExtraGrasswalk() {
    ++indexNextExtraGrassWalk;
    distanceNextExtragrassWalk = 0;
    if (indexNextExtraGrassWalk >= 0 &&
        static_cast<size_t>(indexNextExtraGrassWalk) < ListOfExtraGrasswalks.size()) {
        const ExtraGrassWalkData& next =
            ListOfExtraGrasswalks[static_cast<size_t>(indexNextExtraGrassWalk)];
        distanceNextExtragrassWalk = next.DistanceForCreate;
        if (next.ExtraGrasswalkPrefab) {
            RowWidth(*next.ExtraGrasswalkPrefab, widthNextExtraGrassWalk);
        }
    } else {
        // After the last entry the distance stays 0, so no further milestone comes up before the
        // next reset, although the index points at the first entry again.
        indexNextExtraGrassWalk = 0;
    }
}

void LevelGenerator::PrepareStartRoads() {
    CharacterManager* cm = CharacterManager::instance();
    // Has to be set before the first row, because PlaceRow dresses rows by this name.
    builtLocation_ = cm ? cm->CurrentLocationName : std::string(CharacterManager::kDefaultLocation);
    ++builds_;

    auto add = [this](TypeLineOfRoad type, bool addNext) {
        // The type must be in the list before CreateRoad looks it up by index; otherwise a random
        // one would be drawn in its place.
        AddNextTypeLineOfRoadToList(false, type);
        CreateRoad(addNext);
    };
    add(TypeLineOfRoad::Sidewalk, false);
    // A thin grass row follows every second road. With startRoadCount 5 the loop gives Road, Road,
    // thin, Road, Road, thin, Road, which makes eleven rows together with the four fixed ones
    // around it.
    for (int i = 0; i < startRoadCount; ++i) {
        add(TypeLineOfRoad::Road, false);
        if (i % 2 == 1) {
            add(TypeLineOfRoad::GrasswalkThin, false);
        }
    }
    add(TypeLineOfRoad::RoadBikes, false);
    add(TypeLineOfRoad::Grasswalk, false);
    // Only this last row asks for a following type, which puts the type list one entry ahead, as
    // Update expects.
    add(TypeLineOfRoad::Grasswalk, true);
    if (!ListOfExtraGrasswalks.empty()) {
        const ExtraGrassWalkData& first = ListOfExtraGrasswalks.front();
        indexNextExtraGrassWalk = 0;
        distanceNextExtragrassWalk = first.DistanceForCreate;
        if (first.ExtraGrasswalkPrefab) {
            RowWidth(*first.ExtraGrasswalkPrefab, widthNextExtraGrassWalk);
        }
    }
}

// ---- the visibility window ------------------------------------------------------------------

bool LevelGenerator::IsFar(float x, float distance) const {
    // Without hero and grandma, distances are measured from the start position. If just one is
    // missing, it counts as far and the other decides alone. A row at exactly the limit is neither
    // far here nor near in IsNear, so the window leaves it as it is.
    if (!player && !grandMa) {
        return std::fabs(x - startPosition.x) > distance;
    }
    const bool farFromHero = !player || std::fabs(x - player->position().x) > distance;
    const bool farFromGrandMa = !grandMa || std::fabs(x - grandMa->position().x) > distance;
    return farFromHero && farFromGrandMa;
}

bool LevelGenerator::IsNear(float x) const {
    if (!player && !grandMa) {
        return std::fabs(x - startPosition.x) < kVisibleDistance;
    }
    return (player && std::fabs(x - player->position().x) < kVisibleDistance) ||
           (grandMa && std::fabs(x - grandMa->position().x) < kVisibleDistance);
}

// Has to choose the same way as DeactivateRow: a row with a RoadController is switched through it,
// the others through their active flag.
void LevelGenerator::ActivateRow(Transform& row) {
    if (RoadController* road = row.gameObject().GetComponent<RoadController>()) {
        road->ActivateRoad();
    } else {
        row.gameObject().SetActive(true);
    }
}

void LevelGenerator::DeactivateRow(Transform& row) {
    if (RoadController* road = row.gameObject().GetComponent<RoadController>()) {
        road->DeactivateRoad();
    } else {
        row.gameObject().SetActive(false);
    }
}

// Moves the low end of the window in two passes: forward over far rows, switching them off, then
// back over near rows, switching them on. The forward pass stops at the first row that is not far
// from both characters, so rows lying between two widely separated ones stay as they are.
void LevelGenerator::CheckRoadForVisible() {
    const int n = static_cast<int>(RoadsList.size());
    int i = indexFirstVisibleRoad;
    // Covers an empty list and a window already standing at the last row, which is not switched
    // off here.
    if (i >= n - 1) {
        return;
    }
    auto row = [this](int k) { return RoadsList[static_cast<size_t>(k)].get(); };
    auto x = [this](int k) { return rowPositions_[static_cast<size_t>(k)].x; };
    bool walked = false;
    while (i < n - 1 && IsFar(x(i))) {
        // The entry just before the window may belong to a row given up earlier, so it can be
        // empty.
        if (Transform* r = row(i)) {
            DeactivateRow(*r);
        }
        ++i;
        walked = true;
    }
    if (walked && i == n - 1) {
        indexFirstVisibleRoad = i;
        ReleaseFarRoads();
        return;
    }
    // Down to row 0 included: a hero walking back over the start rows sees the first one too.
    while (i >= 0 && IsNear(x(i))) {
        // The records outlive the row, so an empty entry is refilled before it is switched on.
        if (!row(i)) {
            RebuildRow(static_cast<size_t>(i));
        }
        // The row at the window's edge is switched on again every frame even when nobody moves,
        // and the one before it switched off again, so both calls must tolerate repetition.
        ActivateRow(*row(i));
        --i;
    }
    // The stored index is normally the row just before the first near one. The walk ends at -1
    // when row 0 is near, hence the clamp.
    indexFirstVisibleRoad = std::max(i, 0);
    ReleaseFarRoads();
}

// Only rows the window has already switched off, from the oldest on, so that the rows given up
// are always the first ones and the window never walks over an empty entry it did not expect.
void LevelGenerator::ReleaseFarRoads() {
    while (firstKeptRoad_ < indexFirstVisibleRoad &&
           IsFar(rowPositions_[static_cast<size_t>(firstKeptRoad_)].x, kReleaseDistance)) {
        if (Transform* r = RoadsList[static_cast<size_t>(firstKeptRoad_)].get()) {
            // What was taken has to be read before ReleaseRow destroys the row; RebuildRow hands
            // it back to the new one.
            if (const auto* line = r->gameObject().GetComponent<LevelLineController>()) {
                rowTaken_[static_cast<size_t>(firstKeptRoad_)] = line->TakenNow();
            }
            ReleaseRow(*r);
        }
        // The entry is emptied, not erased, because a row's position in the list is its index
        // everywhere else.
        RoadsList[static_cast<size_t>(firstKeptRoad_)].reset();
        ++firstKeptRoad_;
    }
}

// Repeats PlaceRow with the stored records; no new seed is drawn and no list grows. The template
// is dereferenced directly, so it must still exist for as long as its rows can be rebuilt.
void LevelGenerator::RebuildRow(size_t index) {
    const TypeLineOfRoad type = GetTypeLineOfRoadByIndex(static_cast<int>(index));
    GameObject* row = PlaceRow(*rowTemplates_[index], type, index, rowPositions_[index],
                               rowSeeds_[index], rowTaken_[index]);
    RoadsList[index] = &row->transform();
    // The window walks back one row at a time, so the rebuilt row is the last one given up.
    firstKeptRoad_ = std::min(firstKeptRoad_, static_cast<int>(index));
}

// ---- reset, death points and the best distance ----------------------------------------------

void LevelGenerator::ReleaseRow(Transform& row) {
    // The pieces go back before the row is destroyed, since the controllers that return them are
    // components of that row.
    DeactivateRow(row);
    if (RoadController* road = row.gameObject().GetComponent<RoadController>()) {
        road->ReleasePieces();
    } else if (SideWalkController* walk = row.gameObject().GetComponent<SideWalkController>()) {
        walk->ReleasePieces();
    }
    gameObject().scene().Destroy(&row.gameObject());
}

// Entries of rows already given up are empty and just dropped. Clearing keeps the capacity
// reserved in Awake. The window index is not touched here, so a caller has to reset it as
// ResetLevel does.
void LevelGenerator::RemoveAllRoads() {
    while (!RoadsList.empty()) {
        if (Transform* row = RoadsList.back().get()) {
            ReleaseRow(*row);
        }
        RoadsList.pop_back();
    }
    rowWidths_.clear();
    rowPositions_.clear();
    rowTemplates_.clear();
    rowSeeds_.clear();
    rowTaken_.clear();
    firstKeptRoad_ = 0;
    TypeLineOfRoadList.clear();
}

// The window and milestone values are cleared before building: a distance left over from the last
// run could turn a start row into a milestone row. The random sequence is not seeded again, so the
// new level continues it and differs from the last.
void LevelGenerator::ResetLevel() {
    FindWatchers();
    indexFirstVisibleRoad = 0;
    indexNextExtraGrassWalk = -1;
    distanceNextExtragrassWalk = 0;
    widthNextExtraGrassWalk = 0;
    if (startPlatformController) {
        startPlatformController->PreparePlatform();
    }
    RemoveAllRoads();
    PrepareStartRoads();
    DrawCharcoalSiluettes();
    DrawBestDistance();
    // The level is built while nothing moves: the moment to make spare copies of whatever ran
    // out during the last run (pieces, rows, vehicles, coins), and of the milestone rows a long
    // run reaches only once, so that the run ahead builds none.
    Scene& scene = gameObject().scene();
    PoolManager* pool = PoolManager::instance();
    scene.KeepSpareCopies();
    if (pool) {
        pool->MakeRoom();
    }
    for (const ExtraGrassWalkData& extra : ListOfExtraGrasswalks) {
        if (GameObject* row = extra.ExtraGrasswalkPrefab.get()) {
            scene.KeepSpareCopiesOf(*row, 1);
            if (pool) {
                pool->AddPool(row);
            }
        }
    }
}

void LevelGenerator::RefreshLevelByNewLocation() {
    FindWatchers();
    // The configured platform first; the one found in the scene when none is configured.
    StartPlatformController* platform =
        StartPlatform ? StartPlatform->GetComponent<StartPlatformController>() : nullptr;
    if (!platform) {
        platform = startPlatformController.get();
    }
    if (platform) {
        // If this is also the platform found in the scene, ResetLevel prepares it a second time,
        // so PreparePlatform has to bear being called twice in a row.
        platform->PreparePlatform();
    }
    // The vehicle lists are switched before ResetLevel so that they already belong to the new
    // location while its rows are built.
    if (carPooler) {
        carPooler->PrepareCarPollerByLocation();
    }
    ResetLevel();
}

// Only records the spot; the mark itself is made at the next ResetLevel.
void LevelGenerator::AddGrandMaDeathPoint(Vector3 pDeathPosition, MoveDirection pMoveDirection) {
    GrandMaDeathPoints.push_back({pDeathPosition, pMoveDirection});
}

void LevelGenerator::DrawCharcoalSiluettes() {
    if (!charcoalSiluettePrefab) {
        return;
    }
    Scene& scene = gameObject().scene();
    // Mark i belongs to death point i, so starting at the number of marks draws only the new ones:
    // with two marks and three deaths, just index 2. The marks are not attached to rows and stay
    // when the level is rebuilt.
    for (size_t i = CharcoilSiluetteList.size(); i < GrandMaDeathPoints.size(); ++i) {
        const GrandMaDeathPoint& death = GrandMaDeathPoints[i];
        GameObject& mark = scene.Instantiate(*charcoalSiluettePrefab,
                                             Vector3(death.position.x, 0.01f, death.position.z),
                                             IdentityRotation());
        // The turn lies between -60 and 60 degrees, or between 120 and 240 when the car came from
        // the left. The 90 about x below tips the mark over, and the height of 0.01 keeps it just
        // off y = 0.
        const float theta = Random::Range(-60.0f, 60.0f) +
                            (death.carMoveDirection == MoveDirection::FromLeft ? 180.0f : 0.0f);
        mark.transform().Rotate(Vector3(90, 0, theta), Space::Self);
        mark.SetActive(true);
        CharcoilSiluetteList.emplace_back(&mark);
    }
}

void LevelGenerator::DrawBestDistance() {
    ScoreManager* score = ScoreManager::instance();
    const float best = score ? score->bestDistance : 0.0f;
    // Returning here leaves the marker as it was, shown or hidden.
    if (best <= kMinBestDistanceToDraw || !RecordDistanceObject) {
        return;
    }
    FindWatchers();
    // The best distance counts from the grandma's start, not from the first row: a start at 3 and
    // a best of 120 put the marker at 123.
    const float startX = grandMaController ? grandMaController->startPosition().x : 0.0f;
    RecordDistanceObject->transform().setPosition(Vector3(startX + best, 0, 0));
    WriteBestDistanceLabel();
    RecordDistanceObject->SetActive(true);
}

void LevelGenerator::WriteBestDistanceLabel() {
    ScoreManager* score = ScoreManager::instance();
    const float best = score ? score->bestDistance : 0.0f;
    // Inactive children are searched too, because DrawBestDistance switches the marker on only
    // after the label is written. The marker itself must exist; both callers check that.
    TextMesh* label = RecordDistanceObject->GetComponentInChildren<TextMesh>(true);
    if (!label) {
        return;
    }
    TextFieldParameters* parameters = label->GetComponent<TextFieldParameters>();
    // Subscribes once for each parameters object. The handler calls this method again, so without
    // the comparison every change of template would add another subscription.
    if (parameters && bestDistanceParameters_ != parameters) {
        if (TextFieldParameters* old = bestDistanceParameters_.get()) {
            old->TemplateChanged.Unsubscribe(this);
        }
        bestDistanceParameters_ = parameters;
        parameters->TemplateChanged.Subscribe(this, [this] {
            if (RecordDistanceObject) {
                WriteBestDistanceLabel();
            }
        });
    }
    std::string once;
    if (parameters) {
        once = parameters->Filled("{BestDistance}", Culture::FormatF1(best));
    } else {
        // The text is overwritten at the end of this method, so the placeholder has to be saved on
        // the first call; a later one would find only the filled-in number.
        if (bestDistanceTemplate_.empty()) {
            bestDistanceTemplate_ = label->text;
        }
        once = TextFieldParameters::ReplaceAll(bestDistanceTemplate_, "{BestDistance}",
                                               Culture::FormatF1(best));
    }
    // Repeated along the line, so some copy is in view wherever the camera crosses it.
    std::string text;
    for (int i = 0; i < 8; ++i) {
        text += (i ? "   " : "") + once;
    }
    label->text = text;
}

}  // namespace vm
