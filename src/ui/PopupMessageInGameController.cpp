#include "ui/PopupMessageInGameController.h"

#include "ui/TextFieldParameters.h"

namespace vm {

VM_REFLECT(PopupMessageInGameController) {
    b.Field("icon", &Self::icon);
    b.Field("messageIcon", &Self::messageIcon);
    b.Operation("HidePopupMessage", &Self::HidePopupMessage);
    b.Property("messageKey", &Self::messageKey);
}

void PopupMessageInGameController::HidePopupMessage() {
    gameObject().SetActive(false);
}

void PopupMessageInGameController::Bind() {
    if (bound_) {
        return;
    }
    bound_ = true;
    LocalizeStringEvent* binding = gameObject().GetComponentInChildren<LocalizeStringEvent>(true);
    Text* label = binding ? dynamic_cast<Text*>(binding->target.get()) : nullptr;
    if (!label) {
        label = gameObject().GetComponentInChildren<Text>(true);
    }
    label_ = label;
    if (!binding) {
        return;
    }
    binding_ = binding;
    ownText_ = binding->stringReference;
    // The binding writes the entry as the tables hold it; a message then fills its placeholders
    // over it, so that a language change brings the filled text too.
    binding->OnUpdateString.Subscribe(this, [this](const std::string& text) {
        if (!message_.IsEmpty()) {
            WriteMessage(text);
        }
    });
}

void PopupMessageInGameController::ShowMessage(const LocalizedString& message, Values values) {
    Bind();
    if (Image* picture = icon.get(); picture && messageIcon) {
        if (message_.IsEmpty()) {
            ownIcon_ = picture->sprite;
        }
        picture->sprite = messageIcon;
    }
    message_ = message;
    values_ = std::move(values);
    if (LocalizeStringEvent* binding = binding_.get()) {
        // Hands the message out at once when the popup is up; otherwise when it opens.
        binding->SetStringReference(message);
    } else {
        WriteMessage(message.GetLocalizedString());
    }
    gameObject().SetActive(true);
}

void PopupMessageInGameController::WriteMessage(const std::string& localized) {
    std::string text = localized;
    for (const auto& [placeholder, value] : values_) {
        text = TextFieldParameters::ReplaceAll(std::move(text), placeholder, value);
    }
    if (Text* label = label_.get()) {
        label->text = text;
    }
}

void PopupMessageInGameController::OnDisable() {
    if (message_.IsEmpty()) {
        return;
    }
    message_ = {};
    values_.clear();
    if (Image* picture = icon.get(); picture && messageIcon) {
        picture->sprite = ownIcon_;
    }
    // Only pointed back: the binding hands the popup's own text out when it is next enabled.
    if (LocalizeStringEvent* binding = binding_.get()) {
        binding->stringReference = ownText_;
    }
}

void PopupMessageInGameController::OnDestroy() {
    if (LocalizeStringEvent* binding = binding_.get()) {
        binding->OnUpdateString.Unsubscribe(this);
    }
}

}  // namespace vm
