/*
 * Takes two pictures of a finished run through one camera and hands them to two interface images.
 * MakeScrenshot places the camera and starts the TakePicture routine; Update waits for its flag,
 * switches the overlay on and starts the routine a second time. ScreenshotHasTaken and
 * NeedScreenshotWithUI carry the sequence between the routine and Update, so the order in which
 * they are set and cleared decides which picture comes next. The second pass switches the overlay
 * and the camera off again.
 */
#include "capture/PhotoCapture.h"

#include "capture/ScreenShotUIController.h"
#include "platform/log.h"

namespace vm {

VM_REFLECT(PhotoCapture) {
    b.Field("captureCamera", &Self::captureCamera);
    b.Field("screenshotImage", &Self::screenshotImage);
    b.Field("ScreenshotUI", &Self::ScreenshotUI);
    b.Field("screenshotImageWithUI", &Self::screenshotImageWithUI);
    b.Field("followOffsetX", &Self::followOffsetX);
    b.Field("followOffsetY", &Self::followOffsetY);
    b.Field("followOffsetZ", &Self::followOffsetZ);
    b.Field("captureCameraLookAt", &Self::captureCameraLookAt);
    b.State("ScreenshotHasTaken", &Self::ScreenshotHasTaken);
    b.State("NeedScreenshotWithUI", &Self::NeedScreenshotWithUI);
    b.Property("screenShotWidth", &Self::screenShotWidth);
    b.Property("screenShotHeight", &Self::screenShotHeight);
    b.Operation("MakeScrenshot", &Self::MakeScrenshot);
}

void PhotoCapture::Awake() {
    captureCamera = GetComponent<Camera>();
}

void PhotoCapture::MakeScrenshot() {
    // An older sequence would switch the camera off in the middle of this one.
    StopAllRoutines();
    PlaceCamera();
    // The second picture of the previous sequence leaves this flag true; kept, it would make
    // Update start the overlay picture before the plain one was rendered.
    ScreenshotHasTaken = false;
    StartRoutine(TakePicture(false));
    NeedScreenshotWithUI = true;
}

// Moves on to the overlay picture once per sequence: it needs both flags and clears both, so the
// flag raised after the second picture starts nothing.
void PhotoCapture::Update() {
    if (!NeedScreenshotWithUI || !ScreenshotHasTaken) {
        return;
    }
    ScreenshotHasTaken = false;
    if (GameObject* overlay = ScreenshotUI.get()) {
        overlay->SetActive(true);
        if (auto* controller = overlay->GetComponent<ScreenShotUIController>()) {
            controller->PrepareScreenShotUI();
        }
    }
    StartRoutine(TakePicture(true));
    NeedScreenshotWithUI = false;
}

// Without a target to look at, the camera keeps its place and is still switched on.
void PhotoCapture::PlaceCamera() {
    Camera* camera = captureCamera.get();
    if (!camera) {
        return;
    }
    Transform& t = camera->transform();
    if (const Transform* target = captureCameraLookAt.get()) {
        const Vector3 at = target->position();
        t.setPosition(at + Vector3(followOffsetX, followOffsetY, followOffsetZ));
        t.LookAt(at);
    }
    camera->gameObject().SetActive(true);
}

void PhotoCapture::DeactivateCamera() {
    if (Camera* camera = captureCamera.get()) {
        camera->gameObject().SetActive(false);
    }
}

Routine PhotoCapture::TakePicture(bool pRenderWithUI) {
    co_await EndOfFrame{};
    const bool taken = RenderPicture();
    co_await NextFrame{};
    if (pRenderWithUI) {
        if (GameObject* overlay = ScreenshotUI.get()) {
            overlay->SetActive(false);
        }
        DeactivateCamera();
    }
    // Raised for a failed picture too, since Update would otherwise not start the second pass,
    // which is what switches the camera off.
    ScreenshotHasTaken = true;
    if (taken) {
        LoadScreenshotToImage(pRenderWithUI);
    } else {
        // An old run's picture would pass for this one's.
        Image* image = pRenderWithUI ? screenshotImageWithUI.get() : screenshotImage.get();
        if (image) {
            image->sprite = nullptr;
        }
    }
}

// The checks all come before screenShot is replaced, so a refused picture leaves the previous
// texture in place.
bool PhotoCapture::RenderPicture() {
    Camera* camera = captureCamera.get();
    if (!camera) {
        return false;
    }
    const RenderSystem* renderer = RenderSystem::Instance();
    const int screenWidth = Screen::width(), screenHeight = Screen::height();
    const Camera::PixelRect view = camera->pixelRect();
    // A headless game draws nothing: a picture would be the clear colour alone, and the share
    // would send that as the run's picture.
    if (renderer && !renderer->hasContext()) {
        Log::Debug("No result picture: nothing is drawn headless");
        return false;
    }
    if ((renderer && renderer->suspended()) || screenWidth <= 0 || screenHeight <= 0 ||
        view.width <= 0 || view.height <= 0) {
        Log::Message("No result picture: the window shows nothing to capture");
        return false;
    }
    auto target = std::make_shared<RenderTexture>(screenWidth, screenHeight, 24);
    screenShot = std::make_shared<Texture2D>(view.width, view.height, Texture2D::Format::RGB24);

    camera->targetTexture = target;
    // The same part of the target as of the screen, since both have the screen's size.
    const Camera::PixelRect source = camera->pixelRect();
    camera->Render();
    camera->targetTexture = nullptr;

    RenderTexture::active = target.get();
    screenShot->ReadPixels(source.x, source.y, source.width, source.height, 0, 0);
    screenShot->Apply();
    // active is a raw pointer, and target is freed when this call returns, so it is cleared first.
    RenderTexture::active = nullptr;
    return true;
}

void PhotoCapture::LoadScreenshotToImage(bool pRenderWithUI) {
    Image* image = pRenderWithUI ? screenshotImageWithUI.get() : screenshotImage.get();
    if (!image || !screenShot) {
        return;
    }
    // The rectangle covers the whole texture: a 1280 by 720 picture gives (0, 0, 1280, 720).
    const Vector4 whole(0, 0, static_cast<float>(screenShot->width()),
                        static_cast<float>(screenShot->height()));
    image->sprite = Sprite::Create(screenShot, whole, {0.5f, 0.5f}, 100);
}

}  // namespace vm
