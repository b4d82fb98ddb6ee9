#include "ui/CharacterScrollerController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "flow/GameManager.h"
#include "platform/clock.h"
#include "platform/culture.h"
#include "platform/input.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "save/CharacterFeaturesToPlay.h"
#include "scoring/CharacterManager.h"
#include "scoring/CharacterParameters.h"
#include "scoring/LocationsParameters.h"
#include "scoring/ScoreManager.h"
#include "services/AnalyticsManager.h"
#include "services/AudioManager.h"
#include "ui/TextFieldParameters.h"
#include "ui/UIManager.h"

namespace vm {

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

constexpr const char* kCarouselLayer = "CharacterSelectUI";
constexpr const char* kLocationTable = "LocationNames";

void SetActive(GameObject* object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

template <class T>
void SetActive(const Ref<T>& ref, bool active) {
    if constexpr (std::is_same_v<T, GameObject>) {
        SetActive(ref.get(), active);
    } else if (T* c = ref.get()) {
        c->gameObject().SetActive(active);
    }
}

void SetInteractable(const Ref<GameObject>& object, bool interactable) {
    if (GameObject* go = object.get()) {
        if (auto* button = go->GetComponent<Button>()) {
            button->interactable = interactable;
        }
    }
}

void SetText(const Ref<Text>& label, std::string text) {
    if (Text* t = label.get()) {
        t->text = std::move(text);
    }
}

}  // namespace

CharacterParameters* CharacterScrollerController::ParametersOf(const GameObject* model) {
    return model ? model->GetComponentInChildren<CharacterParameters>(true) : nullptr;
}

// ---- lifecycle ------------------------------------------------------------------------------

void CharacterScrollerController::Awake() {
    Prepare();
}

void CharacterScrollerController::OnEnable() {
    if (!Prepare()) {
        return;
    }
    // The screen opens on the hero that plays, not on the one browsed to when it last closed.
    const CharacterManager* cm = CharacterManager::instance();
    CentreOn(openOnIndex_ >= 0 ? openOnIndex_ : cm ? cm->CurrentCharacterIndex : 0);
    openOnIndex_ = -1;
    RefreshUnlockedCharacters();
    GameManager* gm = GameManager::instance();
    if (gm && gm->UseLimitCharacterGames) {
        for (const Ref<GameObject>& model : listCharacter) {
            if (const CharacterFeaturesToPlay* f = FeaturesOf(model.get())) {
                if (f->GamesLeft != 0) {
                    PlayIdleAnimationByCharacter(model.get());
                } else {
                    PlayNoMoreGamesIdleAnimationByCharacter(model.get());
                }
            }
        }
    }
    StartRotateCurrentCharacter();
    RefreshUI();
}

void CharacterScrollerController::OnDisable() {
    // The engine stops this component's routines; what they left stays where it is.
    rotateRoutine = 0;
    snapRoutine = 0;
    isCurrentCharacterRotating = false;
    hasMoved = false;
}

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
    if (GameManager* gm = GameManager::instance()) {
        locationsParameters = gm->GetComponent<LocationsParameters>();
    }
    // The colours may sit with the catalogue rather than with the game manager.
    if (!locationsParameters) {
        locationsParameters = cm->GetComponent<LocationsParameters>();
    }
    if (!locationsParameters) {
        locationsParameters = scene.FindObjectOfType<LocationsParameters>();
    }

    const int count = static_cast<int>(cm->characters.size());
    const int start = count > 0 ? std::clamp(cm->CurrentCharacterIndex, 0, count - 1) : 0;
    centerPoint = transform().position();
    if (GameObject* camObject = characterScrollerCamera.get()) {
        if (auto* cam = camObject->GetComponent<Camera>()) {
            cam->orthographic = scrollerStyle == ScrollerStyle::Line;
        }
    }
    if (count > 0) {
        characterAngleSpace = kTwoPi / static_cast<float>(count);
    }
    currentAngle = characterAngleSpace * static_cast<float>(start);

