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

    // Writes the picture and opens the share sheet. Nothing without a picture; a picture that
    // cannot be written is not shared (the popup says so).
    void ShareScreenshot();
    // The share sheet's answer.
    void OnShareResult(ShareResult result, const std::string& target);

    int sharesStarted() const { return sharesStarted_; }

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    static void ShowPopup(const std::string& text);

    int sharesStarted_ = 0;
};

}  // namespace vm
