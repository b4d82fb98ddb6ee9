#pragma once
// A group alpha for interface objects: the UI renderer multiplies the alpha of every group on the
// way up the hierarchy into what it draws, and interface clips animate it.

#include "platform/scene.h"

namespace vm {

class CanvasGroup final : public Component {
    VM_COMPONENT(CanvasGroup, Component)
  public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    // The product of the (clamped) alphas of every group on `object` and its parents; 1 when
    // there is none.
    static float EffectiveAlpha(const GameObject& object);
    // False when any group on the way up is not interactable.
    static bool EffectiveInteractable(const GameObject& object);
};

}  // namespace vm
