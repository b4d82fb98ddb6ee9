/*
 * Copies the colours of a Button onto its icon image and switches the objects of a two-state
 * button. Start finds the icon and the button; the pointer handlers and Update work through those
 * two references and leave the colour alone while either is empty. The handlers record
 * isButtonPressed and tint at once, and Update derives the colour again on each call from the
 * button's state and that flag.
 */
#include "ui/ButtonUIController.h"

namespace vm {

VM_REFLECT(ButtonUIController) {
    b.Field("isTwoStateButton", &Self::isTwoStateButton);
    b.Field("TrueStateImage", &Self::TrueStateImage);
    b.Field("TrueStateText", &Self::TrueStateText);
    b.Field("FalseStateImage", &Self::FalseStateImage);
    b.Field("FalseStateText", &Self::FalseStateText);
    b.State("imgIconButton", &Self::imgIconButton);
    b.State("currentButton", &Self::currentButton);
    b.State("isButtonPressed", &Self::isButtonPressed);
    b.State("currentStateButton", &Self::currentStateButton);
    b.Operation("SetButtonState", &Self::SetButtonState);
}

namespace {

void Show(const Ref<GameObject>& object, bool on) {
    if (GameObject* go = object.get()) {
        go->SetActive(on);
    }
}

}  // namespace

void ButtonUIController::Start() {
    // The last direct child with an image is the icon.
    for (Transform* child : transform().children()) {
        if (Image* image = child->gameObject().GetComponent<Image>()) {
            imgIconButton = image;
        }
    }
    currentButton = GetComponent<Button>();
    if (isTwoStateButton) {
        // Applies the state already held, so a SetButtonState call made before Start is kept.
        SetButtonState(currentStateButton);
    }
}

void ButtonUIController::SetButtonState(bool pStateValue) {
    currentStateButton = pStateValue;
    Show(TrueStateImage, pStateValue);
    Show(TrueStateText, pStateValue);
    Show(FalseStateImage, !pStateValue);
    Show(FalseStateText, !pStateValue);
}

void ButtonUIController::OnPointerDown(const PointerEventData&) {
    isButtonPressed = true;
    Image* image = imgIconButton.get();
    const Button* button = currentButton.get();
    if (image && button) {
        image->color = button->pressedColor;
    }
}

void ButtonUIController::OnPointerUp(const PointerEventData&) {
    isButtonPressed = false;
    Image* image = imgIconButton.get();
    const Button* button = currentButton.get();
    if (image && button) {
        image->color = button->normalColor;
    }
}

void ButtonUIController::Update() {
    Image* image = imgIconButton.get();
    const Button* button = currentButton.get();
    if (!image || !button) {
        return;
    }
    // Disabled outranks pressed: a button switched off while held shows disabledColor, and returns
    // to pressedColor if it is enabled again before the release.
    if (!button->interactable) {
        image->color = button->disabledColor;
    } else if (isButtonPressed) {
        image->color = button->pressedColor;
    } else {
        image->color = button->normalColor;
    }
}

}  // namespace vm
