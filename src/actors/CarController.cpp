/*
 * Drives a pooled traffic vehicle along its own z axis until a contact stops it, then plays out
 * the wreck until the vehicle is given back. InitCar readies a spawned vehicle, Update moves it
 * and runs its effects, and OnCollisionEnter sorts the partner by tag and ends most contacts in
 * BrokeCar. Two flags tie these together: isMove gates the driving, isBroken gates the drift
 * sound, the bike's fall and the pay for a punch. RemoveCar must reset the vehicle before pooling
 * it, since the same object drives again later.
 */
#include "actors/CarController.h"

#include <cmath>

#include "actors/GrandMaController.h"
#include "actors/PlayerController.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "level/PoolManager.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"
#include "scoring/CharacterManager.h"
#include "scoring/ScoreManager.h"
#include "services/AudioManager.h"
#include "world/CoinController.h"
#include "world/DemolitionEnviromentController.h"
#include "world/LifeTimeGameObject.h"

namespace vm {

VM_REFLECT(CarController) {
    b.Field("Speed", &Self::Speed);
    b.State("carDirection", &Self::carDirection);
    b.Field("scoreToAdd", &Self::scoreToAdd);
    b.Field("driftLeft", &Self::driftLeft);
    b.Field("driftRight", &Self::driftRight);
    b.Field("driftLeftForward", &Self::driftLeftForward);
    b.Field("driftRightForward", &Self::driftRightForward);
    b.State("isBroken", &Self::isBroken);
    b.State("isBrokenByFoodCart", &Self::isBrokenByFoodCart);
    b.Field("isNeedDrift", &Self::isNeedDrift);
    b.Field("isBike", &Self::isBike);
    b.Field("listEffectsActivatedAfterStart", &Self::listEffectsActivatedAfterStart);
    b.Field("listGirlandSinchroLights1", &Self::listGirlandSinchroLights1);
    b.Field("listGirlandSinchroLights2", &Self::listGirlandSinchroLights2);
    b.Field("audioSourceDrift", &Self::audioSourceDrift);
    b.Field("audioSourceHorn", &Self::audioSourceHorn);
    b.Field("audioSourceMove", &Self::audioSourceMove);
    b.Field("driftTime", &Self::driftTime);
    b.State("targetDriftVolume", &Self::targetDriftVolume);
    b.State("currentDriftVolume", &Self::currentDriftVolume);
    b.Field("GenerateCoinAfterBroke", &Self::GenerateCoinAfterBroke);
    b.Field("PointToCoin", &Self::PointToCoin);
    b.Field("CoinLocationHeight", &Self::CoinLocationHeight);
    b.Field("prefabCoin", &Self::prefabCoin);
    b.State("isMove", &Self::isMove);
    b.State("TimeToNextLightInGirland", &Self::TimeToNextLightInGirland);
    b.State("TimeRemainToNextLightInGirland", &Self::TimeRemainToNextLightInGirland);
    b.State("currentIndexInGirland", &Self::currentIndexInGirland);
    b.State("DirectionToNextLightInGirland", &Self::DirectionToNextLightInGirland);
    b.State("rb", &Self::rb);
    b.State("player", &Self::player);
    b.State("grandMa", &Self::grandMa);
    b.State("lifeTimeObject", &Self::lifeTimeObject);
    b.State("currentDriftTime", &Self::currentDriftTime);
    b.State("refDriftVolume", &Self::refDriftVolume);
    b.State("minOffsetToMove", &Self::minOffsetToMove);
    b.State("currentOffsetToMove", &Self::currentOffsetToMove);
    b.Operation("InitCar", &Self::InitCar);
    b.Operation("OnExitRoad", &Self::OnExitRoad);
    b.Operation("RemoveCar", &Self::RemoveCar);
    b.Operation("GenerateCoin", &Self::GenerateCoin);
    b.Property("isMoving", &Self::isMoving);
}

namespace {

// A critically damped spring toward `target` (no speed limit); `velocity` carries its state.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // A smoothTime of zero would divide by zero in omega, so it is held at 0.0001 or more.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x) and stays between 0 and 1 for any x from 0 up, so a long frame cannot
    // blow the spring up. With smoothTime 0.5 and dt 0.02, omega is 4, x is 0.08 and decay about
    // 0.923; starting at rest from 0 toward 1, the first result is only about 0.003 while the
    // velocity rises to about 0.3.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((target - current > 0.0f) == (result > target)) {
        result = target;
        // The result already equals the target here, so the velocity becomes 0 in both branches
        // and the spring comes to rest instead of swinging past.
        velocity = dt > 0 ? (result - target) / dt : 0.0f;
    }
    return result;
}

