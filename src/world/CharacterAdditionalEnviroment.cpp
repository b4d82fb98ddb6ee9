/*
 * Turns fist hits into score and shows a hidden coin on one of several cues. Start records the
 * pose, picks the coin's parent and has PrepareCoin build the coin switched off; after that
 * OnCollisionEnter, OnTriggerEnter or an outside call to ActivateCoin can reveal it. Each accepted
 * hit draws on CurrentForceScoreInObject, which PrepareObject refills for another run while
 * putting a moved body back and hiding the coin again.
 */
#include "world/CharacterAdditionalEnviroment.h"

#include <algorithm>
#include <string>

#include "actors/PlayerController.h"
#include "core/GameTypes.h"
#include "level/LevelGenerator.h"
#include "level/StartPlatformController.h"
#include "platform/log.h"
#include "scoring/ScoreManager.h"
#include "world/CoinController.h"

namespace vm {

namespace {
constexpr float kFistPush = 50.0f;
}

// Content binds operations by these strings, so changing one breaks the bindings that use it.
VM_REFLECT(CharacterAdditionalEnviroment) {
    b.Field("ForceScoreInObject", &Self::ForceScoreInObject);
    b.Field("CurrentForceScoreInObject", &Self::CurrentForceScoreInObject);
    b.Field("ForceScoreAddToPush", &Self::ForceScoreAddToPush);
    b.Field("GenerateCoinAfterEndScore", &Self::GenerateCoinAfterEndScore);
    b.Field("PointToCoin", &Self::PointToCoin);
    b.Field("CoinLocationHeight", &Self::CoinLocationHeight);
    b.Field("prefabCoin", &Self::prefabCoin);
    b.Field("GenerateCoinByPlayerTrigger", &Self::GenerateCoinByPlayerTrigger);
    b.Field("NeedPrepareCoinForExternalEvent", &Self::NeedPrepareCoinForExternalEvent);
    b.Field("HitSound", &Self::HitSound);
    b.Field("OnPlayerHitEvent", &Self::OnPlayerHitEvent);
    b.State("CoinByPlayerTriggerAlreadyGenerated", &Self::CoinByPlayerTriggerAlreadyGenerated);
    b.State("generatedCoin", &Self::generatedCoin);
    b.State("playerController", &Self::playerController);
    b.State("rb", &Self::rb);
    b.State("PlatfromTransform", &Self::PlatfromTransform);
    b.Operation("ActivateCoin", &Self::ActivateCoin);
    b.Operation("PrepareCoin", &Self::PrepareCoin);
    b.Operation("PrepareObject", &Self::PrepareObject);
    b.Operation("PlayerHitStartEvent", &Self::PlayerHitStartEvent);
    b.Operation("PlayHitSound", &Self::PlayHitSound);
}

void CharacterAdditionalEnviroment::Start() {
    // The budget always starts full: a CurrentForceScoreInObject set in content is overwritten
    // here.
    CurrentForceScoreInObject = ForceScoreInObject;
    playerController = gameObject().scene().FindObjectOfType<PlayerController>();
    rb = GetComponent<Rigidbody>();
    // Coins on a start platform go under its coin parent, which the platform empties each run.
    PlatfromTransform = &transform();
    if (StartPlatformController* platform =
            gameObject().GetComponentInParent<StartPlatformController>()) {
        if (Transform* coins = platform->transformParentCoins.get()) {
            PlatfromTransform = coins;
        }
    }
    // The pose is kept in world space, and PrepareObject returns the object to it.
    startPosition = transform().position();
    startRotation = transform().rotation();
    PrepareCoin();
}

bool CharacterAdditionalEnviroment::NeedsCoin() const {
    return GenerateCoinAfterEndScore || GenerateCoinByPlayerTrigger ||
           NeedPrepareCoinForExternalEvent;
}

// Finds the coin to copy: the object's own prefabCoin wins, then the level generator's. The result
// is stored in prefabCoin, so the scene search is not repeated once one is found; null means no
// coin can be made yet.
GameObject* CharacterAdditionalEnviroment::CoinTemplate() {
    if (!prefabCoin) {
        if (LevelGenerator* level = LevelGenerator::instance()) {
            prefabCoin = level->prefabCoin;
        } else if (LevelGenerator* any = gameObject().scene().FindObjectOfType<LevelGenerator>()) {
            prefabCoin = any->prefabCoin;
        }
    }
    return prefabCoin.get();
}

void CharacterAdditionalEnviroment::PrepareCoin() {
    const Vector3 at = transform().position();
    // PointToCoin shifts the coin on the ground plane, while CoinLocationHeight is a world height,
    // not an offset. An object at (10, 3, 20) with PointToCoin (2, -3) and height 1 gets its coin
    // at (12, 1, 17).
    const Vector3 spot(at.x + PointToCoin.x, CoinLocationHeight, at.z + PointToCoin.y);
    if (NeedsCoin()) {
        // A coin the platform destroyed reads as none here, so every run gets a fresh one.
        GameObject* coinTemplate = CoinTemplate();
        if (!generatedCoin && coinTemplate) {
            Transform* parent = PlatfromTransform ? PlatfromTransform.get() : &transform();
            generatedCoin = &gameObject().scene().Instantiate(*coinTemplate, spot,
                                                              Quaternion(1, 0, 0, 0), parent);
        }
        // Runs for a new coin and a surviving one alike, so a coin already popped is moved back
        // and hidden.
        if (GameObject* c = generatedCoin.get()) {
            c->transform().setPosition(spot);
            c->SetActive(false);
        }
    }
    CoinByPlayerTriggerAlreadyGenerated = false;
}

void CharacterAdditionalEnviroment::ActivateCoin() {
    if (GameObject* c = generatedCoin.get()) {
        // The coin is switched on before its pop-up is started.
        c->SetActive(true);
        if (CoinController* coinController = c->GetComponent<CoinController>()) {
            coinController->ActivateCoin();
        }
    }
}

void CharacterAdditionalEnviroment::PrepareObject() {
    CurrentForceScoreInObject = ForceScoreInObject;
    // Both velocities are cleared so the object doesn't drift off again after the move. Without a
    // body the pose is left alone, since punches here move only a body.
    if (Rigidbody* body = rb.get()) {
        body->setVelocity(Vector3(0));
        body->setAngularVelocity(Vector3(0));
        transform().setPosition(startPosition);
        transform().setRotation(startRotation);
    }
    // Must follow the move, because the coin's spot is worked out from the current position.
    PrepareCoin();
}

void CharacterAdditionalEnviroment::PlayerHitStartEvent() {
    OnPlayerHitEvent.Invoke();
}

void CharacterAdditionalEnviroment::PlayHitSound() {
    if (AudioSource* sound = HitSound.get()) {
        sound->Play();
    }
}

void CharacterAdditionalEnviroment::OnTriggerEnter(Collider& other) {
    // Written for every touch: the line is put together where it was last time.
    static std::string line;
    line.assign("OnTriggerEnter: ");
    line += other.gameObject().name();
    line += " (";
    line += other.type().name;
    line += ")";
    Log::Debug(line);
    if (other.CompareTag(Tags::Player) && GenerateCoinByPlayerTrigger &&
        !CoinByPlayerTriggerAlreadyGenerated) {
        ActivateCoin();
        // Later touches do nothing until PrepareCoin clears the flag.
        CoinByPlayerTriggerAlreadyGenerated = true;
    }
}

void CharacterAdditionalEnviroment::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject;
    // Both the tag and the name must match, so other bullets cause no push, score or event.
    if (!other || !other->CompareTag(Tags::Bullet) || other->name() != "FistHand") {
        return;
    }
    PlayHitSound();
    if (Rigidbody* body = rb.get()) {
        const Vector3 from =
            collision.rigidbody ? collision.rigidbody->position() : other->transform().position();
        const Vector3 push = PushForce(from, transform().position(), kFistPush);
        const Vector3 point =
            collision.contactCount > 0 ? collision.GetContact(0).point : transform().position();
        body->AddForceAtPosition(push, point, ForceMode::Force);
    }
    if (PlayerController* hero = playerController.get()) {
        hero->BackwardPushFist();
    }
    if (CurrentForceScoreInObject > 0) {
        // The last payment is cut to what is left: a budget of 10 at 4 a hit pays 4, 4, then 2.
        const int pay = std::min(CurrentForceScoreInObject, ForceScoreAddToPush);
        if (ScoreManager* score = ScoreManager::instance()) {
            score->AddScoreAt(pay, transform().position());
        }
        CurrentForceScoreInObject = std::max(0, CurrentForceScoreInObject - pay);
        // Reached only by the hit that empties the budget, so further punches don't pop the coin
        // again. A budget that starts at 0 never gets here.
        if (CurrentForceScoreInObject == 0 && GenerateCoinAfterEndScore) {
            ActivateCoin();
        }
    }
    // Fires for every accepted punch, even with the budget spent, and after the payout, so bound
    // operations see the reduced budget.
    PlayerHitStartEvent();
}

}  // namespace vm
