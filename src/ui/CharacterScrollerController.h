#pragma once
// The hero-select screen: every hero of the catalogue as a live model in a carousel the player
// drags sideways, the nearest hero snapped to the centre with a tick, the centred hero spinning
// while it is unlocked, locked and secret heroes painted flat, and the panel under it. The
// parts each do one job: CarouselGeometry places the models, CarouselDrag reads the pointer
// and the browse keys, HeroPanel fills the panel, HeroPurchase plays and buys; this component
// makes the models and moves them through their snaps, spins and poses.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "ui/CarouselDrag.h"
#include "ui/CarouselGeometry.h"
#include "ui/HeroPanel.h"

namespace vm {

class CharacterParameters;
struct CharacterFeaturesToPlay;

class CharacterScrollerController : public Behaviour,
                                    public CarouselGeometry,
                                    public CarouselDrag,
                                    public HeroPanel {
    VM_COMPONENT(CharacterScrollerController, Behaviour)

  public:
    bool usingDefaultPosition = false;
    Ref<GameObject> characterScrollerCamera;
    Ref<Transform> characterContainer;
    float rotateSpeed = 30.0f;
    float resetRotateSpeed = 180.0f;
    // Left empty, an unlocked hero shows its own materials.
    MaterialPtr UnlockedCharacterMaterial;
    MaterialPtr LockedCharacterMaterial;
    MaterialPtr SecretCharacterMaterial;
    Ref<AnimatorController> basicAnimator;

    // ---- operations the screen's buttons call ----
    void SelectCharacter();
    void UnlockCharacter();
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
    GameObject* FindCharacterNearestToCenter() const;
    GameObject* FindCharacterNearestToCenterCircleVer() const;
    float CircleSnapTarget(float angle) const;
    float CircleSnapStep(float angle, float target, float frameSeconds) const;
    void StartRotateCurrentCharacter();
    void StopRotateCurrentCharacter(bool resetRotation);
    void RefreshUnlockedCharacters();
    void SetMaterialToCharacter(GameObject* pCharacter, const MaterialPtr& pMaterial);
    void ChangeCharacterLayer(GameObject* pCharacter);
    bool isCurrentCharacterUnlocked() const;
    void PlayIdleAnimationByUnSelectCharacter();
    void PlayAnimationBySelectCharacter();
    void PlayAnimationByUnlockCharacter();
    void PlayIdleAnimationByCharacter(GameObject* pCharacter);
    void PlayNoMoreGamesIdleAnimationByCharacter(GameObject* pCharacter);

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
    const CharacterParameters* CentredHero() const { return ParametersOf(currentCharacter.get()); }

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
    bool isCurrentCharacterRotating = false;

    bool prepared_ = false;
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
