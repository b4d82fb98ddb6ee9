#pragma once
// The in-game popup: its close control switches it off. Its label shows the popup's own text
// (a new hero unlocked) unless the game opens it with a message of its own, such as how a share
// went.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/localization.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace vm {

class PopupMessageInGameController : public Behaviour {
    VM_COMPONENT(PopupMessageInGameController, Behaviour)

  public:
    using Values = std::vector<std::pair<std::string, std::string>>;

    // While the popup carries a message, `icon` shows `messageIcon` in place of its own picture.
    Ref<Image> icon;
    std::shared_ptr<Sprite> messageIcon;

    void HidePopupMessage();

    // Opens the popup with `message`, an entry of the string tables, in place of its own text,
    // each placeholder of `values` filled in: in the language of the moment, and again in the
    // new one when the language changes while it is up. Once the popup closes, it shows its
    // own text again the next time it opens.
    void ShowMessage(const LocalizedString& message, Values values = {});

    // The entry on show, empty while the popup shows its own text.
    const std::string& messageKey() const { return message_.key; }

  protected:
    void OnDisable() override;
    void OnDestroy() override;

  private:
    // Finds the label and its binding the first time they are needed (the popup starts hidden,
    // and a message may come before it was ever shown).
    void Bind();
    void WriteMessage(const std::string& localized);

    bool bound_ = false;
    Ref<LocalizeStringEvent> binding_;
    Ref<Text> label_;
    LocalizedString ownText_;
    std::shared_ptr<Sprite> ownIcon_;
    LocalizedString message_;
    Values values_;
};

}  // namespace vm
