/*
 * Works out an object's visibility and interactivity by walking from it up through its parents and
 * combining the living CanvasGroup components on the way. With none found, the results are 1 and
 * true.
 */
#include "platform/canvas_group.h"

namespace vm {

VM_REFLECT(CanvasGroup) {
    b.Field("alpha", &Self::alpha);
    b.Field("interactable", &Self::interactable);
    b.Field("blocksRaycasts", &Self::blocksRaycasts);
}

float CanvasGroup::EffectiveAlpha(const GameObject& object) {
    float alpha = 1.0f;
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        for (const auto& c : t->gameObject().components()) {
            if (const auto* group = dynamic_cast<const CanvasGroup*>(c.get());
                group && group->alive()) {
                // Clamping each group keeps a parent's value of 2 from cancelling a child's 0.5.
                alpha *= Clamp01(group->alpha);
            }
        }
    }
    return alpha;
}

bool CanvasGroup::EffectiveInteractable(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        for (const auto& c : t->gameObject().components()) {
            if (const auto* group = dynamic_cast<const CanvasGroup*>(c.get());
                group && group->alive() && !group->interactable) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace vm
