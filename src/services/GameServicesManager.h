#pragma once
// Sign-in, leaderboards and achievements. The player is asked once at start-up and may sign in
// from the main screen's button at any time; every finished run posts its distance, in tenths
// of a metre, to the overall board and to its location's board. The first manager created
// registers itself and survives scene changes; a later duplicate removes its own object.

#include <string>

#include "core/GameTypes.h"
#include "platform/scene.h"
#include "platform/services.h"

namespace vm {

struct GameServicesIds {
    static constexpr const char* leaderboard_distance_table = "leaderboard_distance_table";
};

class GameServicesManager : public Behaviour {
    VM_COMPONENT(GameServicesManager, Behaviour)

  public:
    // The registered manager, or nullptr.
    static GameServicesManager* instance();

    int playerScore = 0;

    // Starts sign-in; with pPromptOnce the player is asked at most once.
    void EnterToGameServices(bool pPromptOnce);
    void AddDistanceToLeaderboard(float pPlayerDistance, const std::string& pLocationName);
    void AddScoreToLeaderboard();
    void ShowLeaderboard();
    void ShowAchievements();
    void UnlockAchievement();

    bool isSignedIn() const;
    // The sign-in result: the main screen offers sign-in or the leaderboard.
    void OnSignInResult(SignInStatus status);

  protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    std::string leaderboardID;
    std::string leaderboardDistanceID = GameServicesIds::leaderboard_distance_table;
    std::string leaderboardBasicLocationID = "leaderboard_location_basic";
    std::string leaderboardChristmasLocationID = "leaderboard_location_christmas";
    std::string achievementID;
};

}  // namespace vm
