/*
 * Runs the hero carousel: it copies the hero prefabs into a row or a circle, turns them by drag or
 * browse step, snaps the chosen one to the centre, spins it and keeps the panel up to date.
 * Prepare builds the models once and has to succeed before anything else works on them. Input
 * changes currentCharacter and starts a snap routine, whose end in FinishSnap starts the spin and
 * the poses. Snaps and spins are cancelled through ids: a routine goes on only while snapRoutine
 * or rotateRoutine still holds its number, and 0 means none.
 */
#include "ui/CharacterScrollerController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "flow/GameManager.h"
#include "platform/input.h"
#include "save/CharacterFeaturesToPlay.h"
#include "scoring/CharacterManager.h"
#include "scoring/CharacterParameters.h"
#include "scoring/LocationsParameters.h"
#include "scoring/ScoreManager.h"
#include "services/AudioManager.h"
#include "ui/HeroPurchase.h"

namespace vm {

// Binds the controller's own members together with those it inherits from the drag and geometry
// classes, such as swipeThresholdX and currentAngle. A member renamed in either of those has to be
// renamed here too.
VM_REFLECT(CharacterScrollerController) {
    b.Field("scrollerStyle", &Self::scrollerStyle);
    b.Field("usingDefaultPosition", &Self::usingDefaultPosition);
    b.Field("characterScrollerCamera", &Self::characterScrollerCamera);
    b.Field("characterContainer", &Self::characterContainer);
    b.Field("minScale", &Self::minScale);
    b.Field("maxScale", &Self::maxScale);
    b.Field("characterSpace", &Self::characterSpace);
    b.Field("moveForwardAmount", &Self::moveForwardAmount);
    b.Field("swipeThresholdX", &Self::swipeThresholdX);
    b.Field("rotateSpeed", &Self::rotateSpeed);
    b.Field("snapTime", &Self::snapTime);
    b.Field("resetRotateSpeed", &Self::resetRotateSpeed);
    b.Field("characterScrollerRadius", &Self::characterScrollerRadius);
    b.Field("scrollSpeedFactor", &Self::scrollSpeedFactor);
    b.State("centerPoint", &Self::centerPoint);
    b.Field("originalScale", &Self::originalScale);
    b.Field("originalRotation", &Self::originalRotation);
    b.Field("UnlockedCharacterMaterial", &Self::UnlockedCharacterMaterial);
    b.Field("LockedCharacterMaterial", &Self::LockedCharacterMaterial);
    b.Field("SecretCharacterMaterial", &Self::SecretCharacterMaterial);
    b.Field("basicAnimator", &Self::basicAnimator);
    b.Field("priceCoin", &Self::priceCoin);
    b.Field("priceCoinText", &Self::priceCoinText);
    b.Field("pricePower", &Self::pricePower);
    b.Field("pricePowerScoreText", &Self::pricePowerScoreText);
    b.Field("characterNameText", &Self::characterNameText);
    b.Field("comingSoonText", &Self::comingSoonText);
    b.Field("secretCharacterText", &Self::secretCharacterText);
    b.Field("locationNameText", &Self::locationNameText);
    b.Field("btnPlay", &Self::btnPlay);
    b.Field("btnUnlock", &Self::btnUnlock);
    b.Field("scoreText", &Self::scoreText);
    b.Field("coinText", &Self::coinText);
    b.Field("gamesLeftText", &Self::gamesLeftText);
    b.Field("timeToAddGameText", &Self::timeToAddGameText);
    b.Field("lifeIconObject", &Self::lifeIconObject);
    b.State("listCharacter", &Self::listCharacter);
    b.State("listIsCharacterUnlocked", &Self::listIsCharacterUnlocked);
    b.State("currentCharacter", &Self::currentCharacter);
    b.State("lastCurrentCharacter", &Self::lastCurrentCharacter);
    b.State("rotateRoutine", &Self::rotateRoutine);
    b.State("snapRoutine", &Self::snapRoutine);
    b.State("startPos", &Self::startPos);
    b.State("endPos", &Self::endPos);
    b.State("startTime", &Self::startTime);
    b.State("endTime", &Self::endTime);
    b.State("isCurrentCharacterRotating", &Self::isCurrentCharacterRotating);
    b.State("hasMoved", &Self::hasMoved);
    b.State("characterAngleSpace", &Self::characterAngleSpace);
    b.State("currentAngle", &Self::currentAngle);
    b.State("currentCharacterGamesLeft", &Self::currentCharacterGamesLeft);
    b.State("currentCharacterMaximumGames", &Self::currentCharacterMaximumGames);
    b.State("currentCharacterTimePlayToAddGame", &Self::currentCharacterTimePlayToAddGame);
    b.State("currentCharacterMinutesToAddGame", &Self::currentCharacterMinutesToAddGame);
    b.State("locationsParameters", &Self::locationsParameters);
    b.Operation("SelectCharacter", &Self::SelectCharacter);
    b.Operation("UnlockCharacter", &Self::UnlockCharacter);
    b.Operation("SetGamesLeftText", &Self::SetGamesLeftText);
    b.Operation("ShowNextCharacter", &Self::ShowNextCharacter);
    b.Operation("ShowPreviousCharacter", &Self::ShowPreviousCharacter);
    b.Property("isSnapping", &Self::isSnapping);
}

namespace {

// Looked up by name in ChangeCharacterLayer; when no such layer exists the copies keep the layers
// they came with.
constexpr const char* kCarouselLayer = "CharacterSelectUI";

}  // namespace

// Gives null for a null model, so callers can pass an empty slot of listCharacter without checking
// it first.
CharacterParameters* CharacterScrollerController::ParametersOf(const GameObject* model) {
    return model ? model->GetComponentInChildren<CharacterParameters>(true) : nullptr;
}

// ---- lifecycle ------------------------------------------------------------------------------

void CharacterScrollerController::Awake() {
    // The result is ignored because a failure here is not final: OnEnable and Update try again
    // once the CharacterManager exists.
    Prepare();
}

void CharacterScrollerController::OnEnable() {
    if (!Prepare()) {
        return;
    }
    // The screen opens on the hero that plays, not on the one browsed to when it last closed.
    const CharacterManager* cm = CharacterManager::instance();
    // A waiting openOnIndex_ wins over the playing hero for one opening only; -1 marks it as used.
    // CentreOn comes first because it sets currentCharacter and clears the spin state that
    // StartRotateCurrentCharacter below builds on.
    CentreOn(openOnIndex_ >= 0 ? openOnIndex_ : cm ? cm->CurrentCharacterIndex : 0);
    openOnIndex_ = -1;
    RefreshUnlockedCharacters();
    GameManager* gm = GameManager::instance();
    if (gm && gm->UseLimitCharacterGames) {
        for (const Ref<GameObject>& model : listCharacter) {
            if (const CharacterFeaturesToPlay* f = FeaturesOf(model.get())) {
                // Only exactly 0 counts as used up. Heroes without a features record keep the pose
                // they have.
                if (f->GamesLeft != 0) {
                    PlayIdleAnimationByCharacter(model.get());
                } else {
                    PlayNoMoreGamesIdleAnimationByCharacter(model.get());
                }
            }
        }
    }
    StartRotateCurrentCharacter();
    ShowBalances();
}

// Clears by hand what the stopped routines can no longer clear. If isCurrentCharacterRotating
// stayed true, a later FinishSnap could take a dead spin for a running one and leave the hero
// still.
void CharacterScrollerController::OnDisable() {
    // The engine stops this component's routines; what they left stays where it is.
    rotateRoutine = 0;
    snapRoutine = 0;
    isCurrentCharacterRotating = false;
    ForgetDrag();
}

// Builds the models on the first call that finds a CharacterManager and returns true from then on;
// until then it returns false and changes nothing. Callers must stop on false, since listCharacter
// is still empty.
bool CharacterScrollerController::Prepare() {
    if (prepared_) {
        return true;
    }
    CharacterManager* cm = CharacterManager::instance();
    if (!cm) {
        return false;
    }
    prepared_ = true;
    Scene& scene = gameObject().scene();
    FindLocationColours(scene, *cm);

    const int count = static_cast<int>(cm->characters.size());
    // The stored index may not fit the catalogue: 12 with 8 heroes becomes 7. An empty catalogue
    // gives 0, and the code below checks count before it uses start as an index.
    const int start = count > 0 ? std::clamp(cm->CurrentCharacterIndex, 0, count - 1) : 0;
    centerPoint = transform().position();
    if (GameObject* camObject = characterScrollerCamera.get()) {
        if (auto* cam = camObject->GetComponent<Camera>()) {
            // Without perspective, depth does not change the apparent size, so in the row it is
            // the scale alone that enlarges the centred model.
            cam->orthographic = scrollerStyle == ScrollerStyle::Line;
        }
    }
    if (count > 0) {
        // With 8 heroes the space is about 0.785 radians, and a start of 2 gives an angle of about
        // 1.571. With none the old value stays, which avoids a division by zero.
        characterAngleSpace = kTwoPi / static_cast<float>(count);
    }
    currentAngle = characterAngleSpace * static_cast<float>(start);

    Transform* parent = characterContainer ? characterContainer.get() : &transform();
    for (int i = 0; i < count; ++i) {
        GameObject* original = cm->characters[static_cast<size_t>(i)].prefabCharacter.get();
        // A hole keeps the list in catalogue order, which selection relies on.
        listCharacter.emplace_back();
        // Grows in step with listCharacter, holes included, because SetMaterialToCharacter uses
        // one index for both lists.
        ownLooks_.emplace_back();
        if (!original) {
            continue;
        }
        if (usingDefaultPosition) {
            centerPoint = original->transform().position();
        }
        GameObject& copy =
            scene.Instantiate(*original, centerPoint, EulerToQuaternion(originalRotation), parent);
        // The spin reset and CentreOn write originalRotation as local angles, so the copy has to
        // start from it in the same frame of reference.
        copy.transform().setLocalEulerAngles(originalRotation);
        ChangeCharacterLayer(&copy);
        listCharacter.back() = &copy;
        copy.transform().setLocalScale(originalScale);
        if (auto* animator = copy.GetComponent<Animator>()) {
            const CharacterParameters* p = ParametersOf(&copy);
            // The hero's own controller comes first, then basicAnimator; with neither, the
            // animator keeps what the prefab gave it.
            AnimatorController* own = p ? p->characterScrollerAnimator.get() : nullptr;
            if (AnimatorController* controller = own ? own : basicAnimator.get()) {
                animator->setRuntimeAnimatorController(controller);
            }
        }
        std::vector<MeshRenderer*> renderers;
        copy.GetComponentsInChildren(renderers, true);
        for (MeshRenderer* r : renderers) {
            // A tint resets to white so a picture shows true; a material that has no picture is
            // the part's colour itself and keeps it.
            bool textured = false;
            for (const MaterialPtr& m : r->sharedMaterials) {
                textured = textured || (m && m->mainTexture);
            }
            if (textured) {
                for (const MaterialPtr& m : r->materials()) {
                    m->SetColor("_Color", Color{1, 1, 1, 1});
                }
            }
            // Recorded after the tint reset and before RefreshUnlockedCharacters can swap
            // materials. Taken any later, it could hold the locked material and the hero's own
            // look would be lost.
            ownLooks_.back().push_back({r, r->sharedMaterials});
        }
        if (scrollerStyle == ScrollerStyle::Circle) {
            PlaceOnCircle(copy.transform(), i, LocalCentre());
        } else {
            Vector3 p = copy.transform().localPosition();
            // Later heroes stand toward negative x. With a start of 2 and a spacing of 3, hero 3
            // is shifted by -3, hero 1 by +3, and hero 2 stays at the centre.
            p.x -= characterSpace * static_cast<float>(i - start);
            copy.transform().setLocalPosition(p);
        }
    }
    if (count > 0) {
        currentCharacter = listCharacter[static_cast<size_t>(start)];
    }
    // Every model through the same rule, so the row looks the same before and after a drag.
    if (scrollerStyle == ScrollerStyle::Line) {
        MoveAllLine(0.0f);
    }
    lastCurrentCharacter.reset();
    return true;
}

// Input is handled before the panel, so the panel is filled from the carousel as this frame's drag
// or browse step left it.
void CharacterScrollerController::Update() {
    if (!Prepare()) {
        return;
    }
    HandlePointer();
    if (const int step = BrowseStep()) {
        Browse(step);
    }
    ShowHero(CentredHero());
    ShowTimeToNextGame(CentredHero());
}

// ---- the pointer ----------------------------------------------------------------------------

void CharacterScrollerController::HandlePointer() {
    // While the drag lasts the models follow the pointer and currentCharacter stays as it was; a
    // new hero is chosen only on release.
    const Pointer pointer = TrackPointer();
    if (pointer.dragging) {
        if (isCurrentCharacterRotating) {
            StopRotateCurrentCharacter(true);
        }
        // A drag of 20 pixels to the right within one frame gives a travel of 0.5 at the default
        // factor. The circle then turns by a tenth of the space between two heroes, while the row
        // moves by 0.5 units.
        currentAngle = WrapAngle(currentAngle + characterAngleSpace * pointer.travel / 5.0f);
        if (scrollerStyle == ScrollerStyle::Circle) {
            PlaceCircle();
        } else {
            MoveAllLine(-pointer.travel);
        }
    }
    if (pointer.released) {
        // Must be saved before the new choice: FinishSnap compares the two and sends the previous
        // hero back to idle.
        lastCurrentCharacter = currentCharacter;
        if (scrollerStyle == ScrollerStyle::Circle) {
            currentCharacter = FindCharacterNearestToCenterCircleVer();
            // The nearest hero and the snap target round the same angle by the same rule, so the
            // circle stops on the hero just chosen. A change to the rounding in one needs the same
            // change in the other.
            StartRoutine(SnapAndRotateCircleVer(CircleSnapTarget(currentAngle)));
        } else {
            currentCharacter = FindCharacterNearestToCenter();
            // With no model to centre, x equals the centre, the distance is 0 and the snap ends
            // without moving the row.
            const float x = currentCharacter ? currentCharacter->transform().localPosition().x
                                             : LocalCentre().x;
            StartRoutine(SnapAndRotate(LocalCentre().x - x));
        }
    }
}

// ---- keys and gamepad ------------------------------------------------------------------------

void CharacterScrollerController::Browse(int step) {
    // A held pointer button blocks browsing, so keys and stick cannot start a snap in the middle
    // of a drag.
    if (!Prepare() || listCharacter.empty() || step == 0 || Input::GetMouseButton(0)) {
        return;
    }
    const int count = static_cast<int>(listCharacter.size());
    const int from = IndexOf(currentCharacter.get());
    if (from < 0) {
        return;
    }
    int to = -1;
    // Past any hole in the list (a catalogue entry without a model).
    for (int k = 1; k < count; ++k) {
        // Looks one place further on each pass and stops short of count, so on the circle it never
        // comes back to the starting hero.
        int candidate = from + (step > 0 ? k : -k);
        if (scrollerStyle == ScrollerStyle::Circle) {
            // The % operator keeps the sign, so count is added before the second one. With 5
            // heroes, stepping left from 0 gives -1, then 4; stepping right from 4 gives 5, then
            // 0. The row has no such wrap and ends at its first and last hero.
            candidate = ((candidate % count) + count) % count;
        } else if (candidate < 0 || candidate >= count) {
            break;
        }
        if (listCharacter[static_cast<size_t>(candidate)]) {
            to = candidate;
            break;
        }
    }
    if (to < 0 || to == from) {
        return;
    }
    if (isCurrentCharacterRotating) {
        // Has to come before currentCharacter changes, because the reset turns back whichever
        // model is current at that moment.
        StopRotateCurrentCharacter(true);
    }
    lastCurrentCharacter = currentCharacter;
    currentCharacter = listCharacter[static_cast<size_t>(to)];
    if (scrollerStyle == ScrollerStyle::Circle) {
        // The target is a plain multiple of the space; the snap itself takes the shorter way, so
        // going from the last hero to the first does not run back through all the others.
        StartRoutine(SnapAndRotateCircleVer(characterAngleSpace * static_cast<float>(to)));
    } else {
        // From where the row stands now, so a step during a snap carries on from there.
        StartRoutine(
            SnapAndRotate(LocalCentre().x - currentCharacter->transform().localPosition().x));
    }
}

// Puts a hero at the centre at once, with no snap, sound or pose. An index out of range is
// clamped, and an empty slot leaves the carousel as it was. The spin is cleared but not restarted;
// OnEnable does that afterwards.
void CharacterScrollerController::CentreOn(int pIndex) {
    if (!Prepare() || listCharacter.empty()) {
        return;
    }
    const int count = static_cast<int>(listCharacter.size());
    GameObject* model = listCharacter[static_cast<size_t>(std::clamp(pIndex, 0, count - 1))].get();
    if (!model) {
        return;
    }
    if (GameObject* before = currentCharacter.get(); before && before != model) {
        // Browsed away from and left spinning: back at rest before it is seen again.
        before->transform().setLocalEulerAngles(originalRotation);
    }
    // Clearing the ids makes a snap or spin still under way stop at its next check, so it cannot
    // move the models away from the place set here.
    snapRoutine = 0;
    rotateRoutine = 0;
    isCurrentCharacterRotating = false;
    ForgetDrag();
    const int index = IndexOf(model);
    currentCharacter = model;
    lastCurrentCharacter.reset();
    if (scrollerStyle == ScrollerStyle::Circle) {
        SetAngle(characterAngleSpace * static_cast<float>(index));
    } else {
        // Shifts the whole row by the distance this model is off centre, which keeps the spacing
        // between the models.
        MoveAllLine(LocalCentre().x - model->transform().localPosition().x);
    }
}

// ---- layout ---------------------------------------------------------------------------------

Vector3 CharacterScrollerController::LocalCentre() const {
    // centerPoint is a world position, which is how NearestOnLine compares it; the placing code
    // works in local coordinates and needs it converted.
    return transform().InverseTransformPoint(centerPoint);
}

void CharacterScrollerController::MoveAndScale(Transform& tf, const Vector3& moveVector) {
    PlaceOnLine(tf, moveVector, LocalCentre());
}

// Jumps to the angle without easing. In the row the angle is stored but moves nothing.
void CharacterScrollerController::SetAngle(float angle) {
    currentAngle = WrapAngle(angle);
    if (scrollerStyle == ScrollerStyle::Circle) {
        PlaceCircle();
    }
}

// The slot number is the hero's place on the circle, so an empty slot leaves a gap and the
// neighbours do not close up.
void CharacterScrollerController::PlaceCircle() {
    for (size_t i = 0; i < listCharacter.size(); ++i) {
        if (GameObject* model = listCharacter[i].get()) {
            PlaceOnCircle(model->transform(), static_cast<int>(i), LocalCentre());
        }
    }
}

// A dx of 0 is useful too: nothing shifts sideways, but scale and depth are worked out afresh for
// the whole row.
void CharacterScrollerController::MoveAllLine(float dx) {
    for (const Ref<GameObject>& model : listCharacter) {
        if (GameObject* m = model.get()) {
            MoveAndScale(m->transform(), Vector3(dx, 0, 0));
        }
    }
}

GameObject* CharacterScrollerController::FindCharacterNearestToCenter() const {
    const int i = NearestOnLine(listCharacter);
    return i < 0 ? nullptr : listCharacter[static_cast<size_t>(i)].get();
}

// The index comes from the angle alone, not from the models, so an empty slot can be chosen and
// gives null. The row version passes over empty slots.
GameObject* CharacterScrollerController::FindCharacterNearestToCenterCircleVer() const {
    const int i = NearestOnCircle(static_cast<int>(listCharacter.size()));
    return i < 0 ? nullptr : listCharacter[static_cast<size_t>(i)].get();
}

// The result is also the catalogue index, since listCharacter keeps its holes. Null gives -1 and
// is not matched with an empty slot.
int CharacterScrollerController::IndexOf(const GameObject* model) const {
    for (size_t i = 0; i < listCharacter.size(); ++i) {
        if (model && listCharacter[i] == model) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// ---- snapping -------------------------------------------------------------------------------

float CharacterScrollerController::CircleSnapTarget(float angle) const {
    return SnapTargetOnCircle(angle, static_cast<int>(listCharacter.size()));
}

float CharacterScrollerController::CircleSnapStep(float angle, float target,
                                                  float frameSeconds) const {
    return SnapStepOnCircle(angle, target, frameSeconds, snapTime);
}

// Slides the row by snapDistance at constant speed over snapTime, then hands over to FinishSnap.
// Taking a new id makes any earlier snap give up at its next check, so two snaps never both run to
// the end.
Routine CharacterScrollerController::SnapAndRotate(float snapDistance) {
    const int id = ++routineCounter_;
    snapRoutine = id;
    const float total = std::fabs(snapDistance);
    // A distance of 0 would divide by zero here; the loop is then skipped and only the finish
    // runs.
    const float sign = total > 0 ? snapDistance / total : 0.0f;
    float moved = 0.0f;
    if (AudioManager* audio = AudioManager::instance()) {
        audio->PlaySound(audio->tickSound);
    }
    while (std::fabs(moved) < total) {
        if (snapRoutine != id) {
            co_return;
        }
        const float left = total - std::fabs(moved);
        // A distance of 3 with a snapTime of 0.3 moves at 10 units a second, or 0.2 in a frame of
        // 0.02 s. The clamp shortens the last step so the hero does not overshoot, and a snapTime
        // of 0 covers everything in one step.
        float step = snapTime > 0 ? sign * (total / snapTime) * Time::deltaTime() : sign * left;
        step = std::clamp(step, -left, left);
        MoveAllLine(step);
        moved += step;
        co_await NextFrame{};
    }
    // The loop waits a frame after its last step, and a newer snap may have taken over in that
    // time; without this check the old one would clear the newer id and finish in its place.
    if (snapRoutine != id) {
        co_return;
    }
    snapRoutine = 0;
    FinishSnap(true);
}

// Turns the circle to target with steps that shrink as it gets closer, so the turn slows toward
// the end instead of keeping the row's constant speed.
Routine CharacterScrollerController::SnapAndRotateCircleVer(float target) {
    const int id = ++routineCounter_;
    snapRoutine = id;
    if (AudioManager* audio = AudioManager::instance()) {
        audio->PlaySound(audio->tickSound);
    }
    // The remainder measures across the seam: from 6.2 to a target of 0 it is about 0.08, not 6.2.
    // Since easing only approaches the target, the tolerance is what ends the loop.
    while (std::fabs(std::remainder(target - currentAngle, kTwoPi)) > kCircleSnapTolerance) {
        if (snapRoutine != id) {
            co_return;
        }
        currentAngle = CircleSnapStep(currentAngle, target, Time::deltaTime());
        PlaceCircle();
        co_await NextFrame{};
    }
    if (snapRoutine != id) {
        co_return;
    }
    // Exactly on the hero, not a hair beside it.
    currentAngle = target;
    PlaceCircle();
    snapRoutine = 0;
    FinishSnap(false);
}

// Common end of both snaps. A hero that was already current and still spins is left alone, so its
// spin and pose do not start over.
void CharacterScrollerController::FinishSnap(bool returnPreviousToIdle) {
    if (currentCharacter == lastCurrentCharacter && isCurrentCharacterRotating) {
        return;
    }
    rotateRoutine = 0;
    isCurrentCharacterRotating = false;
    if (returnPreviousToIdle) {
        // Runs before the select pose below because a drag can end on the hero it started from; in
        // the other order the idle pose would replace the select pose.
        PlayIdleAnimationByUnSelectCharacter();
    }
    StartRotateCurrentCharacter();
    PlayAnimationBySelectCharacter();
}

// ---- spinning -------------------------------------------------------------------------------

void CharacterScrollerController::StartRotateCurrentCharacter() {
    // Ends the previous spin first, so a locked or missing hero leaves nothing spinning. The id is
    // stored before the routine starts, since the routine compares against it from its first pass.
    rotateRoutine = 0;
    isCurrentCharacterRotating = false;
    GameObject* model = currentCharacter.get();
    if (!model || !isCurrentCharacterUnlocked()) {
        return;
    }
    const int id = ++routineCounter_;
    rotateRoutine = id;
    isCurrentCharacterRotating = true;
    StartRoutine(CRRotateCharacter(&model->transform(), id));
}

// The spin ends by itself when it next finds its id gone. With resetRotation the current model is
// also eased back to originalRotation.
void CharacterScrollerController::StopRotateCurrentCharacter(bool resetRotation) {
    rotateRoutine = 0;
    isCurrentCharacterRotating = false;
    if (resetRotation) {
        if (GameObject* model = currentCharacter.get()) {
            StartRoutine(CRResetCharacterRotation(&model->transform()));
        }
    }
}

Routine CharacterScrollerController::CRRotateCharacter(Ref<Transform> charTf, int routineId) {
    // The transform is tested again every frame, as the model may go away while the routine waits.
    while (rotateRoutine == routineId && charTf) {
        charTf->Rotate(Vector3(0, rotateSpeed * Time::deltaTime(), 0), Space::Self);
        co_await NextFrame{};
    }
}

Routine CharacterScrollerController::CRResetCharacterRotation(Ref<Transform> charTf) {
    if (!charTf) {
        co_return;
    }
    const Vector3 from = charTf->localEulerAngles();
    const Vector3 to = originalRotation;
    if (!(resetRotateSpeed > 0)) {
        charTf->setLocalEulerAngles(to);
        co_return;
    }
    // Straight back through the angles, the long way round from past 180 degrees.
    const float duration = std::fabs(to.y - from.y) / resetRotateSpeed;
    // Only the y difference sets the time: from 270 to 0 at a speed of 90 takes 3 seconds. Equal y
    // angles give a duration of 0, which skips the loop and with it the division by zero.
    float elapsed = 0.0f;
    while (elapsed < duration) {
        elapsed += Time::deltaTime();
        const float t = Clamp01(elapsed / duration);
        if (!charTf) {
            co_return;
        }
        charTf->setLocalEulerAngles(from + (to - from) * t);
        co_await NextFrame{};
    }
}

// ---- materials and layers -------------------------------------------------------------------

bool CharacterScrollerController::IsUnlocked(const GameObject* model) const {
    // A free hero counts as unlocked even without a GameManager; an empty slot or a model without
    // parameters counts as locked.
    const CharacterParameters* p = ParametersOf(model);
    if (!p) {
        return false;
    }
    const GameManager* gm = GameManager::instance();
    return p->isFree || (gm && gm->isCharacterUnlockedByID(p->characterID));
}

bool CharacterScrollerController::isCurrentCharacterUnlocked() const {
    return IsUnlocked(currentCharacter.get());
}

// Rebuilds the whole list with one entry for each slot, so its indices match listCharacter, and
// dresses each model to suit. Being unlocked is tested before being secret, so a secret hero loses
// the secret material once it is owned.
void CharacterScrollerController::RefreshUnlockedCharacters() {
    listIsCharacterUnlocked.clear();
    for (const Ref<GameObject>& model : listCharacter) {
        const bool unlocked = IsUnlocked(model.get());
        listIsCharacterUnlocked.push_back(unlocked ? 1 : 0);
        const CharacterParameters* p = ParametersOf(model.get());
        const MaterialPtr& material = unlocked                      ? UnlockedCharacterMaterial
                                      : (p && p->isSecretCharacter) ? SecretCharacterMaterial
                                                                    : LockedCharacterMaterial;
        SetMaterialToCharacter(model.get(), material);
    }
}

// A set material covers the whole model; an empty one means the hero's own look, put back from
// what Prepare recorded. So leaving UnlockedCharacterMaterial empty shows unlocked heroes as they
// were made.
void CharacterScrollerController::SetMaterialToCharacter(GameObject* pCharacter,
                                                         const MaterialPtr& pMaterial) {
    if (!pCharacter) {
        return;
    }
    if (!pMaterial) {
        const int i = IndexOf(pCharacter);
        if (i >= 0) {
            for (const OwnLook& look : ownLooks_[static_cast<size_t>(i)]) {
                if (Renderer* r = look.renderer.get()) {
                    r->setMaterials(look.materials);
                }
            }
        }
        return;
    }
    std::vector<MeshRenderer*> renderers;
    pCharacter->GetComponentsInChildren(renderers, true);
    for (MeshRenderer* r : renderers) {
        // One material replaces the renderer's full list, which is why ownLooks_ has to keep the
        // complete lists.
        r->setMaterials({pMaterial});
    }
}

// Calls itself for the children, so every part of the model ends up on the carousel's layer and
// not just its root.
void CharacterScrollerController::ChangeCharacterLayer(GameObject* pCharacter) {
    const int layer = Scene::NameToLayer(kCarouselLayer);
    if (!pCharacter || layer < 0) {
        return;
    }
    pCharacter->setLayer(layer);
    for (Transform* child : pCharacter->transform().children()) {
        ChangeCharacterLayer(&child->gameObject());
    }
}

// ---- the panel ------------------------------------------------------------------------------

CharacterFeaturesToPlay* CharacterScrollerController::FeaturesOf(const GameObject* model) const {
    const CharacterParameters* p = ParametersOf(model);
    GameManager* gm = GameManager::instance();
    // Null when the model has no parameters or there is no GameManager; callers treat that as a
    // hero without a games limit.
    return p && gm ? gm->GetCharacterFeaturesToPlayByCharacterID(p->characterID) : nullptr;
}

// ---- the actions ----------------------------------------------------------------------------

void CharacterScrollerController::SelectCharacter() {
    GameObject* model = currentCharacter.get();
    if (const CharacterParameters* p = ParametersOf(model)) {
        // IndexOf fits as the catalogue index here only because Prepare keeps a slot for entries
        // without a prefab.
        HeroPurchase::Select(*p, IndexOf(model));
    }
}

void CharacterScrollerController::UnlockCharacter() {
    // Both managers must exist before anything is bought. Materials, panel and balances are read
    // again after Buy, since a purchase can change all three.
    const CharacterParameters* p = CentredHero();
    if (!p || !GameManager::instance() || !ScoreManager::instance()) {
        return;
    }
    HeroPurchase::Buy(*p);
    PlayAnimationByUnlockCharacter();
    RefreshUnlockedCharacters();
    ShowHero(CentredHero());
    ShowBalances();
}

// ---- poses ----------------------------------------------------------------------------------

void CharacterScrollerController::PlayState(GameObject* pCharacter, const std::string& state) {
    if (!pCharacter) {
        return;
    }
    // A model without an animator, or a controller without this state, keeps its present pose, so
    // a hero need not provide every state.
    if (auto* animator = pCharacter->GetComponent<Animator>();
        animator && animator->HasState(state)) {
        animator->Play(state);
    }
}

void CharacterScrollerController::PlayIdleAnimationByUnSelectCharacter() {
    GameObject* last = lastCurrentCharacter.get();
    if (!last) {
        return;
    }
    const GameManager* gm = GameManager::instance();
    const CharacterFeaturesToPlay* f = FeaturesOf(last);
    // The out-of-games pose needs both a count of 0 and the limit switched on; in any other case,
    // including a missing record, the hero gets the ordinary idle.
    if (f && f->GamesLeft == 0 && gm && gm->UseLimitCharacterGames) {
        PlayNoMoreGamesIdleAnimationByCharacter(last);
    } else {
        PlayIdleAnimationByCharacter(last);
    }
}

void CharacterScrollerController::PlayAnimationBySelectCharacter() {
    GameObject* model = currentCharacter.get();
    if (!model || !IsUnlocked(model)) {
        return;
    }
    const GameManager* gm = GameManager::instance();
    const CharacterFeaturesToPlay* f = FeaturesOf(model);
    // A hero with no games left stays in the pose it has, so the select pose is not played for one
    // that cannot be used.
    if (f && f->GamesLeft == 0 && gm && gm->UseLimitCharacterGames) {
        return;
    }
    PlayState(model, "Select");
}

void CharacterScrollerController::PlayAnimationByUnlockCharacter() {
    PlayState(currentCharacter.get(), "Unlock");
}

void CharacterScrollerController::PlayIdleAnimationByCharacter(GameObject* pCharacter) {
    PlayState(pCharacter, "Idle");
}

void CharacterScrollerController::PlayNoMoreGamesIdleAnimationByCharacter(GameObject* pCharacter) {
    PlayState(pCharacter, "NoMoreGames_Idle");
}

}  // namespace vm
