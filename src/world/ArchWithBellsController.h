#pragma once
// An arch with three bells ("Bell1", "Bell2", "Bell3") that pays a coin when the hero rings
// the tune Bell2, Bell3, Bell1, and one more for a following Bell2; it pays only once.

#include "platform/scene.h"

namespace vm {

class ArchWithBellsController : public Behaviour {
    VM_COMPONENT(ArchWithBellsController, Behaviour)

  public:
    void OnHitBell(Ref<GameObject> pBellObject);

    int correctBells() const { return countCorrectBell; }
    bool coinAlreadyGot() const { return isCoinAlreadyGet; }

  protected:
    void Start() override;

  private:
    void PopBellCoin(GameObject& bell);

    int countCorrectBell = 0;
    bool isCoinAlreadyGet = false;
};

}  // namespace vm
