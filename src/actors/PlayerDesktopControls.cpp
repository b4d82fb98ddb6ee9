/*
 * Each frame turns keyboard and mouse input into Hold and Release calls on the on-screen sticks,
 * so the sticks stay the one route to the hero. Update deals with walking first and punching
 * second, and both need the Playing state. Punch calls the hero directly only when there is no
 * enabled shoot stick.
 */
#include "actors/PlayerDesktopControls.h"

#include <cmath>

#include "actors/PlayerController.h"
#include "flow/GameManager.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace vm {

VM_REFLECT(PlayerDesktopControls) {
    b.Field("moveStick", &Self::moveStick);
    b.Field("shootStick", &Self::shootStick);
    b.Field("keyboardMoves", &Self::keyboardMoves);
    b.Field("spacePunches", &Self::spacePunches);
    b.Field("clickPunches", &Self::clickPunches);
    b.Property("isKeyboardHolding", &Self::isKeyboardHolding);
}

void PlayerDesktopControls::Start() {
    player = gameObject().scene().FindObjectOfType<PlayerController>();
}

void PlayerDesktopControls::Punch() {
    if (Joystick* stick = shootStick.get(); stick && stick->isActiveAndEnabled()) {
        // A stick that is already held is being aimed by some other input; tapping it here would
        // cut that aim short.
        if (!stick->isHeld()) {
            // A tap of the stick: pressed and let go without a tilt.
            stick->Hold(Vector2(0, 0));
            stick->Release();
        }
    } else if (PlayerController* hero = player.get(); hero && !hero->isDamaged) {
        hero->ActivatePushFist();
    }
}

void PlayerDesktopControls::Update() {
    const GameManager* gm = GameManager::instance();
    const GameState state = gm ? gm->GameState() : GameState::Prepare;
    // The press that started the run (or resumed it) is not also a punch.
    const bool playingBefore = lastState_ == GameState::Playing;
    lastState_ = state;
    Joystick* move = moveStick.get();
    if (state != GameState::Playing) {
        keyboardHolding_ = false;
        return;
    }
    if (keyboardMoves && move && move->isActiveAndEnabled()) {
        const Vector2 keys(Input::GetAxisRaw("Horizontal"), Input::GetAxisRaw("Vertical"));
        const bool pressed = keys.x != 0.0f || keys.y != 0.0f;
        // The keys take the stick only while nobody else holds it, and keep steering it once they
        // have it.
        if (pressed && (keyboardHolding_ || !move->isHeld())) {
            // Diagonals walk at full speed, not faster.
            const float length = std::sqrt(keys.x * keys.x + keys.y * keys.y);
            // Keys (1, 1) have length 1.41 and become (0.71, 0.71); a single key passes unchanged,
            // since the divisor never drops below 1.
            move->Hold(keys / std::max(1.0f, length));
            keyboardHolding_ = true;
        } else if (!pressed && keyboardHolding_) {
            move->Release();
            keyboardHolding_ = false;
        }
    } else {
        keyboardHolding_ = false;
    }
    if (!playingBefore) {
        return;
    }
    if (spacePunches && Input::GetKeyDown("Space")) {
        Punch();
    }
    if (clickPunches && Input::GetMouseButtonDown(0) && !UISystem::IsPointerOverUI()) {
        Punch();
    }
}

}  // namespace vm