// The unit vector from `from` to `to`, zero when they (nearly) coincide.
Vector3 UnitBetween(const Vector3& from, const Vector3& to) {
    const Vector3 d = to - from;
    const float length = glm::length(d);
    // Dividing by a length near zero would give huge or NaN components. PushFrom tests for the
    // exact zero vector returned here.
    return length <= 1e-5f ? Vector3(0) : d / length;
}

// Where a contact partner stands: its body's position, else its own.
Vector3 PartnerPosition(const Collision& collision) {
    if (collision.rigidbody) {
        return collision.rigidbody->position();
    }
    // A contact with neither body nor transform counts as standing at the world origin.
    return collision.transform ? collision.transform->position() : Vector3(0);
}

void SetActiveAll(const std::vector<Ref<GameObject>>& list, bool active) {
    for (const Ref<GameObject>& go : list) {
        if (go) {
            go->SetActive(active);
        }
    }
}

// ---- the level and the pool ---------------------------------

GameObject* LevelCoinTemplate() {
    // The registered level comes first and the scene search is only the fallback. The result can
    // still be null when the level has no coin prefab, so GenerateCoin checks it.
    if (LevelGenerator* level = LevelGenerator::instance()) {
        return level->prefabCoin.get();
    }
    if (Scene::HasCurrent()) {
        if (LevelGenerator* any = Scene::Current().FindObjectOfType<LevelGenerator>()) {
            return any->prefabCoin.get();
        }
    }
    return nullptr;
}

void ActivateDroppedCoin(GameObject& coin) {
    if (CoinController* pickUp = coin.GetComponent<CoinController>()) {
        pickUp->ActivateCoin();
    }
}

// The vehicle is moved under the pool's object before Despawn, so it no longer hangs under its
// road row. Without a pool it is merely switched off and stays where it is in the hierarchy.
void ReturnToPool(GameObject& vehicle) {
    if (PoolManager* pool = PoolManager::instance()) {
        vehicle.transform().SetParent(&pool->transform());
        pool->Despawn(&vehicle);
    } else {
        vehicle.SetActive(false);
    }
}

}  // namespace

void CarController::Awake() {
    CacheParts();
}

void CarController::Start() {
    CacheParts();
    FindActors();
}

// Looks up only what is still missing, so repeated calls cost little once both are found.
// OnCollisionEnter calls it too and must still cope with null, as a scene may hold no hero or
// grandma.
void CarController::FindActors() {
    Scene& scene = gameObject().scene();
    if (!player) {
        if (PlayerController* hero = scene.FindObjectOfType<PlayerController>()) {
            player = &hero->transform();
        }
    }
    if (!grandMa) {
        if (GrandMaController* her = scene.FindObjectOfType<GrandMaController>()) {
            grandMa = &her->transform();
        }
    }
}

// Safe to repeat: a part already found is kept. InitCar, BrokeCar and ResetCar call it themselves,
// so they do not depend on Awake having run before them.
void CarController::CacheParts() {
    if (!rb) {
        rb = GetComponent<Rigidbody>();
    }
    if (!lifeTimeObject) {
        lifeTimeObject = GetComponent<LifeTimeGameObject>();
    }
}

void CarController::Update() {
    MoveCar();
    CheckDriftEffects();
    CheckNextLightInGirland();
    CheckFallForBikes();
}

void CarController::MoveCar() {
    if (!isMove) {
        return;
    }
    // Tiny steps are gathered so that a slow frame rate or speed still moves the whole way.
    currentOffsetToMove += Speed * Time::deltaTime();
    // At Speed 50 and a 0.016 s frame the step is 0.8 and the vehicle moves every frame. At Speed
    // 0.02 and 0.02 s a step is 0.0004, so the vehicle moves 0.0012 on the third frame and nothing
    // is lost.
    if (currentOffsetToMove >= minOffsetToMove) {
        transform().Translate(Vector3(0, 0, currentOffsetToMove), Space::Self);
        currentOffsetToMove = 0.0f;
    }
}

