#pragma once
// A figure seated by a barbecue: happy while the meat grills, in disbelief once something hits
// the barbecue, happy again with a fresh barbecue after a reset.

#include "platform/animation.h"
#include "platform/scene.h"

namespace vm {

class BatmanSittedController : public Behaviour {
    VM_COMPONENT(BatmanSittedController, Behaviour)

  public:
    Ref<GameObject> barbequeWithMeetCurrent;

    void PlaySittingDisbeliefAnimation();
    void PlaySittingHappyAnimation();
    void ResetObject();

    GameObject* spareBarbeque() const { return barbequeWithMeetNew.get(); }

  protected:
    void Start() override;

  private:
    void MakeSpare();

    Ref<Animator> anim;
    Ref<GameObject> barbequeWithMeetNew;
};

}  // namespace vm
