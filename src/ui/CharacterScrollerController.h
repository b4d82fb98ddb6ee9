#pragma once
// The hero-select screen: every hero of the catalogue as a live model in a carousel the player
// drags sideways (a straight row or a horizontal circle), the nearest hero snapped to the centre
// with a tick, the centred hero spinning while it is unlocked, locked and secret heroes painted
// flat; and the panel under it: name, location in its colour, coming soon, secret, free or the
// prices, the balances, games left with the countdown to the next one, and the buy and play
// buttons.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace vm {

class CharacterParameters;
class LocationsParameters;
struct CharacterFeaturesToPlay;

enum class ScrollerStyle { Line, Circle };
VM_ENUM(ScrollerStyle, Line, Circle)

class CharacterScrollerController : public Behaviour {
    VM_COMPONENT(CharacterScrollerController, Behaviour)

  public:
    // The single-precision full turn the carousel keeps its angle within.
    static constexpr float kTwoPi = 6.2831855f;
    // Where a circular snap stops easing and sits the hero exactly at the centre.
    static constexpr float kCircleSnapTolerance = 0.01f;

    // ---- layout and motion ----
    ScrollerStyle scrollerStyle = ScrollerStyle::Line;
    bool usingDefaultPosition = false;
    Ref<GameObject> characterScrollerCamera;
    Ref<Transform> characterContainer;
    float minScale = 1.0f;
    float maxScale = 1.5f;
    float characterSpace = 3.0f;
    float moveForwardAmount = 2.0f;
    float swipeThresholdX = 5.0f;
    float rotateSpeed = 30.0f;
    float snapTime = 0.3f;
    float resetRotateSpeed = 180.0f;
    float characterScrollerRadius = 100.0f;
    float scrollSpeedFactor = 0.25f;
    Vector3 centerPoint{0, 0, 0};
    Vector3 originalScale{100, 100, 100};
    Vector3 originalRotation{0, 0, 0};
    // Left empty, an unlocked hero shows its own materials.
    MaterialPtr UnlockedCharacterMaterial;
    MaterialPtr LockedCharacterMaterial;
    MaterialPtr SecretCharacterMaterial;
    Ref<AnimatorController> basicAnimator;

    // ---- the panel ----
    Ref<GameObject> priceCoin;
    Ref<Text> priceCoinText;
    Ref<GameObject> pricePower;
    Ref<Text> pricePowerScoreText;
    Ref<Text> characterNameText;
    Ref<Text> comingSoonText;
    Ref<Text> secretCharacterText;
    // Carries a LocalizeStringEvent that is pointed at the hero's location.
    Ref<Text> locationNameText;
    Ref<GameObject> btnPlay;
    Ref<GameObject> btnUnlock;
    Ref<Text> scoreText;
    Ref<Text> coinText;
    // Carries a TextFieldParameters whose template holds "{GamesLeft}".
    Ref<Text> gamesLeftText;
    Ref<Text> timeToAddGameText;
    Ref<GameObject> lifeIconObject;

    // ---- operations the screen's buttons call ----
    void SelectCharacter();
    void UnlockCharacter();
    void SetGamesLeftText(int pGamesLeft);
    // The next hero (to the right) or the previous one, as the arrows, the d-pad and the left
    // stick browse: a row stops at its ends, a circle goes round. Ignored during a drag.
    void ShowNextCharacter() { Browse(1); }
    void ShowPreviousCharacter() { Browse(-1); }
    void Browse(int step);
    // The hero the carousel shows the next time it opens: by default the selected one
    // (CharacterManager.CurrentCharacterIndex), whatever was last looked at.
    void OpenOnCharacter(int pIndex) { openOnIndex_ = pIndex; }
    // Puts the hero at that catalogue index in the centre at once, without a snap.
    void CentreOn(int pIndex);

