#pragma once
// A pharmacy sign whose cross flashes green and red, a second each.

#include "platform/scene.h"

namespace vm {

class PharmacyController : public Behaviour {
    VM_COMPONENT(PharmacyController, Behaviour)

  public:
    Ref<GameObject> objectGreenCross;
    Ref<GameObject> objectRedCross;

    bool greenCrossActive() const { return isGreenCrossActive; }

  protected:
    void Start() override;
    void Update() override;

  private:
    void ShowCross(bool green);

    float timeToFlashCross = 1;
    float timeRemainToFlashCross = 0;
    bool isGreenCrossActive = true;
};

}  // namespace vm
