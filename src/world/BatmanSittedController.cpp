/*
 * Switches a seated figure between two animations and swaps its barbecue for a fresh copy on
 * reset. Start makes a hidden spare while the barbecue is still untouched; ResetObject puts that
 * spare in place of the used one and at once makes the next spare from it.
 */
#include "world/BatmanSittedController.h"

namespace vm {

VM_REFLECT(BatmanSittedController) {
    b.Field("barbequeWithMeetCurrent", &Self::barbequeWithMeetCurrent);
    b.State("anim", &Self::anim);
    b.State("barbequeWithMeetNew", &Self::barbequeWithMeetNew);
    b.Operation("PlaySittingDisbeliefAnimation", &Self::PlaySittingDisbeliefAnimation);
    b.Operation("PlaySittingHappyAnimation", &Self::PlaySittingHappyAnimation);
    b.Operation("ResetObject", &Self::ResetObject);
}

void BatmanSittedController::Start() {
    anim = gameObject().GetComponentInChildren<Animator>(true);
    MakeSpare();
}

void BatmanSittedController::MakeSpare() {
    GameObject* current = barbequeWithMeetCurrent.get();
    if (!current) {
        return;
    }
    GameObject& spare = gameObject().scene().Instantiate(*current, current->transform().parent());
    // The local pose is copied under the same parent, so the spare appears exactly where the
    // current one stands at this moment.
    spare.transform().setLocalPosition(current->transform().localPosition());
    spare.transform().setLocalRotation(current->transform().localRotation());
    spare.transform().setLocalScale(current->transform().localScale());
    spare.setName(current->name());
    spare.SetActive(false);
    barbequeWithMeetNew = &spare;
}

void BatmanSittedController::PlaySittingDisbeliefAnimation() {
    if (Animator* a = anim.get()) {
        a->Play("Sitting_Disbelief");
    }
}

void BatmanSittedController::PlaySittingHappyAnimation() {
    if (Animator* a = anim.get()) {
        a->Play("Sittnig_Happy");
    }
}

void BatmanSittedController::ResetObject() {
    PlaySittingHappyAnimation();
    GameObject* spare = barbequeWithMeetNew.get();
    // Without a spare the current barbecue is kept, since there would be nothing to replace it
    // with.
    if (!spare) {
        return;
    }
    if (GameObject* current = barbequeWithMeetCurrent.get()) {
        gameObject().scene().Destroy(current);
    }
    spare->SetActive(true);
    barbequeWithMeetCurrent = spare;
    barbequeWithMeetNew.reset();
    // Runs after the handles are swapped, so the new spare is copied from the fresh barbecue and
    // not from the one that was hit.
    MakeSpare();
}

}  // namespace vm
