#pragma once
// The screens, panels and heads-up texts. For now: the reactions to the game state (main
// screen, HUD, the game-over screen 1.5 s after the run ended), the training panel, the pop-up,
// the how-to-play button and the coin and distance texts with the coin pulse.

#include <string>

#include "core/GameTypes.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace vm {

class UIManager : public Behaviour {
    VM_COMPONENT(UIManager, Behaviour)

  public:
    static UIManager* instance() { return instance_.get(); }

    static constexpr float kGameOverDelaySeconds = 1.5f;

    Ref<GameObject> panelTraining;
    Ref<GameObject> buttonShowHowToPlay;
    Ref<GameObject> popupMessageInGame;
    // Switched by the game services' sign-in result.
    Ref<GameObject> buttonEnterGameServices;
    Ref<GameObject> buttonShowLeaderboard;
    Ref<GameObject> panelGameOver;
    Ref<GameObject> textTapToStart;
    Ref<GameObject> grpMenuUIElements;
    Ref<GameObject> btnPause;
    Ref<Text> coinText;
    Ref<Text> distanceText;

    void ShowPrepareGameUI();
    void ShowGameUI();
    // The game-over screen; ends by moving the game to GameOver.
    void ShowGameOverUI();
    void RefreshDistanceText(float pDistance);
    void RefreshCoinText(int pCoins);
    void RefreshCoinTextWithAnimation(int pCoins);
    void ResetGameScore();
    void ActivateTrainingPanel();
    void DeactivateTrainingPanel();
    // The grandma's booster countdowns, in seconds left; their labels are still to come.
    void ShowSpeedBoosterText(float pTimeToEnd);
    void SetSpeedBoosterText(float pTimeToEnd);
    void HideSpeedBoosterText();
    void ShowDefenderBoosterText(float pTimeToEnd);
    void SetDefenderBoosterText(float pTimeToEnd);
    void HideDefenderBoosterText();

  protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void GameManager_GameStateChanged(GameState newState, GameState oldState);
    static void SetActive(const Ref<GameObject>& object, bool active);

    static Ref<UIManager> instance_;
    Vector3 startCoinTextScale{1, 1, 1};
};

}  // namespace vm