    // ---- the carousel's own steps, public for the tests and the inspector ----
    void MoveAndScale(Transform& tf, const Vector3& moveVector);
    void MoveAndScaleCircleVer(Transform& tf, const Vector3& moveVector, int index);
    GameObject* FindCharacterNearestToCenter() const;
    GameObject* FindCharacterNearestToCenterCircleVer() const;
    void StartRotateCurrentCharacter();
    void StopRotateCurrentCharacter(bool resetRotation);
    void RefreshUnlockedCharacters();
    void SetMaterialToCharacter(GameObject* pCharacter, const MaterialPtr& pMaterial);
    void ChangeCharacterLayer(GameObject* pCharacter);
    bool isCurrentCharacterUnlocked() const;
    void SetUIOnCurrentCharacters();
    void RefreshUI();
    void RefreshGamesLeftText();
    void RefreshTimeToAddGames();
    void PlayIdleAnimationByUnSelectCharacter();
    void PlayAnimationBySelectCharacter();
    void PlayAnimationByUnlockCharacter();
    void PlayIdleAnimationByCharacter(GameObject* pCharacter);
    void PlayNoMoreGamesIdleAnimationByCharacter(GameObject* pCharacter);

    // The angle a circular snap heads for from `angle`: the nearest multiple of the angle space,
    // halves to even, folded into 0..2π (a full turn is the first hero again).
    float CircleSnapTarget(float angle) const;
    // One frame of the circular snap: the new angle, moved toward `target` along the shorter
    // way round, never past it, whatever the number of heroes or the frame time.
    float CircleSnapStep(float angle, float target, float frameSeconds) const;
    // The carousel's angle kept within 0..2π.
    static float WrapAngle(float angle);

    // Turns the circle to an angle (kept within 0..2π) and places the models there.
    void SetAngle(float angle);
    float angle() const { return currentAngle; }
    const std::vector<Ref<GameObject>>& characters() const { return listCharacter; }
    GameObject* centredCharacter() const { return currentCharacter.get(); }
    // The catalogue entry of a carousel model, or none.
    static CharacterParameters* ParametersOf(const GameObject* model);
    bool isSnapping() const { return snapRoutine != 0; }

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    bool Prepare();
    void HandlePointer();
    void HandleBrowseInput();
    void PlaceCircle();
    void MoveAllLine(float dx);
    void FinishSnap(bool returnPreviousToIdle);
    Routine SnapAndRotate(float snapDistance);
    Routine SnapAndRotateCircleVer(float target);
    Routine CRRotateCharacter(Ref<Transform> charTf, int routineId);
    Routine CRResetCharacterRotation(Ref<Transform> charTf);
    void PlayState(GameObject* pCharacter, const std::string& state);
    // The allowance record of a model's hero, or none.
    CharacterFeaturesToPlay* FeaturesOf(const GameObject* model) const;
    bool IsUnlocked(const GameObject* model) const;
    int IndexOf(const GameObject* model) const;
    Vector3 LocalCentre() const;

    std::vector<Ref<GameObject>> listCharacter;
    // 1 for an unlocked hero, per model (a list of bool cannot be a reflected field).
    std::vector<uint8_t> listIsCharacterUnlocked;
    Ref<GameObject> currentCharacter;
    Ref<GameObject> lastCurrentCharacter;
    // The running spin routine's number (0: none); a spin routine whose number is no longer
    // this one stops at its next frame.
    int rotateRoutine = 0;
    // The same for the snap: a new snap replaces one still under way.
    int snapRoutine = 0;
    Vector3 startPos{0, 0, 0};
    Vector3 endPos{0, 0, 0};
    float startTime = 0;
    float endTime = 0;
    bool isCurrentCharacterRotating = false;
    bool hasMoved = false;
    float characterAngleSpace = 1.0f;
    float currentAngle = 0;

    int currentCharacterGamesLeft = 0;
    int currentCharacterMaximumGames = 0;
    int64_t currentCharacterTimePlayToAddGame = 0;
    int currentCharacterMinutesToAddGame = 0;
    Ref<LocationsParameters> locationsParameters;

    bool prepared_ = false;
    // -1, 0 or 1: where the left stick was tilted last frame, so one tilt browses one hero.
    int stickBrowse_ = 0;
    int routineCounter_ = 0;
    // The hero to open on once, instead of the selected one (-1: the selected one).
    int openOnIndex_ = -1;
    // Each model's renderers with the materials they came with, to show an unlocked hero in its
    // own colours.
    struct OwnLook {
        Ref<Renderer> renderer;
        std::vector<MaterialPtr> materials;
    };
    std::vector<std::vector<OwnLook>> ownLooks_;
};

}  // namespace vm
