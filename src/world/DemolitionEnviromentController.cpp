/*
 * Turns an intact prop into flying pieces when a bullet, a vehicle or the grandma reaches it, and
 * can put it together again. Start makes it a kinematic trigger and records its pose and parts. A
 * contact then goes through SetPushImpulseToEnviromentObject, which knocks the object away and
 * breaks it once; isBroken blocks further hits until ResetObject. A break by a vehicle gives no
 * coin, booster or score here, while the other two attackers give them. Parts, coin and booster
 * are placed beside the object, not under it.
 */
#include "world/DemolitionEnviromentController.h"

#include <cmath>

#include "actors/CarController.h"
#include "actors/GrandMaController.h"
#include "actors/PlayerController.h"
#include "core/GameTypes.h"
#include "level/LevelGenerator.h"
#include "platform/random.h"
#include "scoring/CharacterManager.h"
#include "scoring/ScoreManager.h"
#include "world/BoosterController.h"
#include "world/CoinController.h"
#include "world/LifeTimeGameObject.h"

namespace vm {

// The recorded poses and the knock direction have no entry here; RecordIntactState and KnockAway
// fill them at run time.
VM_REFLECT(DemolitionEnviromentController) {
    b.State("isBroken", &Self::isBroken);
    b.Field("scoreToAdd", &Self::scoreToAdd);
    b.State("rb", &Self::rb);
    b.Field("modelCollider", &Self::modelCollider);
    b.Field("resistCollider", &Self::resistCollider);
    b.Field("listDemolitionEffects", &Self::listDemolitionEffects);
    b.Field("listDemolitionEffectsRandomRotate", &Self::listDemolitionEffectsRandomRotate);
    b.Field("listDemolitionParts", &Self::listDemolitionParts);
    b.Field("listEffectsToDeactivateAfterBroke", &Self::listEffectsToDeactivateAfterBroke);
    b.Field("createBoosterOnBroke", &Self::createBoosterOnBroke);
    b.Field("listBoosters", &Self::listBoosters);
    b.Field("createCoinOnBroke", &Self::createCoinOnBroke);
    b.Field("PointToCoin", &Self::PointToCoin);
    b.Field("CoinLocationHeight", &Self::CoinLocationHeight);
    b.Field("prefabCoin", &Self::prefabCoin);
    b.Field("partsLaunchSpeed", &Self::partsLaunchSpeed);
    b.State("generatedCoin", &Self::generatedCoin);
    b.State("player", &Self::player);
    b.State("grandMa", &Self::grandMa);
    b.State("playerController", &Self::playerController);
    b.State("lifeTimeObject", &Self::lifeTimeObject);
    b.Operation("PrepareCoin", &Self::PrepareCoin);
    b.Operation("ResetObject", &Self::ResetObject);
    b.Operation("RemoveObject", &Self::RemoveObject);
}

namespace {

// The unit vector from `from` to `to` on the ground plane's terms: zero when they (nearly)
// coincide.
Vector3 UnitBetween(const Vector3& from, const Vector3& to) {
    const Vector3 d = to - from;
    const float length = glm::length(d);
    // The cut-off avoids dividing by a length near zero. The height difference counts in the
    // length: from (0, 0, 0) to (3, 4, 0) gives (0.6, 0.8, 0).
    return length <= 1e-5f ? Vector3(0) : d / length;
}

// Where an attacker stands for the push: its body's position, else its own.
Vector3 AttackerPosition(GameObject& attacker, Rigidbody* body) {
    // The touched collider may sit on a child, away from the centre of the body that carries it.
    return body ? body->position() : attacker.transform().position();
}

void SetActiveAll(const std::vector<Ref<GameObject>>& list, bool active) {
    for (const Ref<GameObject>& go : list) {
        // Entries that are empty or already destroyed are passed over.
        if (GameObject* g = go.get()) {
            g->SetActive(active);
        }
    }
}

// Both contact handlers use this one filter, so a new kind of attacker is added here and also in
// SetPushImpulseToEnviromentObject, which branches on the same tags.
bool IsAttackerTag(const GameObject& go) {
    return go.CompareTag(Tags::Bullet) || go.CompareTag(Tags::Car) || go.CompareTag(Tags::GrandMa);
}

}  // namespace

void DemolitionEnviromentController::Start() {
    // Must come first: the steps below work on the body and the collider it finds.
    CacheParts();
    if (Collider* model = modelCollider.get()) {
        model->isTrigger = true;
    }
    if (Rigidbody* body = rb.get()) {
        // Kinematic until hit, so the prop does not fall or drift while intact.
        body->isKinematic = true;
    }
    RandomRotateEffects();
    PrepareCoin();
    // The record is what ResetObject returns to, so it is taken before any contact can change the
    // parts.
    RecordIntactState();
}

// Can be called again at no harm: handles to the model, resist collider, hero and grandma that are
// already set are kept, and only the body and the lifetime component are fetched anew. An object
// without a body runs this again on each trigger contact and reset.
void DemolitionEnviromentController::CacheParts() {
    rb = GetComponent<Rigidbody>();
    if (!player || !playerController) {
        if (PlayerController* hero = gameObject().scene().FindObjectOfType<PlayerController>()) {
            playerController = hero;
            player = &hero->transform();
        }
    }
    if (!grandMa) {
        if (GrandMaController* her = gameObject().scene().FindObjectOfType<GrandMaController>()) {
            grandMa = &her->transform();
        }
    }
    lifeTimeObject = GetComponent<LifeTimeGameObject>();
    if (!modelCollider) {
        modelCollider = GetComponent<Collider>();
    }
    if (!resistCollider) {
        resistCollider = GetComponent<BoxCollider>();
    }
}

void DemolitionEnviromentController::RandomRotateEffects() {
    // The two lists are paired by index and may differ in length; effects beyond the shorter one
    // keep their rotation.
    const size_t n =
        std::min(listDemolitionEffectsRandomRotate.size(), listDemolitionEffects.size());
    for (size_t i = 0; i < n; ++i) {
        if (!listDemolitionEffectsRandomRotate[i]) {
            continue;
        }
        // The upper bound is left out, so the result is 0 to 3 and the turn 0, 90, 180 or 270
        // degrees.
        const int quarter = Random::Range(0, 4);
        if (GameObject* effect = listDemolitionEffects[i].get()) {
            effect->transform().Rotate(Vector3(0, 1, 0), 90.0f * static_cast<float>(quarter),
                                       Space::Self);
        }
    }
}

void DemolitionEnviromentController::RecordIntactState() {
    intactRecorded_ = true;
    // Local values, so the object returns to its place on its parent even if the parent has moved.
    intactLocalPosition_ = transform().localPosition();
    intactLocalRotation_ = transform().localRotation();
    // A second record replaces the first instead of adding the parts twice.
    intactParts_.clear();
    for (const Ref<GameObject>& r : listDemolitionParts) {
        GameObject* part = r.get();
        if (!part) {
            continue;
        }
        const Transform& t = part->transform();
        const Rigidbody* body = part->GetComponent<Rigidbody>();
        const MeshCollider* mesh = part->GetComponent<MeshCollider>();
        // A missing body or mesh collider is stored as false, which is harmless: ResetObject
        // applies these flags only to components that exist.
        intactParts_.push_back({part, t.parent(), t.localPosition(), t.localRotation(),
                                part->activeSelf(), body && body->useGravity,
                                body && body->isKinematic, mesh && mesh->isTrigger});
    }
}

// ---- the coin -------------------------------------------------------------------------------

Vector3 DemolitionEnviromentController::CoinPosition() const {
    const Vector3 here = transform().position();
    // Offsets apply to x and z, the height is absolute: an object at (4, 2, 7) with PointToCoin
    // (1, 0.5) and height 1 gives (5, 1, 7.5).
    return {here.x + PointToCoin.x, CoinLocationHeight, here.z + PointToCoin.y};
}

// The object's own prefab wins over the level's. The result is not stored, so it is looked up
// again whenever a coin has to be made.
GameObject* DemolitionEnviromentController::CoinTemplate() const {
    if (GameObject* own = prefabCoin.get()) {
        return own;
    }
    if (LevelGenerator* level = LevelGenerator::instance()) {
        return level->prefabCoin.get();
    }
    if (LevelGenerator* any = gameObject().scene().FindObjectOfType<LevelGenerator>()) {
        return any->prefabCoin.get();
    }
    return nullptr;
}

void DemolitionEnviromentController::PrepareCoin() {
    const Vector3 at = CoinPosition();
    if (createCoinOnBroke && !generatedCoin) {
        if (GameObject* coinTemplate = CoinTemplate()) {
            // Placed under the object's parent, so the coin neither tumbles with the broken object
            // nor disappears when that is switched off.
            generatedCoin = &gameObject().scene().Instantiate(*coinTemplate, at, IdentityRotation(),
                                                              transform().parent());
        }
    }
    if (GameObject* coinObject = generatedCoin.get()) {
        coinObject->transform().setPosition(at);
        // Hidden until the break; on a reset this also takes away a popped coin nobody picked up.
        coinObject->SetActive(false);
    }
}

// ---- contacts -------------------------------------------------------------------------------

void DemolitionEnviromentController::OnTriggerEnter(Collider& other) {
    GameObject& attacker = other.gameObject();
    if (!IsAttackerTag(attacker)) {
        return;
    }
    // A trigger entered before the first frame still finds its parts.
    if (!rb) {
        CacheParts();
    }
    if (Collider* model = modelCollider.get()) {
        // From trigger to solid: once broken, the object should collide with its surroundings
        // instead of letting them pass.
        model->isTrigger = false;
    }
    if (Rigidbody* body = rb.get()) {
        body->isKinematic = false;
    }
    if (BoxCollider* resist = resistCollider.get()) {
        // Stays off until ResetObject turns it on again.
        resist->setEnabled(false);
    }
    const Vector3 own = transform().position();
    // A trigger reports no contact point, so the point of the model nearest to the object's origin
    // stands in for it.
    const Vector3 hitPoint = modelCollider ? modelCollider->ClosestPoint(own) : own;
    SetPushImpulseToEnviromentObject(
        attacker, AttackerPosition(attacker, other.attachedRigidbody()), hitPoint);
    if (attacker.CompareTag(Tags::Car)) {
        // Only a real vehicle counts; something merely tagged as one has no score to add.
        if (CarController* car = attacker.GetComponentInParent<CarController>()) {
            if (ScoreManager* score = ScoreManager::instance()) {
                score->AddComboByBrokeCar(car);
            }
        }
    }
}

// The way in for solid contacts, which bring a real contact point. It adds no vehicle combo; that
// is done for trigger contacts only.
void DemolitionEnviromentController::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject;
    if (!other || !IsAttackerTag(*other)) {
        return;
    }
    const Vector3 at =
        collision.contactCount > 0 ? collision.GetContact(0).point : transform().position();
    SetPushImpulseToEnviromentObject(*other, AttackerPosition(*other, collision.rigidbody), at);
}