void CarController::InitCar() {
    CacheParts();
    isBrokenByFoodCart = false;
    isMove = true;
    isBroken = false;
    // Identity faces world +z, the way of traffic from the right; the half turn makes traffic from
    // the left drive toward -z. The turn is relative, so a second InitCar without a fresh identity
    // rotation would face the vehicle backward.
    if (carDirection == MoveDirection::FromLeft) {
        transform().Rotate(Vector3(0, 1, 0), 180.0f, Space::Self);
    }
    AudioManager* audio = AudioManager::instance();
    if (AudioSource* drift = audioSourceDrift.get()) {
        // The drift clip is fetched anew at each spawn, while horn and engine keep a clip they
        // already have. The drift source stays silent until StartPlayDriftSound plays it.
        if (audio) {
            drift->clip = audio->GetCarSound("carDriftSound");
        }
        drift->pitch = Random::Range(0.9f, 1.1f);
        drift->volume = 0.0f;
    }
    if (AudioSource* horn = audioSourceHorn.get(); horn && !horn->clip && audio) {
        horn->clip = audio->GetCarSound("carHornSound");
    }
    if (AudioSource* engine = audioSourceMove.get()) {
        if (!engine->clip && audio) {
            engine->clip = audio->GetCarSound("carMoveSound");
        }
        engine->Play();
    }
    SetActiveAll(listEffectsActivatedAfterStart, true);
}

void CarController::StopAndFree() {
    // If isMove stayed on, MoveCar would go on shifting the transform while the physics pushes the
    // body, and the two would fight over the position.
    isMove = false;
    if (Rigidbody* body = rb.get()) {
        body->isKinematic = false;
    }
}

void CarController::PushFrom(const Collision& collision, float strength) {
    // The vehicle stops driving even when no push follows, be it for want of a body or because
    // both centres coincide.
    StopAndFree();
    Rigidbody* body = rb.get();
    if (!body) {
        return;
    }
    const Vector3 away = UnitBetween(PartnerPosition(collision), transform().position());
    if (away == Vector3(0)) {
        return;
    }
    const Vector3 at =
        collision.contactCount > 0 ? collision.GetContact(0).point : transform().position();
    // Height is dropped so a push never lifts the vehicle, and the rest is not rescaled: for a
    // direction of (0.6, 0.8, 0) and strength 500 the force is (300, 0, 0). Applying it at the
    // contact point rather than the centre also spins the vehicle.
    body->AddForceAtPosition(Vector3(away.x * strength, 0, away.z * strength), at,
                             ForceMode::Force);
}

void CarController::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject;
    if (!other) {
        return;
    }
    // A vehicle can be hit in the step it was spawned, before its first frame.
    FindActors();
    if ((other->CompareTag(Tags::GrandMa) || other->CompareTag(Tags::FoodCart)) &&
        !isBrokenByFoodCart) {
        GrandMaController* her = grandMa ? grandMa->GetComponent<GrandMaController>() : nullptr;
        const bool wasDead = her ? her->isDead : false;
        StopAndFree();
        // Read before ShootDownGrandMaByCar, which clears haveFoodCart when the last cart is lost.
        // Once set, isBrokenByFoodCart keeps this vehicle out of this branch until the next
        // InitCar, so one vehicle cannot take several carts in a row.
        if (her && her->haveFoodCart) {
            isBrokenByFoodCart = true;
        }
        if (her && !wasDead) {
            her->ShootDownGrandMaByCar(
                carDirection, UnitBetween(transform().position(), PartnerPosition(collision)),
                other);
        }
        BrokeCar(false);
    }
    if (other->CompareTag(Tags::Player)) {
        Log::Debug("Car: OnCollisionEnter");
        // A wreck sliding into the hero does no harm. An intact vehicle breaks on him in any game
        // state, but he is knocked and damaged only while the game is being played.
        if (!isBroken) {
            StopAndFree();
            const GameManager* gm = GameManager::instance();
            PlayerController* hero = player ? player->GetComponent<PlayerController>() : nullptr;
            if (gm && gm->GameState() == GameState::Playing && hero) {
                if (Rigidbody* heroBody = hero->GetComponent<Rigidbody>()) {
                    heroBody->isKinematic = false;
                    // The sign follows the heading set in InitCar: +z for traffic from the right,
                    // -z for traffic from the left.
                    const float z =
                        carDirection == MoveDirection::FromRight ? kPlayerKnock : -kPlayerKnock;
                    heroBody->AddForce(Vector3(0, 0, z), ForceMode::Impulse);
                }
                hero->SetDamageToPlayer("Car");
            }
            BrokeCar(false);
        }
    }
    if (other->CompareTag(Tags::Bullet)) {
        if (other->name() == "FistHand") {
            if (PlayerController* hero =
                    player ? player->GetComponent<PlayerController>() : nullptr) {
                hero->BackwardPushFist();
            }
        }
        PushFrom(collision, kPushByBullet);
        // A wreck can be punched along again, but only the first hit pays, because BrokeCar sets
        // isBroken. This test therefore has to come before that call.
        if (!isBroken) {
            BrokeCar(true);
        }
    }
    const bool hitCar = other->CompareTag(Tags::Car);
    const bool hitFurniture = other->CompareTag(Tags::DemolitionEnviroment);
    if (hitCar || hitFurniture) {
        PushFrom(collision, kPushByCrash);
        // Not guarded by isBroken: a wreck that hits another vehicle or furniture restarts its
        // drift timer and sound and feeds the combo again.
        BrokeCar(false);
        if (ScoreManager* score = ScoreManager::instance()) {
            if (hitFurniture) {
                score->AddComboByBrokeDemolitionEnviroment(
                    this, other->GetComponent<DemolitionEnviromentController>());
            } else if (CarController* otherCar = other->GetComponent<CarController>()) {
                score->AddComboByBrokeCar(otherCar);
            }
        }
    }
}

