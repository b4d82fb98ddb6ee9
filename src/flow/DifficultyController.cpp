/*
 * Keeps the play clocks of a run and derives the difficulty factor from them. Update feeds the
 * frame time to AdvanceTime only while GameManager reports Playing, so a pause or an intro leaves
 * the clocks and the factor as they are. The controller whose Awake ran last is the shared
 * instance. Boosters are passed on to the grandma, and the coin allowance of a sidewalk row is
 * computed from its distance and the level's offset.
 */
#include "flow/DifficultyController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "actors/GrandMaController.h"
#include "actors/PlayerController.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "platform/log.h"
#include "platform/time.h"

namespace vm {

VM_REFLECT(DifficultyController) {
    b.State("difficultyByTime", &Self::difficultyByTime);
    b.Field("difficultyMultiplier", &Self::difficultyMultiplier);
    b.State("secondsPassed", &Self::secondsPassed);
    b.State("secondsPassedForDifficulty", &Self::secondsPassedForDifficulty);
    b.State("playerController", &Self::playerController);
    b.State("grandMaController", &Self::grandMaController);
    b.Operation("SetDifficultyByExtraPlatform", &Self::SetDifficultyByExtraPlatform);
    b.Operation("ResetDifficultyByTime", &Self::ResetDifficultyByTime);
    b.Operation("ResetDifficulty", &Self::ResetDifficulty);
    b.Operation("ActivateBooster", &Self::ActivateBooster);
    b.Operation("GetCountPossibleCoinsOnSidewalkByPosition",
                &Self::GetCountPossibleCoinsOnSidewalkByPosition);
}

namespace {

Ref<DifficultyController> gInstance;

bool IsPlaying() {
    const GameManager* gm = GameManager::instance();
    return gm && gm->GameState() == GameState::Playing;
}

float StartPositionX() {
    const GameManager* gm = GameManager::instance();
    return gm ? gm->startGamePosition.x : 0.0f;
}

int CoinsOnLevelOffset() {
    const LevelGenerator* level = LevelGenerator::instance();
    return level ? level->CurrentCountCoinsOnLevel : 0;
}

}  // namespace

DifficultyController* DifficultyController::instance() {
    return gInstance.get();
}

// With a multiplier of 0.5, 120 seconds give 120 / 60 * 0.5 + 1 = 2, and the cap of 3.5 is reached
// at 300 seconds.
float DifficultyController::DifficultyForSeconds(float seconds, float multiplier) {
    return std::clamp(seconds / 60.0f * multiplier + 1.0f, 1.0f, kMaxDifficulty);
}

void DifficultyController::Awake() {
    gInstance = this;
    playerController = gameObject().scene().FindObjectOfType<PlayerController>();
    grandMaController = gameObject().scene().FindObjectOfType<GrandMaController>();
}

void DifficultyController::Start() {
    difficultyByTime = 1.0f;
}

void DifficultyController::OnDestroy() {
    // A newer controller may have registered in its own Awake; destroying the older one must not
    // clear it.
    if (gInstance == this) {
        gInstance.reset();
    }
}

void DifficultyController::Update() {
    if (IsPlaying()) {
        AdvanceTime(Time::deltaTime());
    }
}

void DifficultyController::AdvanceTime(float deltaSeconds) {
    secondsPassed += deltaSeconds;
    // Both clocks advance together, but an interior moves only this one, so secondsPassed stays
    // the real play time that GameManager adds to the record.
    secondsPassedForDifficulty += deltaSeconds;
    difficultyByTime = DifficultyForSeconds(secondsPassedForDifficulty, difficultyMultiplier);
}

void DifficultyController::SetDifficultyByExtraPlatform() {
    // Sets the clock and leaves the factor to the next AdvanceTime: 250 seconds at a multiplier of
    // 0.5 give about 3.08.
    secondsPassedForDifficulty = kExtraPlatformSeconds;
}

void DifficultyController::ResetDifficultyByTime() {
    difficultyByTime = 1.0f;
    secondsPassed = 0.0f;
    secondsPassedForDifficulty = 0.0f;
}

void DifficultyController::ResetDifficulty() {
    ResetDifficultyByTime();
}

void DifficultyController::ActivateBooster(BoosterType type) {
    if (!grandMaController) {
        // Created before the grandma: look again.
        grandMaController = gameObject().scene().FindObjectOfType<GrandMaController>();
    }
    GrandMaController* grandMa = grandMaController.get();
    if (!grandMa) {
        return;
    }
    switch (type) {
        case BoosterType::DefendGrandMa:
            grandMa->StartDefendBooster();
            break;
        case BoosterType::IncreaseGrandMaSpeedX3:
            grandMa->StartIncreaseSpeedBooster(kSpeedBoosterRatio);
            break;
    }
}

int DifficultyController::GetCountPossibleCoinsOnSidewalkByPosition(float x) {
    // With a start at 0, a row at 260 has 5 full fifties, so 10 coins; an offset of 4 leaves 6.
    const float fifties = std::floor((x - StartPositionX()) / 50.0f);
    // NaN would pass through the clamp unchanged, and casting it to an integer is undefined.
    if (std::isnan(fifties)) {
        return 0;
    }
    // Bounded before the cast: a far-off row must not overflow the count.
    const long long allowed =
        static_cast<long long>(std::clamp(fifties, -1.0e9f, 1.0e9f)) * 2 - CoinsOnLevelOffset();
    return allowed < 0 ? 0 : static_cast<int>(std::min<long long>(allowed, INT32_MAX));
}

}  // namespace vm