void DemolitionEnviromentController::SetPushImpulseToEnviromentObject(
    GameObject& attacker, const Vector3& attackerPosition, const Vector3& hitPoint) {
    // One break per life: trigger and collision may both report the same hit, and only the first
    // gets past.
    if (isBroken) {
        return;
    }
    if (attacker.CompareTag(Tags::Car)) {
        // The knock comes before the break in both branches, because ReleasePart reads the
        // direction it stores.
        KnockAway(attackerPosition, hitPoint);
        BrokeEnviromentObject(false);
        return;
    }
    if (!attacker.CompareTag(Tags::Bullet) && !attacker.CompareTag(Tags::GrandMa)) {
        return;
    }
    // Only the fist makes the hero recoil; other bullets just break the object.
    if (attacker.name() == "FistHand") {
        if (PlayerController* hero = playerController.get()) {
            hero->BackwardPushFist();
        }
    }
    if (attacker.CompareTag(Tags::GrandMa)) {
        GrandMaController* her = attacker.GetComponent<GrandMaController>();
        // The touched object may be only a part of her without the controller, so the one found in
        // the scene is used then.
        if (!her && grandMa) {
            her = grandMa->GetComponent<GrandMaController>();
        }
        if (her) {
            her->PlayHandPushAnimation();
        }
    }
    KnockAway(attackerPosition, hitPoint);
    // The grandma's hit passes true as well, so it pays score and drops the coin and booster just
    // like the hero's.
    BrokeEnviromentObject(true);
}

