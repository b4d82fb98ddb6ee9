#pragma once
// The in-game popup: its close control switches it off.

#include "platform/scene.h"

namespace vm {

class PopupMessageInGameController : public Behaviour {
    VM_COMPONENT(PopupMessageInGameController, Behaviour)

  public:
    void HidePopupMessage();
};

}  // namespace vm
