#pragma once
// The grandma who walks the level. For now: her start pose, the dead flag and the preparation
// for the next run. Walking, boosters, food carts and the knock-down come with physics.

#include "platform/scene.h"

namespace vm {

class GrandMaController : public Behaviour {
    VM_COMPONENT(GrandMaController, Behaviour)

  public:
    bool isDead = false;

    // Back to the start pose, alive.
    void PrepareGrandMa();

    // Her world position before the first frame.
    const Vector3& startPosition() const { return startPosition_; }

  protected:
    void Awake() override;
    void Start() override;

  private:
    void RecordStartPose();

    Vector3 startPosition_{0, 0, 0};
    Quaternion startRotation_{1, 0, 0, 0};
};

}  // namespace vm