void DemolitionEnviromentController::KnockAway(const Vector3& attackerPosition,
                                               const Vector3& hitPoint) {
    const Vector3 unit = UnitBetween(attackerPosition, transform().position());
    // Height is dropped without stretching the rest back to length 1, so a hit from above or below
    // pushes less sideways: a unit of (0.6, 0.8, 0) leaves (0.6, 0, 0). It is stored before the
    // body check, as the parts need it even when the object has no body.
    knockDirection_ = Vector3(unit.x, 0, unit.z);
    Rigidbody* body = rb.get();
    if (!body) {
        return;
    }
    // A kinematic body ignores forces, so this must precede the push.
    body->isKinematic = false;
    body->useGravity = true;
    body->AddForceAtPosition(Vector3(unit.x * kPushStrength, 0, unit.z * kPushStrength), hitPoint,
                             ForceMode::Force);
}

// ---- the break ------------------------------------------------------------------------------

void DemolitionEnviromentController::BrokeEnviromentObject(bool isBrokenByPlayer) {
    // Set before anything else, so a contact caused by the steps below cannot start a second
    // break.
    isBroken = true;
    if (LifeTimeGameObject* life = lifeTimeObject.get()) {
        life->setEnabled(true);
    }
    SetActiveAll(listEffectsToDeactivateAfterBroke, false);
    SetActiveAll(listDemolitionEffects, true);
    // The index goes along because ReleasePart derives each part's direction and spin from it.
    for (size_t i = 0; i < listDemolitionParts.size(); ++i) {
        if (GameObject* part = listDemolitionParts[i].get()) {
            ReleasePart(*part, i);
        }
    }
    // A vehicle's break ends here, with effects and parts but no reward.
    if (!isBrokenByPlayer) {
        return;
    }
    if (createBoosterOnBroke) {
        CreateBooster();
    }
    if (createCoinOnBroke) {
        if (GameObject* coinObject = generatedCoin.get()) {
            // Where the object stood when it broke, should anything have moved it since.
            coinObject->transform().setPosition(CoinPosition());
            coinObject->SetActive(true);
            if (CoinController* c = coinObject->GetComponent<CoinController>()) {
                c->ActivateCoin();
            }
        }
    }
    const CharacterManager* cm = CharacterManager::instance();
    // Without a CharacterManager the score is worked out at a ratio of 1.
    const float ratio = cm ? cm->CurrentCharacterAddPowerScoreRatio : 1.0f;
    if (ScoreManager* score = ScoreManager::instance()) {
        score->AddScoreAt(ScoreOfBrokenObject(scoreToAdd, ratio), transform().position());
    }
    if (PlayerController* hero = playerController.get()) {
        hero->PlayPunchSound();
    }
}