// Only a break by the player brings score and perhaps a coin; the lifetime component, trails and
// sounds start in either case. Callers that must not pay or react twice check isBroken first.
void CarController::BrokeCar(bool isBrokenByPlayer) {
    isBroken = true;
    CacheParts();
    if (LifeTimeGameObject* life = lifeTimeObject.get()) {
        life->setEnabled(true);
    }
    if (isBrokenByPlayer) {
        const CharacterManager* cm = CharacterManager::instance();
        // Without a character manager the score is worked out at the neutral ratio of 1.
        const float ratio = cm ? cm->CurrentCharacterAddPowerScoreRatio : 1.0f;
        if (ScoreManager* score = ScoreManager::instance()) {
            score->AddScoreAt(ScoreOfBrokenObject(scoreToAdd, ratio), transform().position());
        }
        if (GenerateCoinAfterBroke) {
            GenerateCoin();
        }
    }
    if (isNeedDrift) {
        SetTrails(true);
    }
    if (AudioManager* audio = AudioManager::instance()) {
        audio->PlaySoundCarCollision();
    }
    StartPlayDriftSound();
}

void CarController::GenerateCoin() {
    // Repeats the test made in BrokeCar because GenerateCoin is also public and registered as an
    // operation.
    if (!GenerateCoinAfterBroke) {
        return;
    }
    const Vector3 here = transform().position();
    // The offset ignores the vehicle's rotation and height. A vehicle at (4, 0, 30) with
    // PointToCoin (1, 2) and height 1 drops its coin at (5, 1, 32).
    const Vector3 at(here.x + PointToCoin.x, CoinLocationHeight, here.z + PointToCoin.y);
    GameObject* coinTemplate = prefabCoin ? prefabCoin.get() : LevelCoinTemplate();
    if (!coinTemplate) {
        return;
    }
    // A fresh coin every time: coins are not pooled.
    GameObject& coin = gameObject().scene().Instantiate(*coinTemplate, at, IdentityRotation(),
                                                        transform().parent());
    coin.transform().setPosition(at);
    coin.SetActive(true);
    ActivateDroppedCoin(coin);
}

void CarController::SetTrails(bool emitting) {
    for (const Ref<TrailRenderer>* trail :
         {&driftLeft, &driftRight, &driftLeftForward, &driftRightForward}) {
        if (TrailRenderer* t = trail->get()) {
            t->emitting = emitting;
            if (!emitting) {
                // Clearing removes the marks already drawn, so they do not show up when the pooled
                // vehicle is used again.
                t->Clear();
            }
        }
    }
}

void CarController::StartPlayDriftSound() {
    // Only sets the goal and the timer; CheckDriftEffects moves the volume there frame by frame.
    // currentDriftVolume is left alone, so after a second crash the smoothing goes on from the
    // level it had.
    targetDriftVolume = 1.0f;
    currentDriftTime = driftTime;
    if (AudioSource* drift = audioSourceDrift.get()) {
        drift->volume = 0.0f;
        drift->Play();
    }
}

