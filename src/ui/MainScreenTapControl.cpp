#include "ui/MainScreenTapControl.h"

#include "flow/GameManager.h"
#include "platform/input.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "scoring/CharacterManager.h"
#include "ui/UIManager.h"

namespace vm {

VM_REFLECT(MainScreenTapControl) {
    b.Field("acceptAfterSeconds", &Self::acceptAfterSeconds);
    b.Operation("Tap", &Self::Tap);
}

namespace {

bool TrainingShown() {
    const UIManager* ui = UIManager::instance();
    return ui && ui->panelTraining && ui->panelTraining->activeInHierarchy();
}

bool PausePanelShown() {
    const UIManager* ui = UIManager::instance();
    return ui && ui->panelGamePause && ui->panelGamePause->activeInHierarchy();
}

// Settings, the hero carousel and the other panels of the main screen take its taps.
bool OnMainScreen() {
    const UIManager* ui = UIManager::instance();
    return !ui || ui->uiState() == UIState::MainScreen;
}

bool CurrentHeroHasGames(const GameManager& gm) {
    const CharacterManager* cm = CharacterManager::instance();
    return gm.GetGamesLeftByCharacterID(cm ? cm->CurrentCharacterID : std::string()) > 0;
}

}  // namespace

void MainScreenTapControl::Tap() {
    GameManager* gm = GameManager::instance();
    if (!gm || gm->isLoadingPanelShown()) {
        return;
    }
    switch (gm->GameState()) {
        case GameState::Prepare:
            // With no games left the main screen says so; a tap starts nothing and rebuilds
            // nothing.
            if (!OnMainScreen() || !CurrentHeroHasGames(*gm)) {
                return;
            }
            gm->StartIntro();
            gm->StartGame();
            if (gm->GameState() == GameState::Intro) {
                gm->PrepareGame();
            }
            break;
        case GameState::Paused:
            // The training panel carries on into the run; a pause (the window lost focus, or
            // Escape) resumes.
            if (TrainingShown()) {
                gm->CompleteTraining();
            } else if (PausePanelShown()) {
                // The pause panel resumes through its countdown.
                if (UIManager* ui = UIManager::instance(); !ui->isResumeCountdownRunning()) {
                    ui->ActivateResumeGame();
                }
            } else {
                gm->ResumeGame();
            }
            break;
        case GameState::GameOver:
            gm->PrepareGame();
            break;
        default:
            break;
    }
}

void MainScreenTapControl::Update() {
    const GameManager* gm = GameManager::instance();
    if (!gm) {
        return;
    }
    const int state = static_cast<int>(gm->GameState());
    if (state != lastState_) {
        lastState_ = state;
        shownFor_ = 0;
    }
    shownFor_ += Time::unscaledDeltaTime();
    if (shownFor_ < acceptAfterSeconds) {
        return;
    }
    const bool start = Input::GetGamepadButtonDown(GamepadButton::Start);
    if (Input::GetKeyDown("Escape") || start) {
        if (gm->GameState() == GameState::Playing) {
            if (UIManager* ui = UIManager::instance()) {
                ui->ActivateGamePause();
            } else {
                GameManager::instance()->PauseGame();
            }
            return;
        }
        if (gm->GameState() == GameState::Paused) {
            Tap();
            return;
        }
    }
    const bool click = Input::GetMouseButtonDown(0) && !UISystem::IsPointerOverUI();
    if (click || start || Input::GetKeyDown("Space") ||
        Input::GetGamepadButtonDown(GamepadButton::South)) {
        Tap();
    }
}

}  // namespace vm
