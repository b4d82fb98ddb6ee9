/*
 * Runs the hero: during play Update reads input, moves and turns him unless a knock-down holds
 * him, and then advances any punch under way. A punch opens in ActivatePushFist, stretches the
 * fist in PushFistMovement and closes in DeActivatePushFist. Knock-downs end by timed calls, which
 * PreparePlayer cancels and carries out by hand between runs. Fist, hand and animator belong to
 * the current skin, so ChangeSkinAction has to run after CurrentSkin changes and before the next
 * punch. StartGame and StopGame show and hide the sticks around a run.
 */
#include "actors/PlayerController.h"

#include <algorithm>
#include <cmath>

#include "actors/CameraEffectsController.h"
#include "flow/GameManager.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/rendering.h"
#include "platform/time.h"
#include "scoring/CharacterManager.h"

namespace vm {

VM_REFLECT(PlayerController) {
    b.State("FistObject", &Self::FistObject);
    b.State("HandOfFistObject", &Self::HandOfFistObject);
    b.Field("MoveJoystick", &Self::MoveJoystick);
    b.Field("ShootJoystick", &Self::ShootJoystick);
    b.Field("PlayerViewPointSprite", &Self::PlayerViewPointSprite);
    b.Field("PlayerAimLine", &Self::PlayerAimLine);
    b.Field("PunchSound", &Self::PunchSound);
    b.Field("MoveFistSound", &Self::MoveFistSound);
    b.Field("CollectCoinSound", &Self::CollectCoinSound);
    b.Field("GetCoinSound", &Self::GetCoinSound);
    b.Field("CurrentSkin", &Self::CurrentSkin);
    b.State("isDamaged", &Self::isDamaged);
    b.Field("DamageTime", &Self::DamageTime);
    b.Field("Speed", &Self::Speed);
    b.Field("isPCController", &Self::isPCController);
    b.State("anim", &Self::anim);
    b.State("moveLookCursorSpeed", &Self::moveLookCursorSpeed);
    b.State("isAttackProcess", &Self::isAttackProcess);
    b.State("isPushFistActive", &Self::isPushFistActive);
    b.State("PushFistDirection", &Self::PushFistDirection);
    b.State("PushFistPower", &Self::PushFistPower);
    b.State("SpeedFist", &Self::SpeedFist);
    b.State("PushFistScaleRatio", &Self::PushFistScaleRatio);
    b.State("moveHorizontal", &Self::moveHorizontal);
    b.State("moveVertical", &Self::moveVertical);
    b.State("isMoveJoystickActive", &Self::isMoveJoystickActive);
    b.State("isShootJoystickActive", &Self::isShootJoystickActive);
    b.State("lastShootPositionHorizontal", &Self::lastShootPositionHorizontal);
    b.State("lastShootPositionVertical", &Self::lastShootPositionVertical);
    b.State("shootAimOffsetX", &Self::shootAimOffsetX);
    b.State("rb", &Self::rb);
    b.State("startPosition", &Self::startPosition);
    b.State("startRotation", &Self::startRotation);
    b.State("startPositionFist", &Self::startPositionFist);
    b.State("startScaleFist", &Self::startScaleFist);
    b.State("characterController", &Self::characterController);
    b.State("boxCollider", &Self::boxCollider);
    b.Operation("StartGame", &Self::StartGame);
    b.Operation("StopGame", &Self::StopGame);
    b.Operation("PreparePlayer", &Self::PreparePlayer);
    b.Operation("SelectSkin", &Self::SelectSkin);
    b.Operation("SetPlayerEnoughLives", &Self::SetPlayerEnoughLives);
    b.Operation("SetPlayerNotEnoughLives", &Self::SetPlayerNotEnoughLives);
    b.Operation("SetDamageToPlayer", &Self::SetDamageToPlayer);
    b.Operation("BackwardPushFist", &Self::BackwardPushFist);
    b.Operation("ActivatePushFist", &Self::ActivatePushFist);
    b.Operation("PlayCollectCoinSound", &Self::PlayCollectCoinSound);
    b.Operation("PlayGetCoinSound", &Self::PlayGetCoinSound);
    b.Operation("PlayPunchSound", &Self::PlayPunchSound);
    b.Operation("ButtonDownMoveByJoystick", &Self::ButtonDownMoveByJoystick);
    b.Operation("ButtonUpMoveByJoystick", &Self::ButtonUpMoveByJoystick);
    b.Operation("ButtonDownShootByJoystick", &Self::ButtonDownShootByJoystick);
    b.Operation("ButtonUpShootByJoystick", &Self::ButtonUpShootByJoystick);
    b.Property("isLyingIdle", &Self::isLyingIdle);
    b.Property("isAttacking", &Self::isAttacking);
    b.Property("isFistMoving", &Self::isFistMoving);
    b.Property("fistScaleZ", &Self::fistScaleZ);
    b.Property("isAimLineShown", &Self::isAimLineShown);
    b.Property("stunTimeLeft", &Self::stunTimeLeft);
    b.Property("stunFractionLeft", &Self::stunFractionLeft);
}

namespace {

// With no GameManager this answers false, so the hero stands still rather than running unmanaged.
bool IsPlaying() {
    const GameManager* gm = GameManager::instance();
    return gm && gm->GameState() == GameState::Playing;
}

// Null when the object is gone or carries no Joystick; ReadInput then keeps the last value it
// cached.
Joystick* StickOf(const Ref<GameObject>& object) {
    GameObject* go = object.get();
    return go ? go->GetComponent<Joystick>() : nullptr;
}

void SetActive(const Ref<GameObject>& object, bool active) {
    if (GameObject* go = object.get()) {
        go->SetActive(active);
    }
}

// The pitch is drawn afresh for each play, up to a tenth either way, so repeated sounds differ
// slightly. A missing source is silently skipped.
void PlayAtRandomPitch(const Ref<AudioSource>& source) {
    if (AudioSource* s = source.get()) {
        s->pitch = Random::Range(0.9f, 1.1f);
        s->Play();
    }
}

}  // namespace

void PlayerController::Awake() {
    damageEndsAt_.reserve(8);  // knock-downs pile up a few at most; none allocates in play
    rb = GetComponent<Rigidbody>();
    characterController = GetComponent<CharacterController>();
    boxCollider = GetComponent<BoxCollider>();
}

void PlayerController::Start() {
    // Picks up the parts of the skin already set in CurrentSkin; until this has run there is no
    // fist or animator to use.
    ChangeSkinAction();
    rb = GetComponent<Rigidbody>();
    characterController = GetComponent<CharacterController>();
    boxCollider = GetComponent<BoxCollider>();
    // This pose is where PreparePlayer puts him back, and its height is the one MovePlayer holds
    // him to under stick control.
    startPosition = transform().position();
    startRotation = transform().rotation();
}

// Not looked up again when null, unlike the parts below: it belongs to the skin and is set by
// ChangeSkinAction. Callers must check it.
Animator* PlayerController::animator() {
    return anim.get();
}

// Looked up again when missing: a body or collider may be added after the hero first woke.
Rigidbody* PlayerController::body() {
    if (!rb) {
        rb = GetComponent<Rigidbody>();
    }
    return rb.get();
}

CharacterController* PlayerController::mover() {
    if (!characterController) {
        characterController = GetComponent<CharacterController>();
    }
    return characterController.get();
}

// This box is enabled while he is down and disabled when he gets up, the reverse of the character
// controller.
BoxCollider* PlayerController::knockDownBox() {
    if (!boxCollider) {
        boxCollider = GetComponent<BoxCollider>();
    }
    return boxCollider.get();
}

float PlayerController::fistScaleZ() const {
    const GameObject* fist = FistObject.get();
    return fist ? fist->transform().localScale().z : 0.0f;
}

float PlayerController::stunTimeLeft() const {
    if (!isDamaged || damageEndsAt_.empty()) {
        return 0.0f;
    }
    // The front entry is the oldest knock-down, the one whose EndDamage comes first. With
    // DamageTime 3 and hits at 10 s and 11 s the list holds 13 and 14, so at 12 s the answer is 1.
    return std::max(0.0f, damageEndsAt_.front() - Time::time());
}

float PlayerController::stunFractionLeft() const {
    // The test keeps a zero DamageTime from dividing. With 1.5 s left of 3 s this gives 0.5.
    return DamageTime > 0 ? Clamp01(stunTimeLeft() / DamageTime) : 0.0f;
}

bool PlayerController::isAimLineShown() const {
    const Transform* line = PlayerAimLine.get();
    return line && line->gameObject().activeSelf();
}

// ---- every frame ----------------------------------------------------------------------------

void PlayerController::Update() {
    // Outside play a punch does not advance either, which is why StopGame has to close it itself.
    if (!IsPlaying()) {
        return;
    }
    if (!isDamaged) {
        ReadInput();
        MovePlayer();
        TurnPlayer();
    }
    // Kept outside the knock-down test so that a fist already out still comes back and
    // isAttackProcess is cleared while he lies stunned.
    if (isPushFistActive) {
        PushFistMovement();
    }
}

void PlayerController::ReadInput() {
    if (isPCController) {
        moveHorizontal = Input::GetAxis("Horizontal");
        moveVertical = Input::GetAxis("Vertical");
        return;
    }
    // The value is cached in moveStick_, and a missing stick leaves the cached value as it was;
    // StopGame sets it back to zero.
    if (Joystick* stick = StickOf(MoveJoystick)) {
        moveStick_ = stick->value();
    }
    if (Joystick* stick = StickOf(ShootJoystick)) {
        shootStick_ = stick->value();
    }
    moveHorizontal = moveStick_.x;
    moveVertical = moveStick_.y;
    // The marker sits up to 2 units from him per axis. Stick up is world +x and stick right is
    // world -z: at (5, 0, 3) with the stick at (0.5, 1) it goes to x 7, z 2, keeping its own
    // height.
    if (Transform* marker = PlayerViewPointSprite.get()) {
        const Vector3 p = transform().position();
        marker->setPosition(
            Vector3(p.x + 2.0f * moveVertical, marker->position().y, p.z - 2.0f * moveHorizontal));
    }
}

void PlayerController::MovePlayer() {
    Rigidbody* rigid = body();
    // Keyboard moves follow his own axes, so forward is where the cursor has turned him; stick
    // moves below follow the world axes. With a body that is not kinematic neither branch runs and
    // physics keeps control of him.
    if ((!rigid || rigid->isKinematic) && isPCController) {
        transform().Translate(Vector3(moveHorizontal, 0, moveVertical) * Speed * Time::deltaTime(),
                              Space::Self);
    } else if (!rigid || rigid->isKinematic) {
        const float dt = Time::deltaTime();
        if (CharacterController* cc = mover()) {
            cc->Move(Vector3(moveVertical * Speed * dt, 0, -moveHorizontal * Speed * dt));
        } else {
            transform().Translate(
                Vector3(moveVertical * Speed * dt, 0, -moveHorizontal * Speed * dt), Space::World);
        }
        // Puts him back at the start height after the step, so whatever the controller did to his
        // height while sliding along obstacles does not add up.
        Vector3 p = transform().position();
        p.y = startPosition.y;
        transform().setPosition(p);
    }
    // The absolute values keep opposite directions from cancelling: with Speed 4 and axes 0.5 and
    // -0.5 the animator gets 4, not 0.
    if (Animator* a = animator()) {
        a->SetFloat("Speed", Speed * (std::fabs(moveHorizontal) + std::fabs(moveVertical)));
    }
}

// Faces a stick direction using the same axes as stick movement. The target is at his own height,
// so he turns without tilting.
void PlayerController::LookAtFlat(float vertical, float horizontal) {
    const Vector3 p = transform().position();
    transform().LookAt(Vector3(p.x + vertical, p.y, p.z - horizontal));
}

// Where the cursor ray meets the horizontal plane through the hero.
bool PlayerController::CursorOnGround(Vector3& point) const {
    const Camera* camera = Camera::main();
    if (!camera) {
        return false;
    }
    // The vertical coordinate is flipped before the ray is made: on a screen 1080 high, a mouse y
    // of 200 is passed as 880.
    const Camera::Ray ray = camera->ScreenPointToRay(Vector2(
        Input::mousePosition().x, static_cast<float>(Screen::height()) - Input::mousePosition().y));
    const Plane ground(Vector3(0, 1, 0), transform().position());
    float enter = 0;
    // When the ray misses the plane, point is left untouched, so callers may use it only after a
    // true result.
    if (!ground.Raycast(Ray{ray.origin, ray.direction}, enter)) {
        return false;
    }
    point = ray.origin + ray.direction * enter;
    return true;
}

void PlayerController::TurnPlayer() {
    if (isPCController) {
        // With the mouse the punch starts on the press, in the direction he faces at that moment;
        // with the sticks it starts on release.
        if (Input::GetMouseButtonDown(0)) {
            ActivatePushFist();
        }
        Vector3 target;
        if (CursorOnGround(target)) {
            const Vector3 to = target - transform().position();
            // A cursor right on top of him gives no direction to look in, so he keeps his heading.
            if (glm::length(Vector2(to.x, to.z)) > 1e-5f) {
                const Quaternion want = LookRotation(Vector3(to.x, 0, to.z));
                // Turns part of the remaining way each frame: a moveLookCursorSpeed of 10 and a
                // frame of 0.02 s cover a fifth of it. The clamp keeps a long frame from turning
                // him past the target.
                transform().setRotation(
                    glm::slerp(transform().rotation(), want,
                               Clamp01(moveLookCursorSpeed * Time::deltaTime())));
            }
        }
        return;
    }
    const float h = shootStick_.x;
    const float v = shootStick_.y;
    const bool outsideDeadZone =
        std::fabs(h) > minShootAimTherhold || std::fabs(v) > minShootAimTherhold;
    if (Transform* line = PlayerAimLine.get()) {
        // The line is hidden while the move stick is held, because he then faces where he walks
        // and not where the line points.
        line->gameObject().SetActive(outsideDeadZone && !isMoveJoystickActive);
    }
    const bool neutral = h == 0.0f && v == 0.0f;
    // A centred stick does not overwrite the last aim, so ButtonUpShootByJoystick still finds the
    // direction even if the handle has already sprung back to zero.
    if (!neutral) {
        lastShootPositionHorizontal = h;
        lastShootPositionVertical = v;
        if (Transform* line = PlayerAimLine.get()) {
            Vector3 local = line->localPosition();
            // The sideways offset is taken off before the line is turned and put back afterwards.
            // Otherwise the line would be aimed from its shifted place and its angle would be off
            // from the stick's.
            line->setLocalPosition(Vector3(0, local.y, local.z));
            const Vector3 p = transform().position();
            line->LookAt(Vector3(p.x + v, line->position().y, p.z - h));
            local = line->localPosition();
            line->setLocalPosition(Vector3(shootAimOffsetX, local.y, local.z));
        }
    }
    // Walking decides the facing before aiming does. When he stands still, the aim may not turn
    // him during a punch, so the fist does not swing round with the stick.
    if (isMoveJoystickActive) {
        LookAtFlat(moveVertical, moveHorizontal);
    } else if (!isAttackProcess && !neutral) {
        LookAtFlat(v, h);
    }
}

// ---- the punch ------------------------------------------------------------------------------

void PlayerController::ActivatePushFist() {
    // One punch at a time: a request during a punch is dropped, not queued. DeActivatePushFist
    // reopens the gate.
    if (isAttackProcess) {
        return;
    }
    isAttackProcess = true;
    SetActive(FistObject, true);
    // Shrinks the skin's hand to nothing while the separate fist object is out; DeActivatePushFist
    // brings it back to full size.
    if (GameObject* hand = HandOfFistObject.get()) {
        hand->transform().setLocalScale(Vector3(0, 0, 0));
    }
    isPushFistActive = true;
    PushFistDirection = 1;
    PlayAtRandomPitch(MoveFistSound);
}

void PlayerController::PushFistMovement() {
    GameObject* fist = FistObject.get();
    if (!fist) {
        // A skin without a fist cannot punch: end at once rather than hang in the punch.
        DeActivatePushFist();
        return;
    }
    Transform& t = fist->transform();
    Vector3 scale = t.localScale();
    // Only the z scale changes, so the fist stretches forward. PushFistScaleRatio applies to both
    // the speed and the limits: at 0.01, with a PushFistPower of 20, the fist turns back at 0.2
    // and the punch ends once it is down to 0.01.
    scale.z += SpeedFist * Time::deltaTime() * PushFistDirection * PushFistScaleRatio;
    t.setLocalScale(scale);
    Vector3 pos = t.localPosition();
    // This nudge is per frame, not per second, and may not sum to zero over a punch;
    // DeActivatePushFist restores the exact start position.
    pos.z += PushFistDirection * 0.00001f;
    t.setLocalPosition(pos);
    // The direction is set to exactly 1 or -1 in this class, so comparing floats for equality
    // works here.
    if (PushFistDirection == 1.0f) {
        if (scale.z >= PushFistPower * PushFistScaleRatio) {
            PushFistDirection = -1;
        }
    } else if (scale.z <= PushFistScaleRatio) {
        DeActivatePushFist();
    }
}

// Also called with no punch running, by StopGame, so it must stay harmless then. The flags are
// cleared even without a fist, or the next punch would be refused.
void PlayerController::DeActivatePushFist() {
    isAttackProcess = false;
    if (GameObject* fist = FistObject.get()) {
        fist->SetActive(false);
        fist->transform().setLocalScale(startScaleFist);
        fist->transform().setLocalPosition(startPositionFist);
    }
    if (GameObject* hand = HandOfFistObject.get()) {
        hand->transform().setLocalScale(Vector3(1, 1, 1));
    }
    isPushFistActive = false;
    PushFistDirection = 1;
}

// Called when the fist touches an object that bounces it. The fist shrinks from its present length
// and PushFistMovement ends the punch as usual; with no punch under way it has no effect, as the
// next one starts outward again.
void PlayerController::BackwardPushFist() {
    PushFistDirection = -1;
}

// ---- sticks ---------------------------------------------------------------------------------

void PlayerController::ButtonDownMoveByJoystick() {
    // The flag is set even during a knock-down, so a stick still held when he gets up steers his
    // facing at once; just the marker is held back.
    isMoveJoystickActive = true;
    if (!isDamaged) {
        if (Transform* marker = PlayerViewPointSprite.get()) {
            marker->gameObject().SetActive(true);
        }
    }
}

void PlayerController::ButtonUpMoveByJoystick() {
    isMoveJoystickActive = false;
    if (Transform* marker = PlayerViewPointSprite.get()) {
        marker->gameObject().SetActive(false);
    }
}

void PlayerController::ButtonDownShootByJoystick() {
    isShootJoystickActive = true;
    // Forgetting the old aim makes a tap without a drag punch straight ahead, since the release
    // then finds nothing beyond the dead zone.
    lastShootPositionHorizontal = 0;
    lastShootPositionVertical = 0;
}

void PlayerController::ButtonUpShootByJoystick() {
    isShootJoystickActive = false;
    if (isDamaged) {
        return;
    }
    // Turns him at once to the last aim before the fist goes out, even if he was walking another
    // way.
    if (std::fabs(lastShootPositionHorizontal) > minShootAimTherhold ||
        std::fabs(lastShootPositionVertical) > minShootAimTherhold) {
        LookAtFlat(lastShootPositionVertical, lastShootPositionHorizontal);
    }
    ActivatePushFist();
}

void PlayerController::ReleaseStick(const Ref<GameObject>& stick) {
    // The handle goes back to the centre, as when the pointer lets go of it.
    if (Joystick* j = StickOf(stick)) {
        j->ResetHandle();
    }
}

// ---- knock-down -----------------------------------------------------------------------------

void PlayerController::SetDamageToPlayer(const std::string& pDamageSource) {
    if (Animator* a = animator()) {
        a->Play("Superman_Falling");
    }
    // Each knock-down has its own two calls and nothing cancels them: a second hit inside the
    // stun is ended by the first hit's calls, so a hero knocked about by a stream of cars is
    // on his feet 3 s after the first one rather than pinned down for as long as they come.
    Invoke(&PlayerController::EndImpact, 1.0f);
    Invoke(&PlayerController::EndDamage, DamageTime);
    // One entry per pending EndDamage call, added in the same order, so that each call can drop
    // the front one.
    damageEndsAt_.push_back(Time::time() + DamageTime);
    isDamaged = true;
    // The box takes over from the character controller while he is down; EndDamage swaps them
    // back.
    if (BoxCollider* box = knockDownBox()) {
        box->setEnabled(true);
    }
    if (CharacterController* cc = mover()) {
        cc->setEnabled(false);
    }
    if (pDamageSource == "Car") {
        if (CameraEffectsController* camera = CameraEffectsController::intstance()) {
            camera->ShakeCamera(5.0f, 0.5f, 5.0f);
        }
    }
}

// Ends the push of the hit before the stun itself is over. A kinematic body is also what
// MovePlayer needs before it will move him again.
void PlayerController::EndImpact() {
    if (Rigidbody* rigid = body()) {
        rigid->setVelocity(Vector3(0, 0, 0));
        rigid->isKinematic = true;
    }
}

void PlayerController::EndDamage() {
    // The list can be empty here, because PreparePlayer clears it before calling this.
    if (!damageEndsAt_.empty()) {
        damageEndsAt_.erase(damageEndsAt_.begin());
    }
    isDamaged = false;
    if (BoxCollider* box = knockDownBox()) {
        box->setEnabled(false);
    }
    if (CharacterController* cc = mover()) {
        cc->setEnabled(true);
    }
}

// ---- run hooks ------------------------------------------------------------------------------

void PlayerController::StartGame() {
    SetActive(MoveJoystick, true);
    SetActive(ShootJoystick, true);
}

void PlayerController::StopGame() {
    if (Animator* a = animator()) {
        a->SetFloat("Speed", 0);
        a->Play("Superman_Defeat" + std::to_string(Random::Range(1, 6)));
    }
    // Handle and cached value are both cleared, so a push held at the end of one run does not walk
    // him off at the start of the next.
    ReleaseStick(MoveJoystick);
    moveStick_ = Vector2(0, 0);
    ButtonUpMoveByJoystick();
    SetActive(MoveJoystick, false);
    ReleaseStick(ShootJoystick);
    shootStick_ = Vector2(0, 0);
    SetActive(ShootJoystick, false);
    // Cleared directly instead of through ButtonUpShootByJoystick, which would throw a punch.
    isShootJoystickActive = false;
    lastShootPositionHorizontal = 0;
    lastShootPositionVertical = 0;
    DeActivatePushFist();
    if (Transform* line = PlayerAimLine.get()) {
        line->gameObject().SetActive(false);
    }
}

void PlayerController::PreparePlayer() {
    // A knock-down still running when the run ended must not carry into the next one: its timers
    // would stand the hero up mid-run, and until then he would start stunned.
    CancelInvoke();
    damageEndsAt_.clear();
    // Does by hand what the cancelled timers would have done: the body is stilled and kinematic,
    // the box off, the character controller on and isDamaged false.
    EndImpact();
    EndDamage();
    transform().setPosition(startPosition);
    transform().setRotation(startRotation);
    GameManager* gm = GameManager::instance();
    CharacterManager* cm = CharacterManager::instance();
    // A missing manager counts as no games left, so he is shown lying down.
    const int gamesLeft = gm && cm ? gm->GetGamesLeftByCharacterID(cm->CurrentCharacterID) : 0;
    if (gamesLeft <= 0) {
        SetPlayerNotEnoughLives();
    } else {
        SetPlayerEnoughLives();
    }
}

void PlayerController::SetPlayerEnoughLives() {
    lyingIdle_ = false;
    if (Animator* a = animator()) {
        a->Play("Superman_Idle");
    }
}

// The flag is set apart from the animation, so isLyingIdle gives the right answer even for a skin
// without an animator.
void PlayerController::SetPlayerNotEnoughLives() {
    lyingIdle_ = true;
    if (Animator* a = animator()) {
        a->Play("Superman_LyingIdle");
    }
}

void PlayerController::PlayCollectCoinSound() {
    PlayAtRandomPitch(CollectCoinSound);
}

void PlayerController::PlayPunchSound() {
    PlayAtRandomPitch(PunchSound);
}

void PlayerController::PlayGetCoinSound() {
    // Played at the source's own pitch, unlike the other sounds.
    if (AudioSource* s = GetCoinSound.get()) {
        s->Play();
    }
}

// ---- skins ----------------------------------------------------------------------------------

void PlayerController::SelectSkin() {
    CharacterManager* cm = CharacterManager::instance();
    // An index outside the list, or an entry without a model below, leaves the present skin in
    // place.
    if (!cm || cm->CurrentCharacterIndex < 0 ||
        static_cast<size_t>(cm->CurrentCharacterIndex) >= cm->characters.size()) {
        return;
    }
    GameObject* model =
        cm->characters[static_cast<size_t>(cm->CurrentCharacterIndex)].prefabCharacter.get();
    if (!model) {
        return;
    }
    // A punch under way belongs to the old skin's fist: finish it before that fist goes.
    if (isAttackProcess) {
        DeActivatePushFist();
    }
    GameObject* old = CurrentSkin.get();
    // The new skin takes the old one's parent and local pose, which are read before the old one is
    // destroyed. With no old skin it goes directly under the hero, unshifted and unturned.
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
    // Must be set before ChangeSkinAction, which looks up all the parts through it.
    CurrentSkin = &skin;
    ChangeSkinAction();
}

void PlayerController::ChangeSkinAction() {
    PushFistScaleRatio = 0.01f;
    GameObject* skin = CurrentSkin.get();
    // The old skin's bone, fist and animator are gone with it: never keep pointing into them.
    anim.reset();
    HandOfFistObject.reset();
    FistObject.reset();
    if (!skin) {
        return;
    }
    anim = skin->GetComponent<Animator>();
    // An animator on the skin's root wins over one deeper down.
    if (!anim) {
        anim = skin->GetComponentInChildren<Animator>(true);
    }
    // A skin without this bone can still punch; its hand simply is not hidden.
    if (Transform* bone = skin->transform().Find(kArmBonePath)) {
        HandOfFistObject = &bone->gameObject();
    }
    if (Transform* fist = skin->transform().Find("Fist")) {
        FistObject = &fist->gameObject();
        // The rest pose as the skin brings it, which DeActivatePushFist restores after every
        // punch. It has to be read while the fist is unstretched, or each punch would end at the
        // wrong size.
        startPositionFist = fist->localPosition();
        startScaleFist = fist->localScale();
    }
    if (Transform* extras = skin->transform().Find("ObjectsActivateOnGame")) {
        extras->gameObject().SetActive(true);
    }
}

}  // namespace vm