    Transform* parent = characterContainer ? characterContainer.get() : &transform();
    for (int i = 0; i < count; ++i) {
        GameObject* original = cm->characters[static_cast<size_t>(i)].prefabCharacter.get();
        // A hole keeps the list in catalogue order, which selection relies on.
        listCharacter.emplace_back();
        ownLooks_.emplace_back();
        if (!original) {
            continue;
        }
        if (usingDefaultPosition) {
            centerPoint = original->transform().position();
        }
        GameObject& copy =
            scene.Instantiate(*original, centerPoint, EulerToQuaternion(originalRotation), parent);
        copy.transform().setLocalEulerAngles(originalRotation);
        ChangeCharacterLayer(&copy);
        listCharacter.back() = &copy;
        copy.transform().setLocalScale(originalScale);
        if (auto* animator = copy.GetComponent<Animator>()) {
            const CharacterParameters* p = ParametersOf(&copy);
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
            ownLooks_.back().push_back({r, r->sharedMaterials});
        }
        if (scrollerStyle == ScrollerStyle::Circle) {
            MoveAndScaleCircleVer(copy.transform(), Vector3(0, 0, 0), i);
        } else {
            Vector3 p = copy.transform().localPosition();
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

void CharacterScrollerController::Update() {
    if (!Prepare()) {
        return;
    }
    HandlePointer();
    HandleBrowseInput();
    SetUIOnCurrentCharacters();
    RefreshTimeToAddGames();
}

// ---- the pointer ----------------------------------------------------------------------------

void CharacterScrollerController::HandlePointer() {
    const Vector2 pointer = Input::mousePosition();
    if (Input::GetMouseButtonDown(0)) {
        startPos = Vector3(pointer.x, pointer.y, 0);
        startTime = Time::time();
        hasMoved = false;
    } else if (Input::GetMouseButton(0)) {
        endPos = Vector3(pointer.x, pointer.y, 0);
        endTime = Time::time();
        const float dx = std::fabs(startPos.x - endPos.x);
        if (dx >= swipeThresholdX) {
            hasMoved = true;
            if (isCurrentCharacterRotating) {
                StopRotateCurrentCharacter(true);
            }
            const float direction = startPos.x - endPos.x < 0 ? 1.0f : -1.0f;
            const float elapsed = endTime - startTime;
            // The travel this frame at the drag's speed; a drag that took no game time at all
            // (frozen time, or two events in one instant) counts as one frame's travel.
            const float travel = elapsed > 0 ? dx / elapsed * Time::deltaTime() : dx;
            const float c = travel / 10.0f * direction * scrollSpeedFactor;
            currentAngle = WrapAngle(currentAngle + characterAngleSpace * c / 5.0f);
            if (scrollerStyle == ScrollerStyle::Circle) {
                PlaceCircle();
            } else {
                MoveAllLine(-c);
            }
            startPos = endPos;
            startTime = endTime;
        }
    }
    if (Input::GetMouseButtonUp(0) && hasMoved) {
        hasMoved = false;
        lastCurrentCharacter = currentCharacter;
        if (scrollerStyle == ScrollerStyle::Circle) {
            currentCharacter = FindCharacterNearestToCenterCircleVer();
            StartRoutine(SnapAndRotateCircleVer(CircleSnapTarget(currentAngle)));
        } else {
            currentCharacter = FindCharacterNearestToCenter();
            const float x = currentCharacter ? currentCharacter->transform().localPosition().x
                                             : LocalCentre().x;
            StartRoutine(SnapAndRotate(LocalCentre().x - x));
        }
    }
}

// ---- keys and gamepad ------------------------------------------------------------------------

void CharacterScrollerController::HandleBrowseInput() {
    // The up and down arrows stay with the menu navigation (the buy and play buttons); left and
    // right have nothing to move to there, so they turn the carousel.
    int step = 0;
    if (Input::GetKeyDown("Right") || Input::GetGamepadButtonDown(GamepadButton::DPadRight)) {
        step = 1;
    } else if (Input::GetKeyDown("Left") || Input::GetGamepadButtonDown(GamepadButton::DPadLeft)) {
        step = -1;
    }
    const float x = Input::GetGamepadAxis(GamepadAxis::LeftX);
    const float y = Input::GetGamepadAxis(GamepadAxis::LeftY);
    const int stick = std::fabs(x) >= 0.5f && std::fabs(x) > std::fabs(y) ? (x > 0 ? 1 : -1) : 0;
    if (stick != stickBrowse_) {
        stickBrowse_ = stick;
        if (stick != 0) {
            step = stick;
        }
    }
    if (step != 0) {
        Browse(step);
    }
}

void CharacterScrollerController::Browse(int step) {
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
        int candidate = from + (step > 0 ? k : -k);
        if (scrollerStyle == ScrollerStyle::Circle) {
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
        StopRotateCurrentCharacter(true);
    }
    lastCurrentCharacter = currentCharacter;
    currentCharacter = listCharacter[static_cast<size_t>(to)];
    if (scrollerStyle == ScrollerStyle::Circle) {
        StartRoutine(SnapAndRotateCircleVer(characterAngleSpace * static_cast<float>(to)));
    } else {
        // From where the row stands now, so a step during a snap carries on from there.
        StartRoutine(
            SnapAndRotate(LocalCentre().x - currentCharacter->transform().localPosition().x));
    }
}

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
    snapRoutine = 0;
    rotateRoutine = 0;
    isCurrentCharacterRotating = false;
    hasMoved = false;
    const int index = IndexOf(model);
    currentCharacter = model;
    lastCurrentCharacter.reset();
    if (scrollerStyle == ScrollerStyle::Circle) {
        SetAngle(characterAngleSpace * static_cast<float>(index));
    } else {
        MoveAllLine(LocalCentre().x - model->transform().localPosition().x);
    }
}

// ---- layout ---------------------------------------------------------------------------------

Vector3 CharacterScrollerController::LocalCentre() const {
    return transform().InverseTransformPoint(centerPoint);
}

float CharacterScrollerController::WrapAngle(float angle) {
    if (!std::isfinite(angle)) {
        return 0.0f;
    }
    if (angle > kTwoPi || angle < 0.0f) {
        angle = std::fmod(angle, kTwoPi);
        if (angle < 0.0f) {
            angle += kTwoPi;
        }
    }
    return angle;
}

void CharacterScrollerController::MoveAndScale(Transform& tf, const Vector3& moveVector) {
    Vector3 p = tf.localPosition() + moveVector;
    const Vector3 centre = LocalCentre();
    const float half = characterSpace / 2.0f;
    const float d = std::fabs(p.x - centre.x);
    if (d < half) {
        const float t = Clamp01(1.0f - d / half);
        tf.setLocalScale(originalScale * (minScale + t * (maxScale - minScale)));
        p.z = centre.z + t * moveForwardAmount;
    } else {
        tf.setLocalScale(originalScale * minScale);
        p.z = centre.z;
    }
    tf.setLocalPosition(p);
}

void CharacterScrollerController::MoveAndScaleCircleVer(Transform& tf, const Vector3&, int index) {
    const Vector3 centre = LocalCentre();
    const float r = characterScrollerRadius;
    const float theta = characterAngleSpace * static_cast<float>(index) - currentAngle;
    const Vector3 p = centre + Vector3(r * std::sin(theta), 0, -r * std::cos(theta));
    tf.setLocalPosition(p);
    const Vector3 toModel = p - centre;
    const float length = glm::length(toModel);
    float a = 0.0f;
    if (length > 0.00001f) {
        a = std::acos(std::clamp(glm::dot(Vector3(0, 0, -1), toModel / length), -1.0f, 1.0f));
    }
    const float half = characterAngleSpace / 2.0f;
    float factor = minScale;
    if (a < half) {
        factor = minScale + Clamp01(1.0f - a / half) * (maxScale - minScale);
    }
    tf.setLocalScale(originalScale * factor);
}

void CharacterScrollerController::SetAngle(float angle) {
    currentAngle = WrapAngle(angle);
    if (scrollerStyle == ScrollerStyle::Circle) {
        PlaceCircle();
    }
}

void CharacterScrollerController::PlaceCircle() {
    for (size_t i = 0; i < listCharacter.size(); ++i) {
        if (GameObject* model = listCharacter[i].get()) {
            MoveAndScaleCircleVer(model->transform(), Vector3(0, 0, 0), static_cast<int>(i));
        }
    }
}

void CharacterScrollerController::MoveAllLine(float dx) {
    for (const Ref<GameObject>& model : listCharacter) {
        if (GameObject* m = model.get()) {
            MoveAndScale(m->transform(), Vector3(dx, 0, 0));
        }
    }
}

GameObject* CharacterScrollerController::FindCharacterNearestToCenter() const {
    GameObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const Ref<GameObject>& model : listCharacter) {
        if (GameObject* m = model.get()) {
            const float d = glm::distance(m->transform().position(), centerPoint);
            if (d < bestDistance) {
                bestDistance = d;
                best = m;
            }
        }
    }
    return best;
}

GameObject* CharacterScrollerController::FindCharacterNearestToCenterCircleVer() const {
    if (listCharacter.empty()) {
        return nullptr;
    }
    const float k = std::nearbyint(currentAngle / characterAngleSpace);
    if (k < 0) {
        return listCharacter.back().get();
    }
    if (k > static_cast<float>(listCharacter.size() - 1)) {
        return listCharacter.front().get();
    }
    return listCharacter[static_cast<size_t>(k)].get();
}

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
    const long long count = static_cast<long long>(listCharacter.size());
    if (count == 0 || !(characterAngleSpace > 0)) {
        return 0.0f;
    }
    long long k = std::llround(std::nearbyint(angle / characterAngleSpace));
    // A full turn round is the first hero again.
    k %= count;
    if (k < 0) {
        k += count;
    }
    return characterAngleSpace * static_cast<float>(k);
}

