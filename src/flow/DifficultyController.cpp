#include "flow/DifficultyController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/time.h"

namespace vm {

VM_REFLECT(DifficultyController) {
    b.Field("difficultyByTime", &Self::difficultyByTime);
    b.Field("difficultyMultiplier", &Self::difficultyMultiplier);
    b.Field("secondsPassed", &Self::secondsPassed);
    b.Field("secondsPassedForDifficulty", &Self::secondsPassedForDifficulty);
    b.Operation("SetDifficultyByExtraPlatform", &Self::SetDifficultyByExtraPlatform);
    b.Operation("ResetDifficultyByTime", &Self::ResetDifficultyByTime);
    b.Operation("ResetDifficulty", &Self::ResetDifficulty);
    b.Operation("ActivateBooster", &Self::ActivateBooster);
    b.Operation("GetCountPossibleCoinsOnSidewalkByPosition",
                &Self::GetCountPossibleCoinsOnSidewalkByPosition);
}

namespace {

Ref<DifficultyController> gInstance;

// What the controller reads from the game manager and the level generator.
bool IsPlaying() {
    return false;
}
float StartPositionX() {
    return 0.0f;
}
int CoinsOnLevelOffset() {
    return 0;
}

}  // namespace

DifficultyController* DifficultyController::instance() {
    return gInstance.get();
}

float DifficultyController::DifficultyForSeconds(float seconds, float multiplier) {
    return std::clamp(seconds / 60.0f * multiplier + 1.0f, 1.0f, kMaxDifficulty);
}

void DifficultyController::Awake() {
    gInstance = this;
}

void DifficultyController::Start() {
    difficultyByTime = 1.0f;
}

void DifficultyController::OnDestroy() {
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
    secondsPassedForDifficulty += deltaSeconds;
    difficultyByTime = DifficultyForSeconds(secondsPassedForDifficulty, difficultyMultiplier);
}

void DifficultyController::SetDifficultyByExtraPlatform() {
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
    switch (type) {
        case BoosterType::DefendGrandMa:
            break;
        case BoosterType::IncreaseGrandMaSpeedX3:
            break;
    }
}

int DifficultyController::GetCountPossibleCoinsOnSidewalkByPosition(float x) {
    const float fifties = std::floor((x - StartPositionX()) / 50.0f);
    if (std::isnan(fifties)) {
        return 0;
    }
    // Bounded before the cast: a far-off row must not overflow the count.
    const long long allowed =
        static_cast<long long>(std::clamp(fifties, -1.0e9f, 1.0e9f)) * 2 - CoinsOnLevelOffset();
    return allowed < 0 ? 0 : static_cast<int>(std::min<long long>(allowed, INT32_MAX));
}

}  // namespace vm