void DemolitionEnviromentController::ReleasePart(GameObject& part, size_t index) {
    // A body carried under another moving body would be dragged back each step: a released
    // part flies on its own beside the object.
    part.transform().SetParent(transform().parent(), true);
    if (Rigidbody* body = part.GetComponent<Rigidbody>()) {
        body->useGravity = true;
        // A speed of 0 or less leaves the part to gravity alone, and a kinematic part is not
        // launched.
        if (partsLaunchSpeed > 0.0f && !body->isKinematic) {
            // Fanned out around the knock, each part its own way, and up.
            const float angle = (static_cast<float>(index % 5) - 2.0f) * 0.6f;
            // A knock with little sideways direction, such as one from straight above, falls back
            // to the world x axis so that the parts still spread.
            const Vector3 k =
                glm::length(knockDirection_) > 0.5f ? knockDirection_ : Vector3(1, 0, 0);
            const float c = std::cos(angle), s = std::sin(angle);
            // Turns the knock around the vertical axis. Part 3 has an angle of (3 - 2) * 0.6 = 0.6
            // rad, which turns (1, 0, 0) into about (0.83, 0, 0.56); part 2 flies straight along
            // the knock.
            const Vector3 fan(k.x * c - k.z * s, 0, k.x * s + k.z * c);
            // Cycles through 0.9, 1.05 and 1.2. Since directions repeat every 5 parts and lifts
            // every 3, a pair comes back only after 15 parts.
            const float lift = 0.9f + 0.15f * static_cast<float>(index % 3);
            body->setVelocity(fan * partsLaunchSpeed + Vector3(0, lift * partsLaunchSpeed, 0));
            // Spin differs by index too: part 0 gets (3, 2, 4) and part 4 gets (7, 2, 0).
            body->setAngularVelocity(
                Vector3(3.0f + static_cast<float>(index), 2.0f, 4.0f - static_cast<float>(index)));
        }
    }
    if (MeshCollider* mesh = part.GetComponent<MeshCollider>()) {
        mesh->isTrigger = false;
    }
    if (LifeTimeGameObject* life = part.GetComponent<LifeTimeGameObject>()) {
        life->setEnabled(true);
    }
}

