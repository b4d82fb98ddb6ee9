/*
 * Tracks the order in which three named bells are rung and pops a coin from the bell that
 * completes the tune. Start subscribes to the bells' hit events; a hit then reaches OnHitBell,
 * which moves countCorrectBell along and asks that bell's own CharacterAdditionalEnviroment for
 * its coin. The coin has to be prepared by that component beforehand, since the arch creates none.
 */
#include "world/ArchWithBellsController.h"

#include "world/CharacterAdditionalEnviroment.h"

namespace vm {

VM_REFLECT(ArchWithBellsController) {
    b.State("countCorrectBell", &Self::countCorrectBell);
    b.State("isCoinAlreadyGet", &Self::isCoinAlreadyGet);
    b.Operation("OnHitBell", &Self::OnHitBell);
}

void ArchWithBellsController::Start() {
    // A bound call cannot name the bell inside a placed copy, so each bell's hit event is
    // listened to here, with the bell it belongs to.
    for (const char* name : {"Bell1", "Bell2", "Bell3"}) {
        Transform* bell = transform().Find(name);
        CharacterAdditionalEnviroment* env =
            bell ? bell->gameObject().GetComponent<CharacterAdditionalEnviroment>() : nullptr;
        // A missing bell, or one without the component, is skipped and the others are still wired.
        if (!env) {
            continue;
        }
        Ref<GameObject> bellObject(&bell->gameObject());
        // The bell may outlive the arch: the handle reads none then.
        Ref<ArchWithBellsController> self(this);
        env->OnPlayerHitEvent.AddListener(this, [self, bellObject] {
            if (ArchWithBellsController* arch = self.get()) {
                arch->OnHitBell(bellObject);
            }
        });
    }
}

void ArchWithBellsController::PopBellCoin(GameObject& bell) {
    if (auto* env = bell.GetComponent<CharacterAdditionalEnviroment>()) {
        env->ActivateCoin();
    }
}

void ArchWithBellsController::OnHitBell(Ref<GameObject> pBellObject) {
    GameObject* bell = pBellObject.get();
    if (!bell) {
        return;
    }
    const std::string& name = bell->name();
    const bool hasEnv = bell->GetComponent<CharacterAdditionalEnviroment>() != nullptr;
    if (name == "Bell1") {
        // Bell2 brings the count to 1, Bell3 to 2, and Bell1 here pays and makes it 3. Once
        // isCoinAlreadyGet is set, the same ring goes to the else branch and back to 0, so 3 is
        // not reached twice.
        if (countCorrectBell == 2 && !isCoinAlreadyGet) {
            if (hasEnv) {
                isCoinAlreadyGet = true;
                PopBellCoin(*bell);
                countCorrectBell = 3;
            }
        } else {
            countCorrectBell = 0;
        }
    } else if (name == "Bell2") {
        if (countCorrectBell == 0) {
            countCorrectBell = 1;
        } else if (countCorrectBell == 3) {
            // Needs no look at isCoinAlreadyGet: a count of 3 means the ring just before was the
            // Bell1 that paid.
            if (hasEnv) {
                isCoinAlreadyGet = true;
                PopBellCoin(*bell);
            }
            countCorrectBell = 0;
        }
    } else if (name == "Bell3") {
        countCorrectBell = countCorrectBell == 1 ? 2 : 0;
    }
}

}  // namespace vm
