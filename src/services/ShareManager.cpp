#include "services/ShareManager.h"

#include <algorithm>

#include "core/RunEvents.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/storage.h"

namespace vm {

VM_REFLECT(ShareManager) {
    b.Field("screenshotImageWithUI", &Self::screenshotImageWithUI);
    b.Operation("ShareScreenshot", &Self::ShareScreenshot);
    b.Property("sharesStarted", &Self::sharesStarted);
}

namespace {

Ref<ShareManager> gInstance;

constexpr const char* kTable = "Services";

// The shared file is plain 24-bit RGB whatever the picture was made as.
std::vector<uint8_t> EncodeRgbPng(const Texture2D& texture) {
    if (texture.format() == Texture2D::Format::RGB24) {
        return texture.EncodeToPNG();
    }
    Texture2D rgb(texture.width(), texture.height());
    const std::vector<uint8_t>& from = texture.data();
    std::vector<uint8_t>& to = rgb.data();
    const size_t pixels = std::min(from.size() / 4, to.size() / 3);
    for (size_t p = 0; p < pixels; ++p) {
        std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(4 * p), 3,
                    to.begin() + static_cast<std::ptrdiff_t>(3 * p));
    }
    return rgb.EncodeToPNG();
}

}  // namespace

ShareManager* ShareManager::instance() {
    return gInstance.get();
}

void ShareManager::Awake() {
    if (gInstance && gInstance != this) {
        gameObject().scene().Destroy(&gameObject());
        return;
    }
    gInstance = this;
    gameObject().dontDestroyOnLoad = true;
}

void ShareManager::OnDestroy() {
    if (gInstance == this) {
        gInstance.reset();
    }
}

void ShareManager::ShareScreenshot() {
    const Image* image = screenshotImageWithUI.get();
    const Texture2D* texture =
        image && image->sprite && image->sprite->texture ? image->sprite->texture.get() : nullptr;
    if (!texture) {
        Log::Message("Share: no picture of this run to share");
        ShowPopup("Key_Share_NoPicture");
        return;
    }
    const std::filesystem::path path = Paths::CacheDirectory() / kFileName;
    const std::vector<uint8_t> png = EncodeRgbPng(*texture);
    std::string error = png.empty() ? "the picture could not be encoded" : "";
    // Written whole or not at all: a failed write must not leave the last share's picture
    // behind for the sheet to send as if it were this one.
    if (png.empty() ||
        !WriteFileAtomic(
            path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), error)) {
        Log::Error("Share: could not write " + path.string() + ": " + error);
        ShowPopup("Key_Share_Failed");
        return;
    }
    ++sharesStarted_;
    ShareRequest request;
    request.files.push_back(path);
    request.subject = kSubject;
    request.text = kText;
    Ref<ShareManager> self(this);
    request.onComplete = [self](const ShareOutcome& outcome) {
        if (ShareManager* manager = self.get()) {
            manager->OnShareResult(outcome);
        }
    };
    Services::Share().Share(std::move(request));
}

void ShareManager::OnShareResult(const ShareOutcome& outcome) {
    Log::Message(std::string("Share result: ") + ToString(outcome.result) +
                 ", selected app: " + outcome.target);
    // Every answer takes away the panel saying a share is under way; one worth telling puts
    // the popup in its place.
    switch (outcome.result) {
        case ShareResult::Shared:
            // Where the platform keeps the picture itself, the player learns where to find it.
            if (outcome.folder.empty()) {
                ShowPopup("Key_Share_Shared");
            } else {
                ShowPopup("Key_Share_Saved", outcome.folder);
            }
            break;
        case ShareResult::Failed:
            if (outcome.folder.empty()) {
                ShowPopup("Key_Share_Failed");
            } else {
                ShowPopup("Key_Share_FolderFailed", outcome.folder);
            }
            break;
        case ShareResult::NotShared:
        case ShareResult::Unknown:
            RunEvents::ShareAnswered.Invoke(LocalizedString{}, std::string());
            break;
    }
}

void ShareManager::ShowPopup(const std::string& key, const std::string& folder) {
    // The share panel only says a share is under way; the popup with the outcome replaces it.
    const LocalizedString message{kTable, key};
    if (RunEvents::ShareAnswered.subscriberCount() == 0) {
        Log::Message("Share: " + message.GetLocalizedString());
        return;
    }
    RunEvents::ShareAnswered.Invoke(message, folder);
}

}  // namespace vm
