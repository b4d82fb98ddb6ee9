/*
 * Deactivates the object this component sits on, without destroying it, through a reflected
 * operation.
 */
#include "ui/PopupMessageInGameController.h"

namespace vm {

VM_REFLECT(PopupMessageInGameController) {
    b.Operation("HidePopupMessage", &Self::HidePopupMessage);
}

void PopupMessageInGameController::HidePopupMessage() {
    gameObject().SetActive(false);
}

}  // namespace vm
