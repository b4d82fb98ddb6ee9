/*
 * Runs a coin from its pop-up to its collection. ActivateCoin plays the pop sound and sets the
 * pop-up going, and Update carries it on until PopUpStep reports the end. The hero's touch adds
 * one coin through the ScoreManager and switches the object off; enabling it again makes it
 * collectable once more, so owners can reuse one coin across runs.
 */
#include "world/CoinController.h"

#include "actors/PlayerController.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "scoring/ScoreManager.h"
#include "world/PickUpMotion.h"

namespace vm {

VM_REFLECT(CoinController) {
    b.Field("rotateAnimationActive", &Self::rotateAnimationActive);
    b.State("speedRotationAnimation", &Self::speedRotationAnimation);
    b.State("maxHeight", &Self::maxHeight);
    b.State("stayHeight", &Self::stayHeight);
    b.State("SpeedAppearance", &Self::SpeedAppearance);
    b.State("isPlayngAppearanceAnimation", &Self::isPlayngAppearanceAnimation);
    b.State("startHeight", &Self::startHeight);
    b.State("directionAppearance", &Self::directionAppearance);
    b.State("isCoinCollected", &Self::isCoinCollected_);
    b.State("playerController", &Self::playerController);
    b.Operation("ActivateCoin", &Self::ActivateCoin);
    b.Operation("RotateAnimation", &Self::RotateAnimation);
}

void CoinController::Awake() {
    // Looked up once and kept; without a hero the coin still works, only silently.
    playerController = gameObject().scene().FindObjectOfType<PlayerController>();
}

void CoinController::OnEnable() {
    // A coin shown again (a generator's coin in a later game) can be collected again.
    isCoinCollected_ = false;
}

void CoinController::Start() {
    ShowPickUpLocationLook(transform());
}

void CoinController::Update() {
    if (rotateAnimationActive) {
        RotateAnimation();
    }
    if (isPlayngAppearanceAnimation) {
        // The step's result becomes the flag, so the last step also stops the pop-up.
        isPlayngAppearanceAnimation = PopUpStep(transform(), directionAppearance, maxHeight,
                                                stayHeight, SpeedAppearance, Time::deltaTime());
    }
}

void CoinController::RotateAnimation() {
    // Frame time keeps the spin even: 200 over a 0.02 s frame is a step of 4.
    SpinAboutWorldUp(transform(), speedRotationAnimation * Time::deltaTime());
}

// The owner sets the coin's position before this call, as the pop-up starts from where the coin is
// now.
void CoinController::ActivateCoin() {
    if (PlayerController* player = playerController.get()) {
        player->PlayGetCoinSound();
    }
    isPlayngAppearanceAnimation = true;
    startHeight = transform().position().y;
    directionAppearance = 1;
}

void CoinController::OnTriggerEnter(Collider& other) {
    // The hero carries more than one collider: the first to touch takes the coin, and the coin
    // is gone before the next one is told.
    if (isCoinCollected_ || !gameObject().activeInHierarchy() ||
        !other.gameObject().CompareTag("Player")) {
        return;
    }
    // Marked before the score and the sounds, so a second touch arriving meanwhile is turned away
    // at the check above.
    isCoinCollected_ = true;
    if (ScoreManager* score = ScoreManager::instance()) {
        score->AddCoin();
    }
    if (PlayerController* player = playerController.get()) {
        player->PlayCollectCoinSound();
    }
    // Hidden rather than destroyed: handles held by a generator or a broken object stay good for
    // the next run.
    gameObject().SetActive(false);
}

}  // namespace vm
