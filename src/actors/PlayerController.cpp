#include "actors/PlayerController.h"

#include "flow/GameManager.h"
#include "scoring/CharacterManager.h"

namespace vm {

VM_REFLECT(PlayerController) {
    b.Field("MoveJoystick", &Self::MoveJoystick);
    b.Field("ShootJoystick", &Self::ShootJoystick);
    b.Field("CurrentSkin", &Self::CurrentSkin);
    b.Operation("StartGame", &Self::StartGame);
    b.Operation("StopGame", &Self::StopGame);
    b.Operation("PreparePlayer", &Self::PreparePlayer);
    b.Operation("SelectSkin", &Self::SelectSkin);
    b.Property("isLyingIdle", &Self::isLyingIdle);
}

void PlayerController::Start() {
    startPosition = transform().position();
    startRotation = transform().rotation();
}

void PlayerController::StartGame() {
    if (MoveJoystick) {
        MoveJoystick->SetActive(true);
    }
    if (ShootJoystick) {
        ShootJoystick->SetActive(true);
    }
}

void PlayerController::StopGame() {
    isMoveJoystickActive = false;
    isShootJoystickActive = false;
    if (MoveJoystick) {
        MoveJoystick->SetActive(false);
    }
    if (ShootJoystick) {
        ShootJoystick->SetActive(false);
    }
}

void PlayerController::PreparePlayer() {
    transform().setPosition(startPosition);
    transform().setRotation(startRotation);
    GameManager* gm = GameManager::instance();
    CharacterManager* cm = CharacterManager::instance();
    const int gamesLeft = gm && cm ? gm->GetGamesLeftByCharacterID(cm->CurrentCharacterID) : 0;
    if (gamesLeft <= 0) {
        SetPlayerNotEnoughLives();
    } else {
        SetPlayerEnoughLives();
    }
}

void PlayerController::SelectSkin() {
    CharacterManager* cm = CharacterManager::instance();
    if (!cm || cm->CurrentCharacterIndex < 0 ||
        static_cast<size_t>(cm->CurrentCharacterIndex) >= cm->characters.size()) {
        return;
    }
    GameObject* model =
        cm->characters[static_cast<size_t>(cm->CurrentCharacterIndex)].prefabCharacter.get();
    if (!model) {
        return;
    }
    GameObject* old = CurrentSkin.get();
    Transform* parent = old ? old->transform().parent() : &transform();
    GameObject& skin = gameObject().scene().Instantiate(*model, parent);
    if (old) {
        skin.transform().setLocalPosition(old->transform().localPosition());
        skin.transform().setLocalRotation(old->transform().localRotation());
        gameObject().scene().Destroy(old);
    } else {
        skin.transform().setLocalPosition(Vector3(0, 0, 0));
        skin.transform().setLocalRotation(Quaternion(1, 0, 0, 0));
    }
    CurrentSkin = &skin;
}

}  // namespace vm
