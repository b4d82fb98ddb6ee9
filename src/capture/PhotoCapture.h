#pragma once
// The result pictures of a run, taken by the screenshot camera placed beside a target: a plain
// one at the end of the run's last frame, and two frames later one with the overlay that states
// the distance or the new record. Each becomes the sprite of an image of the game-over screen;
// the one with the overlay is what the player shares.
//
// Every picture is a new texture. Replaced pictures are freed with the last sprite that shows
// them, so a picture still on screen, or held by a share in progress, stays alive.

#include <memory>

#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace vm {

class PhotoCapture : public Behaviour {
    VM_COMPONENT(PhotoCapture, Behaviour)

  public:
    // Set to the camera of this object when the component is created.
    Ref<Camera> captureCamera;
    Ref<Image> screenshotImage;
    // The overlay (carrying ScreenShotUIController) drawn by the screenshot camera; on only for
    // the second picture.
    Ref<GameObject> ScreenshotUI;
    Ref<Image> screenshotImageWithUI;
    // Camera position relative to the target, world units.
    float followOffsetX = 0;
    float followOffsetY = 0;
    float followOffsetZ = 0;
    Ref<Transform> captureCameraLookAt;

    // Starts the two-picture sequence at the end of a run. A sequence still running is dropped
    // for the new one.
    void MakeScrenshot();

    bool needScreenshotWithUI() const { return NeedScreenshotWithUI; }
    bool isScreenshotTaken() const { return ScreenshotHasTaken; }
    // The last picture (none before the first).
    const std::shared_ptr<Texture2D>& screenShotTexture() const { return screenShot; }
    int screenShotWidth() const { return screenShot ? screenShot->width() : 0; }
    int screenShotHeight() const { return screenShot ? screenShot->height() : 0; }

  protected:
    void Awake() override;
    void Update() override;

  private:
    void PlaceCamera();
    void DeactivateCamera();
    Routine TakePicture(bool pRenderWithUI);
    // Renders the camera once into an off-screen target and copies its viewport; false (and no
    // picture) when there is nothing to draw into: a headless game, a minimised window, or no
    // pixels.
    bool RenderPicture();
    void LoadScreenshotToImage(bool pRenderWithUI);

    bool ScreenshotHasTaken = false;
    bool NeedScreenshotWithUI = false;
    std::shared_ptr<Texture2D> screenShot;
};

}  // namespace vm
