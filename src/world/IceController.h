#pragma once
// An ice patch: the hero running onto it during a run slides off and falls.

#include "platform/physics.h"
#include "platform/scene.h"

namespace vm {

class PlayerController;

class IceController : public Behaviour {
    VM_COMPONENT(IceController, Behaviour)

  protected:
    void Awake() override;
    void OnTriggerEnter(Collider& other) override;

  private:
    Ref<PlayerController> playerController;
};

}  // namespace vm
