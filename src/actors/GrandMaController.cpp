/*
 * Walks the grandma forward during a run, lets food carts or a booster take hits for her, and
 * stages her death and her return for the next run. Update moves her while she lives, counts the
 * boosters down and blinks her model. ShootDownGrandMaByCar is the way in for a hit: a defend
 * booster ignores it, a carried cart is spent on it, and otherwise she dies. Both boosters share
 * one set of blink fields, so whenever a blink or booster ends, the code checks which booster
 * still needs it. PrepareGrandMa undoes the death and relies on the poses recorded earlier.
 */
#include "actors/GrandMaController.h"

#include <algorithm>

#include "core/RunEvents.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/rendering.h"
#include "platform/time.h"
#include "scoring/ScoreManager.h"
#include "world/FoodCartController.h"

namespace vm {

// A registered name need not match its member: startPosition, for one, stands for startPosition_.
// Renaming a member therefore does not rename the entry.
VM_REFLECT(GrandMaController) {
    b.Field("Speed", &Self::Speed);
    b.State("isDead", &Self::isDead);
    b.Field("grandMaSplashObject", &Self::grandMaSplashObject);
    b.Field("mainGrandMaModel", &Self::mainGrandMaModel);
    b.State("haveFoodCart", &Self::haveFoodCart);
    b.Field("timeToWarningEndOfBooster", &Self::timeToWarningEndOfBooster);
    b.Field("increaseSpeedBoosterTime", &Self::increaseSpeedBoosterTime);
    b.Field("defendBoosterTime", &Self::defendBoosterTime);
    b.State("grandMaRigidbody", &Self::grandMaRigidbody);
    b.State("grandMaCapsuleCollider", &Self::grandMaCapsuleCollider);
    b.State("mainGrandMaAnimator", &Self::mainGrandMaAnimator);
    b.State("startPosition", &Self::startPosition_);
    b.State("startRotation", &Self::startRotation_);
    b.State("grandMaSplashObjectstartPosition", &Self::grandMaSplashObjectstartPosition);
    b.State("grandMaSplashObjectstartRotation", &Self::grandMaSplashObjectstartRotation);
    b.State("foodCartObjectsList", &Self::foodCartObjectsList);
    b.State("isSpeedBoosterActive", &Self::isSpeedBoosterActive_);
    b.State("increaseSpeedBoosterRatio", &Self::increaseSpeedBoosterRatio);
    b.State("increaseSpeedBoosterTimeRemaining", &Self::increaseSpeedBoosterTimeRemaining);
    b.State("isDefendBoosterActive", &Self::isDefendBoosterActive_);
    b.State("defendBoosterTimeRemaining", &Self::defendBoosterTimeRemaining_);
    b.State("isBlinkColorAnimation", &Self::isBlinkColorAnimation);
    b.State("blinkColor", &Self::blinkColor);
    b.State("timeBlinkAnimation", &Self::timeBlinkAnimation);
    b.State("timeCurrentPhaseAnimation", &Self::timeCurrentPhaseAnimation);
    b.State("timeOnePhaseAnimation", &Self::timeOnePhaseAnimation);
    b.State("isColorPhaseAnimation", &Self::isColorPhaseAnimation);
    b.Operation("PrepareGrandMa", &Self::PrepareGrandMa);
    b.Operation("PlayHandUpAnimation", &Self::PlayHandUpAnimation);
    b.Operation("PlayHandPushAnimation", &Self::PlayHandPushAnimation);
    b.Operation("StartIncreaseSpeedBooster", &Self::StartIncreaseSpeedBooster);
    b.Operation("StartDefendBooster", &Self::StartDefendBooster);
    b.Property("lastDeathPoint", &Self::lastDeathPoint);
    b.Property("speedRatio", &Self::speedRatio);
    b.Property("speedBoosterTimeRemaining", &Self::speedBoosterTimeRemaining);
    b.Property("isBlinking", &Self::isBlinking);
    b.Property("blinkPhaseSeconds", &Self::blinkPhaseSeconds);
}

namespace {

bool IsPlaying() {
    const GameManager* gm = GameManager::instance();
    return gm && gm->GameState() == GameState::Playing;
}

// The death marks are optional: a scene without a level still plays.
void AddDeathPoint(LevelGenerator* level, const Vector3& position, MoveDirection direction) {
    // The point is simply not recorded when there is no level.
    if (level) {
        level->AddGrandMaDeathPoint(position, direction);
    }
}

}  // namespace

void GrandMaController::Awake() {
    RecordStartPose();
}

void GrandMaController::Start() {
    CacheParts();
    RecordStartPose();
}

// Looks everything up afresh. The three accessors below do not rely on it, since a hit or
// PrepareGrandMa can come before Start.
void GrandMaController::CacheParts() {
    grandMaRigidbody = GetComponent<Rigidbody>();
    grandMaCapsuleCollider = GetComponent<CapsuleCollider>();
    if (GameObject* model = mainGrandMaModel.get()) {
        mainGrandMaAnimator = model->GetComponent<Animator>();
    }
}

void GrandMaController::RecordStartPose() {
    // The game manager may read the start before her own first frame: take the pose at creation
    // and again before the first frame, after a spawner had the chance to place her.
    startPosition_ = transform().position();
    startRotation_ = transform().rotation();
    if (GameObject* splash = grandMaSplashObject.get()) {
        grandMaSplashObjectstartPosition = splash->transform().position();
        grandMaSplashObjectstartRotation = splash->transform().rotation();
        // Tells a recorded pose from the default one, so PrepareGrandMa does not move the splash
        // to a pose that was never taken.
        splashStartRecorded_ = true;
    }
}

Animator* GrandMaController::walkingAnimator() {
    // The lookup is repeated while nothing is found, which also covers a model assigned after
    // Start. Callers must accept null.
    if (!mainGrandMaAnimator) {
        if (GameObject* model = mainGrandMaModel.get()) {
            mainGrandMaAnimator = model->GetComponent<Animator>();
        }
    }
    return mainGrandMaAnimator.get();
}

CapsuleCollider* GrandMaController::bodyCollider() {
    if (!grandMaCapsuleCollider) {
        grandMaCapsuleCollider = GetComponent<CapsuleCollider>();
    }
    return grandMaCapsuleCollider.get();
}

Animator* GrandMaController::splashAnimator() {
    GameObject* splash = grandMaSplashObject.get();
    return splash ? splash->GetComponent<Animator>() : nullptr;
}

void GrandMaController::Update() {
    // Only walking depends on the game state and on her being alive; the boosters and the blink
    // advance on every Update. On death ResetBoosters stops both, so nothing is left to count.
    if (IsPlaying() && !isDead) {
        Move();
    }
    CheckBusters();
    if (isBlinkColorAnimation) {
        BlinkColorAnimation();
    }
}

void GrandMaController::Move() {
    if (Animator* anim = walkingAnimator()) {
        // The animator gets the plain Speed, without the 0.1 scale or the booster ratio; the
        // booster quickens the animation through anim->speed instead.
        anim->SetFloat("Speed", Speed);
    }
    // Speed is in tenths of a unit per second: a Speed of 20 gives 2 units a second, and 6 with a
    // booster ratio of 3.
    transform().Translate(
        Vector3(0, 0, 1) * (Speed * 0.1f * Time::deltaTime() * increaseSpeedBoosterRatio),
        Space::Self);
    if (GameManager* gm = GameManager::instance(); gm && gm->scoreManager) {
        // The distance is the straight line from the start, measured anew each time, so rounding
        // does not add up over a long run.
        gm->scoreManager->SetDistance(glm::distance(transform().position(), startPosition_));
    }
}

// ---- death and food carts -------------------------------------------------------------------

void GrandMaController::ShootDownGrandMaByCar(MoveDirection pCarMoveDirection,
                                              Vector3 pVectorToImpact,
                                              GameObject* pCollisionObject) {
    // The booster is tested before the carts, so a defended grandma loses no cart either.
    if (isDefendBoosterActive_ || isDead) {
        // A second touch of the same crash must not end the run twice.
        return;
    }
    // Must come before the haveFoodCart test, which would otherwise still be true for carts that
    // no longer exist.
    DropGoneFoodCarts();
    if (haveFoodCart) {
        ShootDownFoodCartByCar(pCarMoveDirection, pVectorToImpact, pCollisionObject);
        return;
    }
    // Set before the rest of the death, so a further hit arriving from here on returns at the top.
    isDead = true;
    if (CapsuleCollider* capsule = bodyCollider()) {
        // As a trigger her capsule no longer blocks vehicles, which pass over the spot.
        // PrepareGrandMa makes it solid again.
        capsule->isTrigger = true;
    }
    if (Animator* anim = walkingAnimator()) {
        anim->SetFloat("Speed", 0);
    }
    if (GameObject* model = mainGrandMaModel.get()) {
        model->SetActive(false);
    }
    if (GameObject* splash = grandMaSplashObject.get()) {
        if (!splashStartRecorded_) {
            // Configured after her first frame: its pose now is its start.
            grandMaSplashObjectstartPosition = splash->transform().position();
            grandMaSplashObjectstartRotation = splash->transform().rotation();
            splashStartRecorded_ = true;
        }
        if (Animator* anim = splashAnimator()) {
            anim->SetBool("NeedFall", false);
        }
        Vector3 p = splash->transform().position();
        // Puts the splash at world height 0, whatever height it was placed at.
        p.y = 0;
        splash->transform().setPosition(p);
        // The turn lies between 30 and 150 degrees for a car from the left and between -150 and
        // -30 for one from the right, so the pose varies but keeps to its side. It is added to the
        // present rotation; PrepareGrandMa restores the start pose, so turns do not pile up over
        // runs.
        const float turn = pCarMoveDirection == MoveDirection::FromLeft ? 90.0f : -90.0f;
        splash->transform().Rotate(Vector3(0, 1, 0), turn + Random::Range(-60.0f, 60.0f),
                                   Space::Self);
        splash->SetActive(true);
    }
    ResetBoosters();
    lastDeathPoint_ = transform().position();
    AddDeathPoint(LevelGenerator::instance(), lastDeathPoint_, pCarMoveDirection);
    // Raised last, so listeners find isDead set, the boosters stopped and lastDeathPoint already
    // recorded.
    RunEvents::GrandmaKnockedDown.Invoke();
}

// A cart can be destroyed while she carries it (the start platform restores its carts by copy
// between runs); a cart that is gone must not take a hit for her.
void GrandMaController::DropGoneFoodCarts() {
    const size_t before = foodCartObjectsList.size();
    std::erase_if(foodCartObjectsList, [](const Ref<GameObject>& r) { return !r; });
    // The flag is cleared only when this call removed the last cart. A haveFoodCart raised without
    // any listed cart is left as it is.
    if (foodCartObjectsList.size() != before && foodCartObjectsList.empty()) {
        haveFoodCart = false;
    }
}

void GrandMaController::ShootDownFoodCartByCar(MoveDirection pCarMoveDirection,
                                               const Vector3& pVectorToImpact,
                                               GameObject* pCollisionObject) {
    std::erase_if(foodCartObjectsList, [](const Ref<GameObject>& r) { return !r; });
    // With no cart left to break, the raised flag itself is used up: it is cleared, and she
    // survives this hit.
    if (foodCartObjectsList.empty()) {
        haveFoodCart = false;
        return;
    }
    // A hit on a cart costs that very cart, a hit on her the first in the list. With carts A, B
    // and C, a car touching B gives index 1 and leaves A and C; a cart that is not in the list
    // also falls back to index 0.
    size_t index = 0;
    if (pCollisionObject && pCollisionObject->CompareTag("FoodCart")) {
        for (size_t i = 0; i < foodCartObjectsList.size(); ++i) {
            if (foodCartObjectsList[i].get() == pCollisionObject) {
                index = i;
                break;
            }
        }
    }
    // The cart is broken before its entry is erased, as the reference is read from the list.
    if (GameObject* cart = foodCartObjectsList[index].get()) {
        if (FoodCartController* food = cart->GetComponent<FoodCartController>()) {
            food->BrokeFoodCart(pCarMoveDirection, pVectorToImpact);
        }
    }
    foodCartObjectsList.erase(foodCartObjectsList.begin() + static_cast<std::ptrdiff_t>(index));
    if (foodCartObjectsList.empty()) {
        haveFoodCart = false;
    }
}

void GrandMaController::AddFoodCart(GameObject* pfoodCartObject) {
    if (!pfoodCartObject) {
        return;
    }
    haveFoodCart = true;
    // A cart listed twice would leave a second entry after it broke and could take another hit, so
    // a known cart only raises the flag again.
    for (const Ref<GameObject>& r : foodCartObjectsList) {
        if (r.get() == pfoodCartObject) {
            return;
        }
    }
    foodCartObjectsList.emplace_back(pfoodCartObject);
}

// ---- gestures -------------------------------------------------------------------------------

void GrandMaController::PlayHandUpAnimation(bool pIsLeftDirectionMove) {
    if (Animator* anim = walkingAnimator()) {
        anim->Play(pIsLeftDirectionMove ? "GrandMa_LeftHandUp" : "GrandMa_RightHandUp");
    }
}

void GrandMaController::PlayHandPushAnimation() {
    if (Animator* anim = walkingAnimator()) {
        anim->Play("GrandMa_RightHand_Push");
    }
}

// ---- boosters -------------------------------------------------------------------------------

void GrandMaController::StartIncreaseSpeedBooster(float pRatio) {
    isSpeedBoosterActive_ = true;
    increaseSpeedBoosterRatio = pRatio;
    // Picking the booster up again restarts the full time instead of adding to what is left, and
    // the newest ratio replaces the old one.
    increaseSpeedBoosterTimeRemaining = increaseSpeedBoosterTime;
    if (Animator* anim = walkingAnimator()) {
        anim->speed = pRatio;
    }
    // The 20 seconds need not match the booster's length: if the blink runs out first, it is
    // extended by the time still left, and if the booster ends first, the blink ends with it.
    StartBlink(kSpeedBoosterColor, 20.0f, 0.3f);
    RunEvents::BoosterTimeChanged.Invoke(BoosterType::IncreaseGrandMaSpeedX3, BoosterPhase::Started,
                                         increaseSpeedBoosterTime);
}

void GrandMaController::StartDefendBooster() {
    isDefendBoosterActive_ = true;
    defendBoosterTimeRemaining_ = defendBoosterTime;
    // The latest booster takes over the shared blink, so with both running the model shows the
    // colour of the one picked up last.
    StartBlink(kDefendBoosterColor, 20.0f, 0.3f);
    RunEvents::BoosterTimeChanged.Invoke(BoosterType::DefendGrandMa, BoosterPhase::Started,
                                         defendBoosterTimeRemaining_);
}

void GrandMaController::StartBlink(const Color& color, float seconds, float phaseSeconds) {
    isBlinkColorAnimation = true;
    blinkColor = color;
    timeBlinkAnimation = seconds;
    timeOnePhaseAnimation = phaseSeconds;
    // A phase time of 0 with the colour phase off makes the next BlinkColorAnimation flip at once,
    // so the tint shows without waiting out a phase.
    timeCurrentPhaseAnimation = 0;
    isColorPhaseAnimation = false;
}

void GrandMaController::CheckBusters() {
    const float dt = Time::deltaTime();
    if (increaseSpeedBoosterTimeRemaining > 0) {
        const float old = increaseSpeedBoosterTimeRemaining;
        increaseSpeedBoosterTimeRemaining -= dt;
        // The last tick can carry a value slightly below zero, because the time is reported as
        // subtracted. The Ended event with 0 follows in the same call.
        RunEvents::BoosterTimeChanged.Invoke(BoosterType::IncreaseGrandMaSpeedX3,
                                             BoosterPhase::Ticking,
                                             increaseSpeedBoosterTimeRemaining);
        // Catches the frame in which the time crosses the warning limit: with a limit of 3, a step
        // from 3.01 to 2.99 starts the fast blink. A booster that starts below the limit never
        // crosses it and keeps its first blink.
        if (old >= timeToWarningEndOfBooster &&
            increaseSpeedBoosterTimeRemaining <= timeToWarningEndOfBooster) {
            StartBlink(kSpeedBoosterColor, 2.0f, 0.1f);
        }
        if (increaseSpeedBoosterTimeRemaining <= 0) {
            StopIncreaseSpeedBooster();
        }
    }
    if (defendBoosterTimeRemaining_ > 0) {
        const float old = defendBoosterTimeRemaining_;
        defendBoosterTimeRemaining_ -= dt;
        RunEvents::BoosterTimeChanged.Invoke(BoosterType::DefendGrandMa, BoosterPhase::Ticking,
                                             defendBoosterTimeRemaining_);
        if (old >= timeToWarningEndOfBooster &&
            defendBoosterTimeRemaining_ <= timeToWarningEndOfBooster) {
            StartBlink(kDefendBoosterColor, 2.0f, 0.1f);
        }
        if (defendBoosterTimeRemaining_ <= 0) {
            StopDefendBooster();
        }
    }
}

void GrandMaController::StopIncreaseSpeedBooster() {
    // Has to be cleared before StopBlinkColorAnimationWithCheckActiveBusters, which would
    // otherwise take this booster as still running and keep its blink.
    isSpeedBoosterActive_ = false;
    increaseSpeedBoosterRatio = 1;
    if (Animator* anim = walkingAnimator()) {
        anim->speed = 1;
    }
    increaseSpeedBoosterTimeRemaining = 0;
    StopBlinkColorAnimationWithCheckActiveBusters();
    RunEvents::BoosterTimeChanged.Invoke(BoosterType::IncreaseGrandMaSpeedX3, BoosterPhase::Ended,
                                         0.0f);
}

void GrandMaController::StopDefendBooster() {
    isDefendBoosterActive_ = false;
    defendBoosterTimeRemaining_ = 0;
    StopBlinkColorAnimationWithCheckActiveBusters();
    RunEvents::BoosterTimeChanged.Invoke(BoosterType::DefendGrandMa, BoosterPhase::Ended, 0.0f);
}

void GrandMaController::ResetBoosters() {
    increaseSpeedBoosterRatio = 1;
    isDefendBoosterActive_ = false;
    // Both stops run even when no booster was active, so listeners receive an Ended event for each
    // at every death and every new run. The blink fields are then cleared outright and the model
    // gets its plain colour back.
    StopDefendBooster();
    StopIncreaseSpeedBooster();
    isBlinkColorAnimation = false;
    timeCurrentPhaseAnimation = 0;
    isColorPhaseAnimation = false;
    ChangeModelColor(kPlainColor);
}

void GrandMaController::BlinkColorAnimation() {
    const float dt = Time::deltaTime();
    timeCurrentPhaseAnimation -= dt;
    timeBlinkAnimation -= dt;
    // The end of the blink is tested before the phase, so no further colour change happens in that
    // frame.
    if (timeBlinkAnimation <= 0) {
        StopBlinkColorAnimationWithCheckActiveBusters();
        return;
    }
    if (timeCurrentPhaseAnimation <= 0) {
        timeCurrentPhaseAnimation = timeOnePhaseAnimation;
        // Each phase lasts timeOnePhaseAnimation, so a full cycle of tint and plain colour takes
        // twice that: 0.6 s normally, 0.2 s near the end.
        isColorPhaseAnimation = !isColorPhaseAnimation;
        ChangeModelColor(isColorPhaseAnimation ? blinkColor : kPlainColor);
    }
}

void GrandMaController::StopBlinkColorAnimationWithCheckActiveBusters() {
    auto phaseFor = [this](float remaining) {
        return remaining > timeToWarningEndOfBooster ? 0.3f : 0.1f;
    };
    // The speed booster is asked first and wins when both run. If the defend booster ends with 5 s
    // of speed left and a warning limit of 3, the blink goes on for 5 s in the speed colour at 0.3
    // s a phase. The current phase is not restarted, so the rhythm does not jump.
    if (isSpeedBoosterActive_) {
        blinkColor = kSpeedBoosterColor;
        timeBlinkAnimation = increaseSpeedBoosterTimeRemaining;
        timeOnePhaseAnimation = phaseFor(increaseSpeedBoosterTimeRemaining);
        return;
    }
    if (isDefendBoosterActive_) {
        blinkColor = kDefendBoosterColor;
        timeBlinkAnimation = defendBoosterTimeRemaining_;
        timeOnePhaseAnimation = phaseFor(defendBoosterTimeRemaining_);
        return;
    }
    isBlinkColorAnimation = false;
    timeCurrentPhaseAnimation = 0;
    isColorPhaseAnimation = false;
    ChangeModelColor(kPlainColor);
}

void GrandMaController::ChangeModelColor(const Color& color) {
    GameObject* model = mainGrandMaModel.get();
    if (!model) {
        return;
    }
    // Only direct children of the model are tinted; a renderer deeper down or on the model itself
    // keeps its colour.
    for (Transform* child : model->transform().children()) {
        if (auto* renderer = child->gameObject().GetComponent<MeshRenderer>()) {
            if (MaterialPtr m = renderer->material()) {
                m->setColor(color);
            }
        }
    }
}

// ---- a new run ------------------------------------------------------------------------------

void GrandMaController::PrepareGrandMa() {
    if (GameObject* model = mainGrandMaModel.get()) {
        for (Transform* child : model->transform().children()) {
            // Puts each part back to the model's origin without rotation; the quaternion is
            // written with w first, so this is the identity.
            child->setLocalPosition(Vector3(0, 0, 0));
            child->setLocalRotation(Quaternion(1, 0, 0, 0));
            // The booster blink tints these: their own copies are made before the run starts.
            if (auto* renderer = child->gameObject().GetComponent<MeshRenderer>()) {
                renderer->material();
            }
        }
    }
    transform().setPosition(startPosition_);
    transform().setRotation(startRotation_);
    if (GameObject* splash = grandMaSplashObject.get()) {
        // World poses are restored after she has been moved herself; in the other order, a splash
        // hanging under her would be carried along.
        if (splashStartRecorded_) {
            splash->transform().setPosition(grandMaSplashObjectstartPosition);
            splash->transform().setRotation(grandMaSplashObjectstartRotation);
        }
        splash->SetActive(false);
    }
    if (GameObject* model = mainGrandMaModel.get()) {
        model->SetActive(true);
    }
    isDead = false;
    if (Animator* anim = walkingAnimator()) {
        anim->speed = 1;
    }
    if (CapsuleCollider* capsule = bodyCollider()) {
        capsule->isTrigger = false;
    }
    // Comes after the model is set up, as it also restores the plain colour and normal animation
    // speed that a booster may have left behind.
    ResetBoosters();
    // Carts that still exist stay with her into the new run; only destroyed ones leave the list.
    DropGoneFoodCarts();
}

}  // namespace vm
