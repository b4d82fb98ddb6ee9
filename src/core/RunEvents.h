#pragma once
// Everything that crosses from the game's lower folders to the screen, and the few things that
// cross between managers, in one place. The lower folders (flow, scoring, actors, level, world,
// services, capture) announce; the interface listens. Handlers run at once, in subscription
// order, inside the call that announces: an announcement has had all its effects when it returns.

#include <string>

#include "core/GameTypes.h"
#include "platform/localization.h"
#include "platform/scene.h"

namespace vm {

// What the end of a run reports, read once when the game enters GameOver.
struct RunResult {
    float distance = 0.0f;
    int score = 0;
    int coins = 0;
    float secondsPlayed = 0.0f;
    std::string heroID;
    std::string locationName;
    // The hero's games left after this run took its one.
    int gamesLeft = 0;
};

// How a booster's countdown label changes: it appears, counts down, goes.
enum class BoosterPhase { Started, Ticking, Ended };

namespace RunEvents {

// (newState, oldState), after the new state is stored. GameManager; everyone.
inline Event<GameState, GameState> StateChanged;
// The account's coins after a change, the label pulsing. ScoreManager; the HUD.
inline Event<int> CoinsChanged;
// The run's distance in metres. ScoreManager (set by the grandma); the HUD.
inline Event<float> DistanceChanged;
// A credited hit: its score and where it happened. ScoreManager; the floating "+N".
inline Event<int, Vector3> HitScored;
// The run's counters went back to zero for the next run. ScoreManager; the HUD.
inline Event<> ScoresReset;
// A booster's countdown: the booster, the phase and the seconds left. The grandma; the HUD.
inline Event<BoosterType, BoosterPhase, float> BoosterTimeChanged;
// A quest of the run was completed (its name). ScoreManager; the in-game popup.
inline Event<const std::string&> QuestCompleted;
// The first run's training panel opens (true) or closes (false). GameManager; the interface.
inline Event<bool> TrainingShown;
// Whether the how-to-play button is offered, decided once at start-up. GameManager; the menu.
inline Event<bool> HowToPlayOffered;
// A car knocked the grandma down and nothing absorbed it. The grandma; GameManager ends the run.
inline Event<> GrandmaKnockedDown;
// The run's end has waited its pause: the game-over screen opens. GameManager; the interface.
inline Event<> GameOverScreenDue;
// GameOver was entered: the run's result. GameManager; analytics and the leaderboards.
inline Event<const RunResult&> RunEnded;
// The game services' sign-in answered (true: signed in). GameServicesManager; the menu buttons.
inline Event<bool> SignInAnswered;
// The share sheet answered: the message to show (an empty key: none), and its {Folder}.
// ShareManager; the share panel and the popup.
inline Event<const LocalizedString&, const std::string&> ShareAnswered;

}  // namespace RunEvents

}  // namespace vm
