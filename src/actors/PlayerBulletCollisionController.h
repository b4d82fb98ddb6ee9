#pragma once
// Makes the hero's fist bounce back when it touches this object.

#include "platform/scene.h"

namespace vm {

class PlayerController;

class PlayerBulletCollisionController : public Behaviour {
    VM_COMPONENT(PlayerBulletCollisionController, Behaviour)

  protected:
    void Start() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerEnter(Collider& other) override;

  private:
    void Touched(GameObject* other);

    Ref<PlayerController> playerController;
};

}  // namespace vm