void CarController::CheckDriftEffects() {
    if (!isBroken) {
        return;
    }
    const float dt = Time::deltaTime();
    currentDriftVolume =
        SmoothDamp(currentDriftVolume, targetDriftVolume, refDriftVolume, 0.5f, dt);
    if (AudioSource* drift = audioSourceDrift.get()) {
        drift->volume = currentDriftVolume;
    }
    // With driftTime 0.5 the volume climbs toward 1 for half a second, then the target drops to 0
    // and the same spring fades it out.
    if (currentDriftTime > 0.0f) {
        currentDriftTime -= dt;
    } else {
        targetDriftVolume = 0.0f;
    }
}

void CarController::CheckNextLightInGirland() {
    if (listGirlandSinchroLights1.empty()) {
        return;
    }
    // At most one step is taken per frame, and the timer restarts from the full interval, so a
    // long frame delays the chain instead of skipping bulbs.
    TimeRemainToNextLightInGirland -= Time::deltaTime();
    if (TimeRemainToNextLightInGirland > 0.0f) {
        return;
    }
    auto light = [](std::vector<Ref<GameObject>>& list, int index, bool on) {
        // The bounds test matters for the second list, since the index is only kept within the
        // length of the first.
        if (index >= 0 && static_cast<size_t>(index) < list.size() &&
            list[static_cast<size_t>(index)]) {
            list[static_cast<size_t>(index)]->SetActive(on);
        }
    };
    light(listGirlandSinchroLights1, currentIndexInGirland, false);
    light(listGirlandSinchroLights2, currentIndexInGirland, false);
    currentIndexInGirland += DirectionToNextLightInGirland;
    const int length = static_cast<int>(listGirlandSinchroLights1.size());
    // The light bounces without showing an end bulb twice: with four bulbs it runs 0, 1, 2, 3, 2,
    // 1, 0, 1. Past bulb 3 the index is 4 and becomes 2; before bulb 0 it is -1 and becomes 1.
    // This needs two bulbs or more.
    if (currentIndexInGirland < 0) {
        currentIndexInGirland = 1;
        DirectionToNextLightInGirland = 1;
    } else if (currentIndexInGirland >= length) {
        currentIndexInGirland = length - 2;
        DirectionToNextLightInGirland = -1;
    }
    light(listGirlandSinchroLights1, currentIndexInGirland, true);
    light(listGirlandSinchroLights2, currentIndexInGirland, true);
    TimeRemainToNextLightInGirland = TimeToNextLightInGirland;
}

void CarController::CheckFallForBikes() {
    if (!isBike || !isBroken) {
        return;
    }
    // The tip is per frame on purpose: the bike lies down after the same number of frames
    // whatever the frame time.
    float z = std::fmod(transform().localEulerAngles().z, 360.0f);
    if (z < 0.0f) {
        z += 360.0f;
    }
    // A little slack so that eighteen float steps of 5 land on the side and stop there.
    constexpr float kSlack = 0.01f;
    if (carDirection == MoveDirection::FromRight) {
        // Tipping this way runs from 0 to 355 and on down to 270. The second test lets an upright
        // bike, whose angle is near 0, begin to fall.
        if (z > 270.0f + kSlack || z < 5.0f) {
            transform().Rotate(Vector3(0, 0, 1), -kBikeTipDegreesPerFrame, Space::Self);
        }
    } else if (z < 90.0f - kSlack) {
        transform().Rotate(Vector3(0, 0, 1), kBikeTipDegreesPerFrame, Space::Self);
    }
}

void CarController::OnExitRoad() {
    RemoveCar();
}

void CarController::ResetCar() {
    CacheParts();
    SetTrails(false);
    // A vehicle given back in the middle of its fade would otherwise keep ghost colliders, a
    // frozen body and a see-through paint job into its next life.
    if (LifeTimeGameObject* life = lifeTimeObject.get()) {
        life->ResetLifeTime();
        life->setEnabled(false);
    }
    if (Rigidbody* body = rb.get()) {
        body->isKinematic = false;
        body->setVelocity(Vector3(0));
        body->setAngularVelocity(Vector3(0));
    }
    isMove = true;
    isBroken = false;
    // A leftover step would otherwise be added to the first move of the next drive.
    currentOffsetToMove = 0.0f;
    if (AudioSource* drift = audioSourceDrift.get()) {
        drift->volume = 0.0f;
        drift->Stop();
    }
    SetActiveAll(listEffectsActivatedAfterStart, false);
}

void CarController::RemoveCar() {
    // The reset comes first, while the vehicle is still active and outside the pool; afterwards
    // the pool may hand it out again.
    ResetCar();
    ReturnToPool(gameObject());
}

}  // namespace vm
