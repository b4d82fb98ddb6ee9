#pragma once
// An arrow at the hero's feet that points at the grandma while she is far away and alive, so
// the player can find her.

#include "platform/scene.h"

namespace vm {

class GrandMaController;

class GrandmaIndicatorController : public Behaviour {
    VM_COMPONENT(GrandmaIndicatorController, Behaviour)

  public:
    static constexpr float kShowDistance = 10.0f;

    Ref<Transform> arrow;

  protected:
    void Start() override;
    void Update() override;

  private:
    void FindActors();

    Ref<Transform> player;
    Ref<GrandMaController> grandma;
};

}  // namespace vm