float CharacterScrollerController::CircleSnapStep(float angle, float target,
                                                  float frameSeconds) const {
    // The shorter way round: the target may lie across the 0/2π seam.
    const float error = std::remainder(target - angle, kTwoPi);
    float gain = snapTime > 0 ? frameSeconds * 10.0f / snapTime * characterAngleSpace : 1.0f;
    // Never past the target, however few the heroes or long the frame.
    gain = Clamp01(gain);
    return WrapAngle(angle + error * gain);
}

Routine CharacterScrollerController::SnapAndRotate(float snapDistance) {
    const int id = ++routineCounter_;
    snapRoutine = id;
    const float total = std::fabs(snapDistance);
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
        float step = snapTime > 0 ? sign * (total / snapTime) * Time::deltaTime() : sign * left;
        step = std::clamp(step, -left, left);
        MoveAllLine(step);
        moved += step;
        co_await NextFrame{};
    }
    if (snapRoutine != id) {
        co_return;
    }
    snapRoutine = 0;
    FinishSnap(true);
}

Routine CharacterScrollerController::SnapAndRotateCircleVer(float target) {
    const int id = ++routineCounter_;
    snapRoutine = id;
    if (AudioManager* audio = AudioManager::instance()) {
        audio->PlaySound(audio->tickSound);
    }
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

void CharacterScrollerController::FinishSnap(bool returnPreviousToIdle) {
    if (currentCharacter == lastCurrentCharacter && isCurrentCharacterRotating) {
        return;
    }
    rotateRoutine = 0;
    isCurrentCharacterRotating = false;
    if (returnPreviousToIdle) {
        PlayIdleAnimationByUnSelectCharacter();
    }
    StartRotateCurrentCharacter();
    PlayAnimationBySelectCharacter();
}

// ---- spinning -------------------------------------------------------------------------------

void CharacterScrollerController::StartRotateCurrentCharacter() {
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
        r->setMaterials({pMaterial});
    }
}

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
    return p && gm ? gm->GetCharacterFeaturesToPlayByCharacterID(p->characterID) : nullptr;
}

