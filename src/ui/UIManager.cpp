#include "ui/UIManager.h"

#include <algorithm>

#include "core/NotBuiltYet.h"
#include "flow/GameManager.h"
#include "platform/culture.h"
#include "platform/random.h"
#include "platform/time.h"
#include "scoring/ScoreManager.h"

namespace vm {

Ref<UIManager> UIManager::instance_;

VM_REFLECT(UIManager) {
    b.Field("panelTraining", &Self::panelTraining);
    b.Field("buttonShowHowToPlay", &Self::buttonShowHowToPlay);
    b.Field("buttonEnterGameServices", &Self::buttonEnterGameServices);
    b.Field("buttonShowLeaderboard", &Self::buttonShowLeaderboard);
    b.Field("popupMessageInGame", &Self::popupMessageInGame);
    b.Field("panelGameOver", &Self::panelGameOver);
    b.Field("textTapToStart", &Self::textTapToStart);
    b.Field("grpMenuUIElements", &Self::grpMenuUIElements);
    b.Field("btnPause", &Self::btnPause);
    b.Field("coinText", &Self::coinText);
    b.Field("distanceText", &Self::distanceText);
    b.State("startCoinTextScale", &Self::startCoinTextScale);
    b.Operation("ShowPrepareGameUI", &Self::ShowPrepareGameUI);
    b.Operation("ShowGameUI", &Self::ShowGameUI);
    b.Operation("ShowGameOverUI", &Self::ShowGameOverUI);
    b.Operation("ResetGameScore", &Self::ResetGameScore);
    b.Operation("ActivateTrainingPanel", &Self::ActivateTrainingPanel);
    b.Operation("DeactivateTrainingPanel", &Self::DeactivateTrainingPanel);
}

void UIManager::Awake() {
    if (UIManager* existing = instance(); existing && existing != this) {
        gameObject().scene().Destroy(&gameObject());
        return;
    }
    instance_ = this;
    gameObject().dontDestroyOnLoad = true;
}

void UIManager::OnDestroy() {
    if (instance_ == this) {
        instance_.reset();
    }
}

void UIManager::Start() {
    if (coinText) {
        startCoinTextScale = coinText->transform().localScale();
    }
    ResetGameScore();
}

void UIManager::OnEnable() {
    GameManager::GameStateChanged.Subscribe(
        this, [this](GameState n, GameState o) { GameManager_GameStateChanged(n, o); });
}

void UIManager::OnDisable() {
    GameManager::GameStateChanged.Unsubscribe(this);
}

void UIManager::GameManager_GameStateChanged(GameState newState, GameState) {
    switch (newState) {
        case GameState::Prepare:
            ShowPrepareGameUI();
            break;
        case GameState::Playing:
            ShowGameUI();
            break;
        case GameState::PreGameOver:
            Invoke(&UIManager::ShowGameOverUI, kGameOverDelaySeconds);
            break;
        default:
            break;
    }
}

void UIManager::SetActive(const Ref<GameObject>& object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

void UIManager::ShowPrepareGameUI() {
    SetActive(textTapToStart, true);
    SetActive(panelGameOver, false);
    SetActive(grpMenuUIElements, true);
}

void UIManager::ShowGameUI() {
    SetActive(textTapToStart, false);
    SetActive(panelGameOver, false);
    SetActive(grpMenuUIElements, false);
    SetActive(btnPause, true);
}

void UIManager::ShowGameOverUI() {
    SetActive(panelGameOver, true);
    SetActive(btnPause, false);
    if (GameManager* gm = GameManager::instance()) {
        gm->SetGameOver();
    }
}

void UIManager::RefreshDistanceText(float pDistance) {
    if (distanceText) {
        distanceText->text = Culture::FormatF1(pDistance) + " m";
    }
}

void UIManager::RefreshCoinText(int pCoins) {
    if (coinText) {
        coinText->text = Culture::FormatInteger(pCoins);
    }
}

void UIManager::RefreshCoinTextWithAnimation(int pCoins) {
    RefreshCoinText(pCoins);
    if (coinText) {
        coinText->transform().setLocalScale(startCoinTextScale * Random::Range(1.25f, 2.0f));
    }
}

void UIManager::Update() {
    if (Text* label = coinText.get()) {
        const float t = std::clamp(Time::deltaTime() * 15.0f, 0.0f, 1.0f);
        const Vector3 s = label->transform().localScale();
        label->transform().setLocalScale(s + (startCoinTextScale - s) * t);
    }
}

void UIManager::ResetGameScore() {
    RefreshDistanceText(0.0f);
    if (ScoreManager* sm = ScoreManager::instance()) {
        RefreshCoinText(sm->coins);
    }
}

void UIManager::ActivateTrainingPanel() {
    SetActive(panelTraining, true);
}

void UIManager::DeactivateTrainingPanel() {
    SetActive(panelTraining, false);
}

void UIManager::ShowSpeedBoosterText(float) {
    LogNotBuiltYet("UIManager.ShowSpeedBoosterText");
}

void UIManager::SetSpeedBoosterText(float) {
    LogNotBuiltYet("UIManager.SetSpeedBoosterText");
}

void UIManager::HideSpeedBoosterText() {
    LogNotBuiltYet("UIManager.HideSpeedBoosterText");
}

void UIManager::ShowDefenderBoosterText(float) {
    LogNotBuiltYet("UIManager.ShowDefenderBoosterText");
}

void UIManager::SetDefenderBoosterText(float) {
    LogNotBuiltYet("UIManager.SetDefenderBoosterText");
}

void UIManager::HideDefenderBoosterText() {
    LogNotBuiltYet("UIManager.HideDefenderBoosterText");
}

}  // namespace vm
