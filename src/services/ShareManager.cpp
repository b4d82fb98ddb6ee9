#include "services/ShareManager.h"

#include <algorithm>

#include "platform/localization.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/storage.h"
#include "ui/UIManager.h"

namespace vm {

VM_REFLECT(ShareManager) {
    b.Field("screenshotImageWithUI", &Self::screenshotImageWithUI);
    b.Operation("ShareScreenshot", &Self::ShareScreenshot);
    b.Property("sharesStarted", &Self::sharesStarted);
}

namespace {

Ref<ShareManager> gInstance;

constexpr const char* kTable = "Services";

std::string Replace(std::string text, std::string_view placeholder, const std::string& value) {
    if (const size_t at = text.find(placeholder); at != std::string::npos) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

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
        ShowPopup(Localization::GetLocalizedString(kTable, "Key_Share_Failed"));
        return;
    }
    ++sharesStarted_;
    ShareRequest request;
    request.files.push_back(path);
    request.subject = kSubject;
    request.text = kText;
    Ref<ShareManager> self(this);
    request.onComplete = [self](ShareResult result, const std::string& target) {
        if (ShareManager* manager = self.get()) {
            manager->OnShareResult(result, target);
        }
    };
    Services::Share().Share(std::move(request));
}

void ShareManager::OnShareResult(ShareResult result, const std::string& target) {
    Log::Message(std::string("Share result: ") + ToString(result) + ", selected app: " + target);
    // The sheet has answered: the panel saying a share is under way goes, whatever the answer.
    if (UIManager* ui = UIManager::instance()) {
        ui->HideScreenshotSharePanel();
    }
    // On a desktop the target is the copy in the pictures folder: tell the player where it is.
    if (result == ShareResult::Shared && !target.empty() && target.front() == '/') {
        ShowPopup(
            Replace(Localization::GetLocalizedString(kTable, "Key_Share_Saved"), "{Path}", target));
    }
}

void ShareManager::ShowPopup(const std::string& text) {
    UIManager* ui = UIManager::instance();
    // The share panel only says a share is under way; the popup with the outcome replaces it
    // rather than sitting hidden behind it.
    if (ui) {
        ui->HideScreenshotSharePanel();
    }
    GameObject* popup = ui ? ui->popupMessageInGame.get() : nullptr;
    if (!popup) {
        Log::Message("Share: " + text);
        return;
    }
    if (Text* label = popup->GetComponentInChildren<Text>(true)) {
        label->text = text;
    }
    popup->SetActive(true);
}

}  // namespace vm