void CharacterScrollerController::SetUIOnCurrentCharacters() {
    const CharacterParameters* p = ParametersOf(currentCharacter.get());
    GameManager* gm = GameManager::instance();
    if (!p || !gm) {
        return;
    }
    if (Text* name = characterNameText.get();
        name && name->text != p->characterNameLocalizedValue) {
        name->text = p->characterNameLocalizedValue;
    }

    const std::string location =
        p->locationName.empty() ? CharacterManager::kDefaultLocation : p->locationName;
    if (Text* label = locationNameText.get()) {
        const std::string key = "Key_" + location;
        if (auto* binding = label->GetComponent<LocalizeStringEvent>()) {
            if (binding->stringReference.table != kLocationTable ||
                binding->stringReference.key != key) {
                binding->SetStringReference({kLocationTable, key});
            }
        } else {
            label->text = Localization::GetLocalizedString(kLocationTable, key);
        }
        if (const LocationsParameters* locations = locationsParameters.get()) {
            if (const LocationElement* e = locations->FindLocation(location)) {
                label->color = e->LocationTextColor;
            }
        }
    }

    const bool unlocked = gm->isCharacterUnlockedByID(p->characterID);
    SetActive(secretCharacterText, false);
    SetActive(comingSoonText, false);
    SetActive(characterNameText, true);

    if (p->isComingSoon) {
        SetActive(comingSoonText, true);
        SetActive(btnPlay, false);
        SetActive(btnUnlock, false);
        SetActive(priceCoin, false);
        SetActive(pricePower, false);
        SetActive(lifeIconObject, false);
    } else if (p->isFree || unlocked) {
        SetActive(priceCoin, false);
        SetActive(pricePower, false);
        SetActive(btnUnlock, false);
        SetActive(btnPlay, true);
        SetInteractable(btnPlay, true);
        if (gm->UseLimitCharacterGames) {
            SetActive(lifeIconObject, true);
            RefreshGamesLeftText();
            if (currentCharacterGamesLeft <= 0) {
                SetInteractable(btnPlay, false);
            }
        } else {
            SetActive(lifeIconObject, false);
        }
    } else {
        SetActive(lifeIconObject, false);
        SetActive(btnPlay, false);
        SetActive(btnUnlock, true);
        SetText(priceCoinText, Culture::FormatInteger(p->priceCoin));
        SetText(pricePowerScoreText, Culture::FormatInteger(p->priceScore));
        SetActive(priceCoin, p->priceCoin != 0);
        SetActive(pricePower, p->priceScore != 0);
        const ScoreManager* sm = ScoreManager::instance();
        const bool affordable = sm && sm->coins >= p->priceCoin && sm->score >= p->priceScore;
        SetInteractable(btnUnlock, affordable);
        if (p->isSecretCharacter) {
            SetActive(characterNameText, false);
            SetActive(secretCharacterText, true);
            SetActive(btnPlay, false);
            SetActive(btnUnlock, false);
            SetActive(priceCoin, false);
            SetActive(pricePower, false);
        }
    }
    if (!gm->UseLimitCharacterGames) {
        SetActive(lifeIconObject, false);
    }
}

