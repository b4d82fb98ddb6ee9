#pragma once
// Tints a button's icon with the button's own colours, so the icon follows the background when
// it is pressed or disabled, and switches a two-state button (sound on and off) between its
// "true" and "false" looks.

#include "platform/scene.h"
#include "platform/ui.h"

namespace vm {

class ButtonUIController : public Behaviour, public PointerHandler {
    VM_COMPONENT(ButtonUIController, Behaviour)

  public:
    bool isTwoStateButton = false;
    Ref<GameObject> TrueStateImage;
    Ref<GameObject> TrueStateText;
    Ref<GameObject> FalseStateImage;
    Ref<GameObject> FalseStateText;

    void SetButtonState(bool pStateValue);

    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;

    Image* icon() const { return imgIconButton.get(); }
    bool pressed() const { return isButtonPressed; }
    bool state() const { return currentStateButton; }

  protected:
    void Start() override;
    void Update() override;

  private:
    Ref<Image> imgIconButton;
    Ref<Button> currentButton;
    bool isButtonPressed = false;
    bool currentStateButton = true;
};

}  // namespace vm
