#pragma once
// Turns the time spent playing a run into the difficulty factor that speeds up traffic, lets the
// pharmacy and shop interiors jump it up, hands collected boosters to the grandma and tells the
// sidewalk rows how many coins they may place.

#include "core/GameTypes.h"
#include "platform/scene.h"

namespace vm {

class PlayerController;
class GrandMaController;

class DifficultyController : public Behaviour {
    VM_COMPONENT(DifficultyController, Behaviour)

  public:
    // The last created controller, or nullptr.
    static DifficultyController* instance();

    static constexpr float kMaxDifficulty = 3.5f;
    // The difficulty seconds an interior sets.
    static constexpr float kExtraPlatformSeconds = 250.0f;
    static constexpr float kSpeedBoosterRatio = 3.0f;

    // From 1 to 3.5.
    float difficultyByTime = 1.0f;
    // Growth of the factor per minute of play.
    float difficultyMultiplier = 0.5f;
    // Game time spent Playing in this run.
    float secondsPassed = 0.0f;
    // What counts for the difficulty: secondsPassed unless an interior raised it.
    float secondsPassedForDifficulty = 0.0f;

    // clamp(seconds / 60 * multiplier + 1, 1, 3.5).
    static float DifficultyForSeconds(float seconds, float multiplier);

    void SetDifficultyByExtraPlatform();
    void ResetDifficultyByTime();
    void ResetDifficulty();
    void ActivateBooster(BoosterType type);
    // Two coins per full 50 units between the grandma's start and the row at x, less the level
    // generator's fixed offset; never negative.
    int GetCountPossibleCoinsOnSidewalkByPosition(float x);

    // One frame of play: what Update does while the game is Playing.
    void AdvanceTime(float deltaSeconds);

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    Ref<PlayerController> playerController;
    Ref<GrandMaController> grandMaController;
};

}  // namespace vm