void CharacterScrollerController::RefreshUI() {
    if (const ScoreManager* sm = ScoreManager::instance()) {
        SetText(scoreText, Culture::FormatInteger(sm->score));
        SetText(coinText, Culture::FormatInteger(sm->coins));
    }
}

void CharacterScrollerController::RefreshGamesLeftText() {
    const CharacterParameters* p = ParametersOf(currentCharacter.get());
    currentCharacterMaximumGames = 0;
    currentCharacterGamesLeft = 0;
    currentCharacterMinutesToAddGame = p ? p->MinutesToAddGame : 0;
    const CharacterFeaturesToPlay* f = FeaturesOf(currentCharacter.get());
    if (!f) {
        SetGamesLeftText(0);
        return;
    }
    currentCharacterGamesLeft = f->GamesLeft;
    currentCharacterMaximumGames = f->MaximumGames;
    currentCharacterTimePlayToAddGame = f->TimePlayToAddGame;
    SetGamesLeftText(f->GamesLeft);
}

void CharacterScrollerController::SetGamesLeftText(int pGamesLeft) {
    Text* label = gamesLeftText.get();
    if (!label) {
        return;
    }
    const std::string n = Culture::FormatInteger(pGamesLeft);
    if (auto* fields = label->GetComponent<TextFieldParameters>()) {
        fields->Fill("{GamesLeft}", n);
    } else {
        label->text = n;
    }
}

