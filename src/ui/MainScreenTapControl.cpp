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
    b.Operation("PlayAgain", &Self::PlayAgain);
    b.State("runRequested", &Self::runRequested_);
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

// A panel over the screen (settings, the hero choice, how to play, a popup, the share panel, an
// advertisement, the leaderboard) takes the taps and keys meant for it: the screen under it
// neither starts nor leaves a run. `screen` is the screen's own object; the navigation panel on
// it, or one holding it, is no panel over it.
bool PanelOverScreen(const GameObject* screen) {
    if (const UIManager* ui = UIManager::instance()) {
        for (const Ref<GameObject>* panel :
             {&ui->panelSettings, &ui->panelLanguage, &ui->panelHowToPlay, &ui->popupMessageInGame,
              &ui->panelScreenshotShare, &ui->characterSelectUI}) {
            if (*panel && (*panel)->activeInHierarchy()) {
                return true;
            }
        }
    }
    const UIPanel* top = UINavigation::topmostPanel();
    if (!top) {
        return false;
    }
    return !screen || (&screen->transform() != &top->transform() &&
                       !screen->transform().IsChildOf(&top->transform()));
}

GameObject* ScreenObject(Ref<GameObject> UIManager::*member) {
    UIManager* ui = UIManager::instance();
    return ui ? (ui->*member).get() : nullptr;
}

bool EnterPressed() {
    // Alt+Enter is the window's fullscreen switch.
    const bool alt = Input::GetKey("Left Alt") || Input::GetKey("Right Alt");
    return !alt && (Input::GetKeyDown("Return") || Input::GetKeyDown("Keypad Enter"));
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
    // A screen that has only just opened (the game over's) does not take a tap or key still
    // meant for the run: mashing cannot skip it.
    if (const UIPanel* top = UINavigation::topmostPanel(); top && !top->takesInput()) {
        return;
    }
    switch (gm->GameState()) {
        case GameState::Prepare:
            // With no games left the main screen says so; a tap starts nothing and rebuilds
            // nothing.
            if (!OnMainScreen() || PanelOverScreen(ScreenObject(&UIManager::grpMenuUIElements)) ||
                !CurrentHeroHasGames(*gm)) {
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
            if (!PanelOverScreen(ScreenObject(&UIManager::panelGameOver))) {
                gm->PrepareGame();
            }
            break;
        default:
            break;
    }
}

void MainScreenTapControl::PlayAgain() {
    GameManager* gm = GameManager::instance();
    if (!gm) {
        return;
    }
    gm->PrepareGame();
    runRequested_ = gm->GameState() == GameState::Prepare && CurrentHeroHasGames(*gm);
    StartRequestedRun();
}

void MainScreenTapControl::StartRequestedRun() {
    GameManager* gm = GameManager::instance();
    if (!runRequested_ || !gm) {
        return;
    }
    if (gm->GameState() != GameState::Prepare || !OnMainScreen()) {
        runRequested_ = false;
        return;
    }
    if (PanelOverScreen(ScreenObject(&UIManager::grpMenuUIElements))) {
        return;
    }
    runRequested_ = false;
    gm->StartIntro();
    gm->StartGame();
    if (gm->GameState() == GameState::Intro) {
        gm->PrepareGame();
    }
}

void MainScreenTapControl::Update() {
    const GameManager* gm = GameManager::instance();
    if (!gm) {
        return;
    }
    StartRequestedRun();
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
    // Enter reaches here only when the menus left it: no control is selected.
    if (click || start || Input::GetKeyDown("Space") || EnterPressed() ||
        Input::GetGamepadButtonDown(GamepadButton::South)) {
        Tap();
    }
}

}  // namespace vm
