#pragma once
// Hands the game-over picture with its overlay to the device's share sheet as a PNG file in the
// cache folder. The first manager created registers itself and survives scene changes; a later
// duplicate removes its own object.

#include <string>

#include "platform/scene.h"
#include "platform/services.h"
#include "platform/ui.h"

namespace vm {

class ShareManager : public Behaviour {
    VM_COMPONENT(ShareManager, Behaviour)

  public:
    static constexpr const char* kFileName = "VantryMobbelShare.png";
    static constexpr const char* kSubject = "Vantry Mobbel Screenshot";
    static constexpr const char* kText = "WOW!";

    // The registered manager, or nullptr.
    static ShareManager* instance();

    // The picture with overlay, as the game-over screen shows it.
    Ref<Image> screenshotImageWithUI;

    // Writes the picture and opens the share sheet. Without a picture (the window was hidden at
    // the game over, or nothing is drawn at all), or with one that cannot be written, nothing
    // is shared and the popup says why.
    void ShareScreenshot();
    // The share sheet's answer: the share panel closes, and the popup tells where the picture
    // was saved, that it was shared, or that it could not be; a share the player called off
    // only leaves its log line.
    void OnShareResult(const ShareOutcome& outcome);

    int sharesStarted() const { return sharesStarted_; }

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    // The popup with an entry of the "Services" table, in place of the share panel.
    static void ShowPopup(const std::string& key, const std::string& folder = "");

    int sharesStarted_ = 0;
};

}  // namespace vm
