#pragma once
// The animators and interface clip players that are enabled, in the order they were enabled;
// entries of disabled ones read null until the system compacts the lists.

#include <vector>

namespace vm {

class Animator;
class UIClipPlayer;

namespace animation {

std::vector<Animator*>& EnabledAnimators();
std::vector<UIClipPlayer*>& EnabledClipPlayers();

template <class T>
void Enlist(std::vector<T*>& list, T* item) {
    for (T* existing : list) {
        if (existing == item) {
            return;
        }
    }
    list.push_back(item);
}

template <class T>
void Delist(std::vector<T*>& list, T* item) {
    for (T*& existing : list) {
        if (existing == item) {
            existing = nullptr;
        }
    }
}

}  // namespace animation
}  // namespace vm