void CharacterScrollerController::RefreshTimeToAddGames() {
    if (currentCharacterGamesLeft >= currentCharacterMaximumGames) {
        SetActive(timeToAddGameText, false);
        return;
    }
    const double now = static_cast<double>(GameManager::GetCurrentTimeInSecond()) / 10000000.0;
    const double began = static_cast<double>(currentCharacterTimePlayToAddGame) / 10000000.0;
    // Held inside int before the cast: a foreign save may hold any clock reading.
    const double seconds =
        std::clamp(std::trunc(now - began), static_cast<double>(std::numeric_limits<int>::min()),
                   static_cast<double>(std::numeric_limits<int>::max()));
    const int64_t remaining =
        static_cast<int64_t>(currentCharacterMinutesToAddGame) * 60 - static_cast<int64_t>(seconds);
    // Due, or more than one period away (the clock was set back): the refill pulls the start
    // back to now, and the countdown reads one period.
    if (remaining <= 0 || remaining > static_cast<int64_t>(currentCharacterMinutesToAddGame) * 60) {
        if (GameManager* gm = GameManager::instance()) {
            gm->ProcessAddingGamesToCharacters(true);
        }
        RefreshGamesLeftText();
        return;
    }
    SetText(timeToAddGameText, Culture::FormatInteger(remaining / 60) + ":" +
                                   Culture::FormatTwoDigits(remaining % 60));
    SetActive(timeToAddGameText, true);
}

// ---- the actions ----------------------------------------------------------------------------

void CharacterScrollerController::SelectCharacter() {
    GameObject* model = currentCharacter.get();
    const CharacterParameters* p = ParametersOf(model);
    CharacterManager* cm = CharacterManager::instance();
    GameManager* gm = GameManager::instance();
    if (!p || !cm || !gm) {
        return;
    }
    cm->CurrentCharacterIndex = IndexOf(model);
    cm->CurrentCharacterSequenceNumber = p->characterSequenceNumber;
    cm->CurrentCharacterID = p->characterID;
    gm->_generalGameData.SelectedCharacterSeqNumber = cm->CurrentCharacterSequenceNumber;
    gm->_generalGameData.SelectedCharacterID = cm->CurrentCharacterID;
    gm->SaveGameData();
    // A copy: the selection rewrites the manager's own fields on the way.
    const std::string id = cm->CurrentCharacterID;
    cm->SetCurrentCharacterByID(id);
}

void CharacterScrollerController::UnlockCharacter() {
    GameObject* model = currentCharacter.get();
    const CharacterParameters* p = ParametersOf(model);
    GameManager* gm = GameManager::instance();
    ScoreManager* sm = ScoreManager::instance();
    if (!p || !gm || !sm) {
        return;
    }
    // Heroes not on sale here (not out yet, or won in a quest) are never bought, even when the
    // operation is reached without the hidden button.
    const bool onSale = !p->isComingSoon && !p->isSecretCharacter;
    if (onSale && !gm->isCharacterUnlockedByID(p->characterID) && sm->coins >= p->priceCoin &&
        sm->score >= p->priceScore) {
        sm->coins -= p->priceCoin;
        sm->score -= p->priceScore;
        gm->AddUnlockedCharacterByID(p->characterID, true);
        gm->AddCharactersFeaturesToListByCharacterID(p->characterID);
        // The main screen's counts show the account too: they follow the purchase.
        sm->RefreshScore();
        if (UIManager* ui = UIManager::instance()) {
            ui->RefreshCoinText(sm->coins);
        }
        // What the unlock event reports: the balances before the purchase and the counts after it.
        const int coinsBefore = sm->coins + p->priceCoin;
        const int scoreBefore = sm->score + p->priceScore;
        const int open = gm->GetCountUnlockedCharacters();
        const int openHere = gm->GetCountUnlockedCharactersOnLocation(p->locationName);
        Log::Message("hero choice: unlock character " + p->characterID + " for " +
                     std::to_string(p->priceCoin) + " coins and " + std::to_string(p->priceScore) +
                     " score (account " + std::to_string(coinsBefore) + " coins, " +
                     std::to_string(scoreBefore) + " score; " + std::to_string(open) + " open, " +
                     std::to_string(openHere) + " in " + p->locationName + ")");
        if (AnalyticsManager* analytics = AnalyticsManager::instance()) {
            analytics->SendEventToAnalyticsUnlockCharacter(p->characterID, p->priceCoin,
                                                           p->priceScore, coinsBefore, scoreBefore,
                                                           open, openHere);
        }
    }
    PlayAnimationByUnlockCharacter();
    RefreshUnlockedCharacters();
    SetUIOnCurrentCharacters();
    RefreshUI();
}

// ---- poses ----------------------------------------------------------------------------------

void CharacterScrollerController::PlayState(GameObject* pCharacter, const std::string& state) {
    if (!pCharacter) {
        return;
    }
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