void DemolitionEnviromentController::CreateBooster() {
    if (listBoosters.empty()) {
        return;
    }
    // The upper bound is left out, so the pick is a valid index. An empty slot can be drawn and
    // then drops nothing: with one empty slot of four, about one break in four gives no booster.
    const int pick = Random::Range(0, static_cast<int>(listBoosters.size()));
    GameObject* boosterTemplate = listBoosters[static_cast<size_t>(pick)].get();
    if (!boosterTemplate) {
        return;
    }
    // Made anew at each break, unlike the coin, and placed beside the object so that it outlasts
    // it.
    GameObject& booster = gameObject().scene().Instantiate(
        *boosterTemplate, transform().position(), IdentityRotation(), transform().parent());
    if (BoosterController* b = booster.GetComponent<BoosterController>()) {
        b->ActivateBooster();
    }
}

// ---- reset ----------------------------------------------------------------------------------

void DemolitionEnviromentController::ResetObject() {
    // A reset may come before Start; then no parts are recorded yet and the loop below has nothing
    // to do.
    if (!rb) {
        CacheParts();
    }
    isBroken = false;
    gameObject().SetActive(true);
    // The pieces first, each switched on while it is made solid and opaque again: a collider
    // whose own body is off would hand that to the nearest body above it, this object's.
    for (const PartPose& pose : intactParts_) {
        GameObject* part = pose.part.get();
        if (!part) {
            continue;
        }
        part->SetActive(true);
        if (LifeTimeGameObject* life = part->GetComponent<LifeTimeGameObject>()) {
            // Stopped first, then reset, so the next break starts from a full lifetime.
            life->setEnabled(false);
            life->ResetLifeTime();
        }
        if (Rigidbody* body = part->GetComponent<Rigidbody>()) {
            body->useGravity = pose.useGravity;
            body->isKinematic = pose.isKinematic;
            // Without this a restored part would carry on with the speed it had from the break.
            body->setVelocity(Vector3(0));
            body->setAngularVelocity(Vector3(0));
        }
        if (MeshCollider* mesh = part->GetComponent<MeshCollider>()) {
            mesh->isTrigger = pose.isTrigger;
        }
        // The recorded pose is relative to the recorded parent, so the parent is set before the
        // pose.
        part->transform().SetParent(pose.parent.get(), false);
        part->transform().setLocalPosition(pose.localPosition);
        part->transform().setLocalRotation(pose.localRotation);
        // Last, so a part that was hidden in the intact object is hidden again after the work
        // above.
        part->SetActive(pose.active);
    }
    if (LifeTimeGameObject* life = lifeTimeObject.get()) {
        life->setEnabled(false);
        // Solid and opaque again; the trigger and the kinematic body are put back just below.
        life->ResetLifeTime();
    }
    if (Collider* model = modelCollider.get()) {
        model->isTrigger = true;
    }
    if (Rigidbody* body = rb.get()) {
        body->setVelocity(Vector3(0));
        body->setAngularVelocity(Vector3(0));
        // Made kinematic only after its motion has been stopped.
        body->isKinematic = true;
    }
    // Without a record the stored pose is not the object's own, and applying it would move the
    // object away.
    if (intactRecorded_) {
        transform().setLocalPosition(intactLocalPosition_);
        transform().setLocalRotation(intactLocalRotation_);
    }
    if (BoxCollider* resist = resistCollider.get()) {
        resist->setEnabled(true);
    }
    // The reverse of what the break did to these two lists.
    SetActiveAll(listDemolitionEffects, false);
    SetActiveAll(listEffectsToDeactivateAfterBroke, true);
    // Comes after the pose is restored, as the coin's spot follows from the object's position. A
    // coin destroyed in the meantime is made again here.
    PrepareCoin();
}

void DemolitionEnviromentController::OnDestroy() {
    // A coin that never popped goes with the object (the platform throws its props away every
    // run); a popped one stays to be picked up.
    if (GameObject* coinObject = generatedCoin.get(); coinObject && !coinObject->activeSelf()) {
        gameObject().scene().Destroy(coinObject);
    }
    // Released parts live beside the object; they go with it.
    for (const PartPose& pose : intactParts_) {
        GameObject* part = pose.part.get();
        // Parts still under the object are destroyed along with it, so only those set free are
        // destroyed by hand.
        if (part && !part->transform().IsChildOf(&transform())) {
            gameObject().scene().Destroy(part);
        }
    }
}

}  // namespace vm
