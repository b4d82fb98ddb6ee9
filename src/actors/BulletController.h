#pragma once
// A projectile that flies straight ahead and is gone after a short distance.

#include "platform/scene.h"

namespace vm {

class BulletController : public Behaviour {
    VM_COMPONENT(BulletController, Behaviour)

  protected:
    void Start() override;
    void Update() override;

  private:
    float Speed = 80;
    float BulletLifeDistance = 10;
    Vector3 startPosition{0, 0, 0};
};

}  // namespace vm
