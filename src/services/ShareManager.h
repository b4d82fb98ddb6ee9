#pragma once
// Hands the game-over picture to the device's share sheet. The first manager created registers
// itself and survives scene changes; a later duplicate removes its own object.

#include "platform/scene.h"

namespace vm {

class ShareManager : public Behaviour {
    VM_COMPONENT(ShareManager, Behaviour)

  public:
    // The registered manager, or nullptr.
    static ShareManager* instance();

    void ShareScreenshot();

  protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace vm
