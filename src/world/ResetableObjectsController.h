#pragma once
// Restores objects by copy between runs. At start it keeps an inactive pristine copy of each
// object it restores (its direct children, and whatever the scene lists besides); a reset throws
// the used object away, puts the pristine copy where the object stood and keeps a fresh copy of
// it for the next time. Whatever a run did to those objects (broken, moved, switched off,
// destroyed) is gone after a reset.

#include <vector>

#include "platform/scene.h"

namespace vm {

class ResetableObjectsController : public Behaviour {
    VM_COMPONENT(ResetableObjectsController, Behaviour)

  public:
    // The live objects to restore; the direct children found at start join what the scene lists.
    std::vector<Ref<GameObject>> sourceObjectsList;
    // Their inactive pristine copies, index-aligned with sourceObjectsList.
    std::vector<Ref<GameObject>> cloneObjectsList;

    void ResetObjects();

    // The switched-off child that holds the pristine copies.
    static constexpr const char* kCopiesName = "PristineCopies";

  protected:
    void Start() override;

  private:
    // Safe to call more than once: copies are taken the first time only, also when a reset
    // comes before this controller's first frame.
    void TakePristineCopies();
    Transform& CopiesHolder();

    bool copiesTaken = false;
    Ref<GameObject> copiesHolder;
    // The parent each object stood under when its copy was taken; a copy is put back there.
    std::vector<Ref<Transform>> homeParents;
};

}  // namespace vm
