/*
 * Dresses a road row and then feeds vehicles into its two lanes. Start makes room in the lists,
 * finds the vehicle pooler and runs PrepareLine, which settles the decoration list, the lane
 * directions, the tiles with their tunnels and signs, and last the decorations. From then on
 * Update compares the clock with the next spawn time, and SpawnCar puts a vehicle at the start of
 * one lane. Pieces that come from PoolManager are remembered in pieces_ until ReleasePieces hands
 * them back; other pieces are ordinary children of the row or its tiles and go with it. Vehicles
 * are given back separately, through DeactivateRoad.
 */
#include "level/RoadController.h"

#include <optional>

#include "actors/CarController.h"
#include "core/LocationContent.h"
#include "flow/DifficultyController.h"
#include "level/CarListPooler.h"
#include "level/LevelLineController.h"
#include "level/PoolManager.h"
#include "platform/random.h"
#include "platform/time.h"
#include "scoring/CharacterManager.h"

namespace vm {

VM_REFLECT_RECORD(Lane) {
    b.Field("laneDirection", &Self::laneDirection);
    b.Field("LeftSpawn", &Self::LeftSpawn);
    b.Field("RightSpawn", &Self::RightSpawn);
}

VM_REFLECT_RECORD(RoadElement) {
    b.Field("RoadElementContent", &Self::RoadElementContent);
}

VM_REFLECT_RECORD(RoadModifierElement) {
    b.Field("prefab", &Self::prefab);
    b.Field("scaleSize", &Self::scaleSize);
    b.Field("proportionScale", &Self::proportionScale);
    b.Field("MaxDownscaleKoef", &Self::MaxDownscaleKoef);
}

VM_REFLECT_RECORD(LocationRoadModifierElement) {
    b.Field("LocationName", &Self::LocationName);
    b.Field("RoadModifierContent", &Self::RoadModifierContent);
}

VM_REFLECT(RoadController) {
    b.Field("FirstLane", &Self::FirstLane);
    b.Field("SecondLane", &Self::SecondLane);
    b.Field("RoadSpeed", &Self::RoadSpeed);
    b.Field("CarsParent", &Self::CarsParent);
    b.Field("RoadWidthScale", &Self::RoadWidthScale);
    b.Field("typePoolingObjects", &Self::typePoolingObjects);
    b.Field("prefabRoadElementsList", &Self::prefabRoadElementsList);
    b.Field("prefabRoadTunnel", &Self::prefabRoadTunnel);
    b.Field("prefabArrowSign", &Self::prefabArrowSign);
    b.Field("countTunnelSection", &Self::countTunnelSection);
    b.Field("ModifierObjectsScaleRatio", &Self::ModifierObjectsScaleRatio);
    b.Field("prefabRoadModifierObjectsList", &Self::prefabRoadModifierObjectsList);
    b.Field("LocationRoadModifierObjectsList", &Self::LocationRoadModifierObjectsList);
    b.Field("MaxCountRandomModifyElementsOnTile", &Self::MaxCountRandomModifyElementsOnTile);
    b.Field("ModifyEachNumberOfTile", &Self::ModifyEachNumberOfTile);
    b.Field("isRandomEachNumberOfTile", &Self::isRandomEachNumberOfTile);
    b.State("carPooler", &Self::carPooler);
    b.State("randomTimeNextCarSpawn", &Self::randomTimeNextCarSpawn);
    b.State("RoadTileList", &Self::RoadTileList);
    b.State("TunnelObjectsList", &Self::TunnelObjectsList);
    b.State("ArrowSignObjectsList", &Self::ArrowSignObjectsList);
    b.State("CountRoadElements", &Self::CountRoadElements);
    b.State("TypeOfRoad", &Self::TypeOfRoad);
    b.State("RoadElementLenght", &Self::RoadElementLenght);
    b.State("LastPrepareLocationName", &Self::LastPrepareLocationName);
    b.Operation("ActivateRoad", &Self::ActivateRoad);
    b.Operation("DeactivateRoad", &Self::DeactivateRoad);
    b.Operation("RandomizeRoad", &Self::RandomizeRoad);
    b.Property("carCount", &Self::carCount);
}

void RoadController::Start() {
    // Vehicles are parented here as they come: room for a busy road at once. The same for the
    // road's own pieces; a refilled road keeps it, a spare one copies it.
    carsParent().ReserveChildren(kUsualCars);
    pieces_.reserve(64);
    RoadTileList.reserve(16);
    TunnelObjectsList.reserve(16);
    ArrowSignObjectsList.reserve(2);
    carPooler = gameObject().scene().FindObjectOfType<CarListPooler>();
    // A generated row dresses from its own seed: built again, it has the same look, lane
    // directions and speed.
    const auto* line = GetComponent<LevelLineController>();
    // Declared outside the if so that the scope lasts through PrepareLine; made inside the braces
    // it would end before the first draw of the dressing.
    std::optional<Random::Scope> own;
    if (line && line->hasRandomSeed) {
        own.emplace(line->randomSeed);
    }
    PrepareLine();
}

void RoadController::PrepareLine() {
    // PrepareLine is public, so it looks for the pooler itself when Start has not found one yet.
    if (!carPooler) {
        carPooler = gameObject().scene().FindObjectOfType<CarListPooler>();
    }
    // The order matters: ModifyViewRoad draws from the list settled here and decorates the tiles
    // GenerateRoad makes, and GenerateRoad turns the arrow signs by the lane directions.
    // Reordering the steps also changes which random numbers each one gets, so the same seed would
    // give another row.
    PrepareModifierListByLocation();
    RandomizeLineDirection();
    GenerateRoad();
    ModifyViewRoad();
}

namespace {
std::string CurrentLocation() {
    CharacterManager* cm = CharacterManager::instance();
    return cm ? cm->CurrentLocationName : std::string(CharacterManager::kDefaultLocation);
}

// Tiles, tunnel pieces and signs may carry their own location looks.
void Dress(GameObject& piece) {
    CharacterManager* cm = CharacterManager::instance();
    static const std::vector<std::string> kNoLayers;
    ShowLocationChildren(piece.transform(), CurrentLocation(),
                         cm ? cm->CurrentAdditionalLocationLayersList : kNoLayers);
}
}  // namespace

void RoadController::PrepareModifierListByLocation() {
    const std::string name = CurrentLocation();
    ApplyLocationList(LocationRoadModifierObjectsList,
                      &LocationRoadModifierElement::RoadModifierContent, name,
                      LastPrepareLocationName, prefabRoadModifierObjectsList);
}

// The lanes are drawn independently, so both may run the same way. The same draw means opposite
// things for them: 0.2 sends the first lane from the left and the second from the right.
void RoadController::RandomizeLineDirection() {
    FirstLane.laneDirection =
        Random::value() < 0.5f ? MoveDirection::FromLeft : MoveDirection::FromRight;
    SecondLane.laneDirection =
        Random::value() < 0.5f ? MoveDirection::FromRight : MoveDirection::FromLeft;
}

GameObject* RoadController::PlaceTunnel(float z, bool turned, const Vector3& scale) {
    if (!prefabRoadTunnel) {
        return nullptr;
    }
    // The piece arrives at the template's own local pose, so the half turn below is added to the
    // template's rotation. The near end is turned so that both tunnels face outwards from the row
    // in mirrored fashion.
    GameObject& piece = TakePiece(*prefabRoadTunnel, transform());
    piece.transform().setLocalScale(scale);
    piece.transform().setLocalPosition(Vector3(0, 0, z));
    if (turned) {
        piece.transform().Rotate(Vector3(0, 1, 0), 180, Space::Self);
    }
    Dress(piece);
    TunnelObjectsList.emplace_back(&piece);
    return &piece;
}

void RoadController::GenerateRoad() {
    if (prefabRoadElementsList.empty()) {
        return;
    }
    // Seven rows in ten get class 0 at speed 10, two in ten class 1 at 12, and the rest class 2 at
    // 14. A bike road makes this draw too and then overrides its result.
    const float v = Random::value();
    TypeOfRoad = v <= 0.7f ? 0 : (v <= 0.9f ? 1 : 2);
    RoadSpeed = 10.0f + 2.0f * static_cast<float>(TypeOfRoad);
    if (typePoolingObjects == TypePoolingObjects::Bike) {
        TypeOfRoad = 3;
        RoadSpeed = kBikeRoadSpeed;
    }
    // Checked before the list is indexed. RoadSpeed keeps the value set above: class 2 with two
    // tile sets shows set 0 at speed 14.
    if (static_cast<size_t>(TypeOfRoad) >= prefabRoadElementsList.size()) {
        // A set this row cannot show: the first one keeps the row whole.
        TypeOfRoad = 0;
    }
    const std::vector<Ref<GameObject>>& tiles =
        prefabRoadElementsList[static_cast<size_t>(TypeOfRoad)].RoadElementContent;
    if (tiles.empty()) {
        return;
    }
    const int n = CountRoadElements;
    const float length = RoadElementLenght;
    for (int i = 1; i <= n; ++i) {
        // Centres the tiles on the row's origin, counting i from 1. With 7 tiles of length 20 the
        // first sits at 10 - 70 = -60, the fourth at 0 and the seventh at 60.
        const float z =
            length / 2 - static_cast<float>(n) * length / 2 + static_cast<float>(i - 1) * length;
        GameObject* tilePrefab =
            tiles[static_cast<size_t>(Random::Range(0, static_cast<int>(tiles.size())))].get();
        if (!tilePrefab) {
            continue;
        }
        GameObject& tile = TakePiece(*tilePrefab, transform());
        // Decorations go on tiles: a tile has room for them from the start, and spare tiles
        // made like it too.
        tile.transform().ReserveChildren(kTileChildren);
        const Vector3 own = tile.transform().localScale();
        // The template keeps its own x and y scale; its z scale is replaced by the row's width
        // factor, and the tunnel scale below follows the same rule.
        tile.transform().setLocalScale(Vector3(own.x, own.y, RoadWidthScale));
        tile.transform().setLocalPosition(Vector3(0, 0, z));
        Dress(tile);

        Vector3 tunnelScale(1, 1, RoadWidthScale);
        if (prefabRoadTunnel) {
            const Vector3 t = prefabRoadTunnel->transform().localScale();
            tunnelScale = Vector3(t.x, t.y, RoadWidthScale);
        }
        if (i == 1) {
            // With the first tile at -60 and three sections, the mouth stands at -67 and the
            // others at -86 and -105. The last tile mirrors this at 67, 86 and 105. j starts at 1
            // because the mouth is the first section.
            PlaceTunnel(z - kTunnelMouthOffset, true, tunnelScale);
            for (int j = 1; j < countTunnelSection; ++j) {
                PlaceTunnel(z - kTunnelMouthOffset - kTunnelSectionLength * static_cast<float>(j),
                            true, tunnelScale);
            }
        } else if (i == n) {
            PlaceTunnel(z + kTunnelMouthOffset, false, tunnelScale);
            if (prefabArrowSign) {
                const Lane* lanes[2] = {&FirstLane, &SecondLane};
                const float side[2] = {-1, 1};
                for (int k = 0; k < 2; ++k) {
                    GameObject& sign = TakePiece(*prefabArrowSign, transform());
                    // The first lane's sign goes to negative x and the second's to positive x, 2.5
                    // apart from the centre times the width factor. With the last tile at 60, both
                    // hang at z = 57.
                    sign.transform().setLocalPosition(Vector3(
                        side[k] * kArrowSignLaneOffset * RoadWidthScale, kArrowSignHeight, z - 3));
                    const float turn =
                        lanes[k]->laneDirection == MoveDirection::FromRight ? 90.0f : -90.0f;
                    sign.transform().Rotate(Vector3(1, 0, 0), turn, Space::Self);
                    Dress(sign);
                    ArrowSignObjectsList.emplace_back(&sign);
                }
            }
            for (int j = 1; j < countTunnelSection; ++j) {
                PlaceTunnel(z + kTunnelMouthOffset + kTunnelSectionLength * static_cast<float>(j),
                            false, tunnelScale);
            }
        }
        RoadTileList.emplace_back(&tile);
    }
}

void RoadController::ModifyViewRoad() {
    if (prefabRoadModifierObjectsList.empty()) {
        return;
    }
    int every = ModifyEachNumberOfTile;
    if (isRandomEachNumberOfTile) {
        // The upper bound of an integer range is exclusive, so + 1 lets the configured number
        // itself be drawn: 3 gives 1, 2 or 3.
        every = Random::Range(1, every + 1);
    }
    const int count = static_cast<int>(RoadTileList.size());
    // The last tile in the list is left undecorated.
    for (int k = 0; k + 1 < count; ++k) {
        // Spacings below 2 decorate each tile visited, which also keeps a spacing of 0 away from
        // the remainder below.
        bool decorated = every < 2;
        if (!decorated) {
            const int s = Random::Range(0, 2);
            // The shift s, 0 or 1, loosens the pattern. With a spacing of 3, index 2 qualifies
            // when s is 0 and indexes 0 and 3 when s is 1, so each of these has an even chance
            // while index 1 has none.
            decorated = (k + 1 - s) % every == 0;
        }
        GameObject* tile = RoadTileList[static_cast<size_t>(k)].get();
        if (!decorated || !tile) {
            continue;
        }
        const int pieces = Random::Range(1, MaxCountRandomModifyElementsOnTile);
        for (int p = 0; p < pieces; ++p) {
            const RoadModifierElement& e = prefabRoadModifierObjectsList[static_cast<size_t>(
                Random::Range(0, static_cast<int>(prefabRoadModifierObjectsList.size())))];
            const int quarter = Random::Range(0, 4);
            if (!e.prefab) {
                continue;
            }
            // Starts at the tile's world position with the template's rotation; the quarter turn,
            // scale and offset are then applied on top, the offset in the tile's local space.
            GameObject& deco = TakePiece(*e.prefab, tile->transform(), tile->transform().position(),
                                         e.prefab->transform().localRotation());
            deco.transform().Rotate(Vector3(0, 1, 0), 90.0f * static_cast<float>(quarter),
                                    Space::Self);
            // The size is the ratio divided by a whole number: ratio 1 and a largest divisor of 3
            // give 1, 1/2 or 1/3. The second divisor is drawn even when both axes share the first,
            // so the flag does not shift later draws.
            if (e.scaleSize) {
                const int bDiv = Random::Range(1, e.MaxDownscaleKoef + 1);
                const int cDiv = Random::Range(1, e.MaxDownscaleKoef + 1);
                const float sx = ModifierObjectsScaleRatio / static_cast<float>(bDiv);
                const float sz =
                    ModifierObjectsScaleRatio / static_cast<float>(e.proportionScale ? bDiv : cDiv);
                deco.transform().setLocalScale(Vector3(sx, 1, sz));
            }
            const float dx = Random::Range(-6.0f, 6.0f);
            const float r = Random::Range(-3.0f, 3.0f);
            // Pushes the piece at least 1 away from the tile's centre along z: a draw of 0.5
            // becomes 1.5, -3 becomes -4, and 0 counts as positive and becomes 1.
            const float dz = r >= 0 ? r + 1 : r - 1;
            deco.transform().setLocalPosition(deco.transform().localPosition() +
                                              Vector3(dx, 0, dz));
        }
    }
}

// Copies capacities, not contents, so the spare road stays empty. The cast is unchecked: the model
// must be a RoadController.
void RoadController::PrepareLike(const Component& model) {
    const auto& other = static_cast<const RoadController&>(model);
    RoadTileList.reserve(other.RoadTileList.capacity());
    TunnelObjectsList.reserve(other.TunnelObjectsList.capacity());
    ArrowSignObjectsList.reserve(other.ArrowSignObjectsList.capacity());
    pieces_.reserve(other.pieces_.capacity());
}

GameObject& RoadController::TakePiece(GameObject& prefab, Transform& parent) {
    PoolManager* pool = PoolManager::instance();
    // An object with behaviour, a collider or a body is made fresh and is not entered in pieces_,
    // because the pool reuses copies that are only meshes.
    if (!pool || !pool->IsPlain(prefab)) {
        return gameObject().scene().Instantiate(prefab, &parent);
    }
    GameObject& piece = pool->SpawnUnder(prefab, parent);
    pieces_.emplace_back(&piece);
    return piece;
}

GameObject& RoadController::TakePiece(GameObject& prefab, Transform& parent,
                                      const Vector3& position, const Quaternion& rotation) {
    PoolManager* pool = PoolManager::instance();
    if (!pool || !pool->IsPlain(prefab)) {
        // Placed before it wakes, as its hooks and its body expect.
        return gameObject().scene().Instantiate(prefab, position, rotation, &parent);
    }
    // SpawnUnder sets the template's local pose, so the requested world pose must be written after
    // it.
    GameObject& piece = pool->SpawnUnder(prefab, parent);
    piece.transform().setPosition(position);
    piece.transform().setRotation(rotation);
    pieces_.emplace_back(&piece);
    return piece;
}

void RoadController::ReleasePieces() {
    PoolManager* pool = PoolManager::instance();
    // Decorations sit on tiles: the last placed go back first, so a tile leaves with no child.
    for (size_t i = pieces_.size(); i-- > 0;) {
        GameObject* piece = pieces_[i].get();
        if (pool && piece) {
            pool->Return(piece);
        }
    }
    // Forgetting the pieces makes a second call return nothing, which keeps the pool's rule that
    // an instance is given back once.
    pieces_.clear();
    RoadTileList.clear();
    TunnelObjectsList.clear();
    ArrowSignObjectsList.clear();
}

void RoadController::RandomizeRoad() {
    // The new decorations join those already on the tiles. By now the seed scope of Start has
    // ended, so a call after it does not repeat the row's seeded look.
    ModifyViewRoad();
}

void RoadController::Update() {
    // The spawn time begins at 0, so the first update with a running clock sends a vehicle at
    // once.
    if (randomTimeNextCarSpawn < Time::time()) {
        SpawnCar();
    }
}

void RoadController::SpawnCar() {
    DifficultyController* difficulty = DifficultyController::instance();
    // A missing controller or a difficulty of 0 or less counts as 1, which keeps the division
    // below valid.
    const float factor =
        difficulty && difficulty->difficultyByTime > 0 ? difficulty->difficultyByTime : 1.0f;
    // Set before a vehicle is asked for, so an empty-handed pooler is tried again after a full
    // interval and not on the next frame. At difficulty 2 the wait is 1.75 to 3.25 seconds.
    randomTimeNextCarSpawn = Time::time() + Random::Range(3.5f, 6.5f) / factor;

    GameObject* vehicle = nullptr;
    if (carPooler) {
        switch (typePoolingObjects) {
            case TypePoolingObjects::Bike:
                vehicle = carPooler->GetNewBike();
                break;
            case TypePoolingObjects::RandomObject:
                vehicle = Random::value() > 0.9f ? carPooler->GetNewBike() : carPooler->GetNewCar();
                break;
            case TypePoolingObjects::Car:
                vehicle = carPooler->GetNewCar();
                break;
        }
    }
    const Lane& lane = Random::value() < 0.5f ? FirstLane : SecondLane;
    Transform* start = lane.GetCarSpawn();
    if (!vehicle) {
        return;
    }
    vehicle->transform().SetParent(&carsParent());
    // The world pose is written after the parent changes, so a reused vehicle keeps nothing of its
    // former place. Without a spawn point it starts at the row's own position.
    vehicle->transform().setPosition(start ? start->position() : transform().position());
    vehicle->transform().setRotation(IdentityRotation());
    if (CarController* car = vehicle->GetComponent<CarController>()) {
        // Direction and speed are written before InitCar, so a reused vehicle does not enter it
        // with values from its former lane.
        car->carDirection = lane.laneDirection;
        car->Speed = RoadSpeed;
        car->InitCar();
    }
}

Transform& RoadController::carsParent() {
    return CarsParent ? *CarsParent : transform();
}

int RoadController::carCount() const {
    const Transform& parent = CarsParent ? *CarsParent : transform();
    int n = 0;
    // Without a CarsParent the vehicles share the row's transform with tiles, tunnels and signs,
    // so children are told apart by their CarController.
    for (Transform* child : parent.children()) {
        n += child->gameObject().GetComponent<CarController>() ? 1 : 0;
    }
    return n;
}

void RoadController::ActivateRoad() {
    gameObject().SetActive(true);
}

void RoadController::DeactivateRoad() {
    Transform& parent = carsParent();
    // Walks backwards so that a child leaving the parent during RemoveCar does not shift the ones
    // still to be visited.
    for (size_t i = parent.childCount(); i-- > 0;) {
        Transform* child = parent.GetChild(i);
        if (!child) {
            continue;
        }
        if (CarController* car = child->gameObject().GetComponent<CarController>()) {
            car->RemoveCar();
        }
    }
    gameObject().SetActive(false);
}

}  // namespace vm
