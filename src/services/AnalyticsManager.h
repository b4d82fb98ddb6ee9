#pragma once
// Reports the game's key moments to the analytics service: the start and end of every run
// (from the game-state broadcast), hero purchases, rewarded payouts and leaderboard visits. The
// first manager created registers itself and survives scene changes; a later duplicate removes
// its own object.

#include <string>

#include "core/GameTypes.h"
#include "platform/scene.h"

namespace vm {

struct RunResult;

class AnalyticsManager : public Behaviour {
    VM_COMPONENT(AnalyticsManager, Behaviour)

  public:
    // The registered manager, or nullptr.
    static AnalyticsManager* instance();

    void SendEventToAnalyticsWithNumberParametr(const std::string& pEventName,
                                                const std::string& pParameterName, int pValue);
    void SendEventToAnalyticsUnlockCharacter(const std::string& pIDCharacter, int pPriceCoin,
                                             int pPriceScore, int pCoinOnAccount,
                                             int pScoreOnAccount, int pCountOpenCharacters,
                                             int pCountOpenCharactersOnLocation);

    // The service's dependency check has answered.
    bool isDependencyCheckDone() const { return dependencyCheckDone_; }

  protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    void GameManager_GameStateChanged(GameState newState, GameState oldState);
    // The level-end event.
    void OnRunEnded(const RunResult& result);

    bool dependencyCheckDone_ = false;
};

}  // namespace vm
