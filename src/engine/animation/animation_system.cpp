/*
 * Once per late update, moves the enabled animators and then the interface clip players forward.
 * The two lists live here as function-local statics; components add themselves on enable and null
 * their entry on disable, so a list is compacted only after its walk.
 */
#include "engine/animation/registry.h"
#include "platform/animation.h"
#include "platform/time.h"

namespace vm {

namespace animation {

std::vector<Animator*>& EnabledAnimators() {
    static std::vector<Animator*> list;
    return list;
}

std::vector<UIClipPlayer*>& EnabledClipPlayers() {
    static std::vector<UIClipPlayer*> list;
    return list;
}

}  // namespace animation

void AnimationSystem::OnLateUpdate() {
    // Entries enabled during the pass wait for the next frame; disabled ones read null.
    auto& animators = animation::EnabledAnimators();
    // Indices stay valid if an Enlist during the pass makes the vector reallocate.
    const size_t animatorCount = animators.size();
    for (size_t i = 0; i < animatorCount; ++i) {
        if (Animator* a = animators[i]) {
            a->Advance(a->updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime()
                                                                         : Time::deltaTime());
        }
    }
    std::erase(animators, nullptr);

    auto& players = animation::EnabledClipPlayers();
    const size_t playerCount = players.size();
    for (size_t i = 0; i < playerCount; ++i) {
        if (UIClipPlayer* p = players[i]) {
            p->Advance(Time::unscaledDeltaTime());
        }
    }
    std::erase(players, nullptr);
}

}  // namespace vm
