#pragma once
// Sign-in, leaderboards and achievements. The first manager created registers itself and
// survives scene changes; a later duplicate removes its own object.

#include "platform/scene.h"

namespace vm {

class GameServicesManager : public Behaviour {
    VM_COMPONENT(GameServicesManager, Behaviour)

  public:
    // The registered manager, or nullptr.
    static GameServicesManager* instance();

    // Starts sign-in; with pPromptOnce the player is asked at most once.
    void EnterToGameServices(bool pPromptOnce);
    void ShowLeaderboard();
    void ShowAchievements();

  protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace vm
