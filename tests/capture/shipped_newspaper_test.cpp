// The shipped scene wires the result pictures into the newspaper page and the page's labels to
// its controller, so that a merge or a content change that breaks the wiring shows here.
#include <gtest/gtest.h>

#include "../shipped_scene.h"
#include "capture/NewsPaperScreenshotController.h"
#include "capture/PhotoCapture.h"
#include "capture/ScreenShotUIController.h"
#include "flow/GameManager.h"
#include "platform/localization.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "services/ShareManager.h"

namespace vm {
namespace {

class ShippedNewspaper : public test::ShippedSceneFixture {};

TEST_F(ShippedNewspaper, PicturesLandOnThePageAndThePageHasItsLabels) {
    GameObject* page = scene.Find("/Canvas/GameOver/NewsPaper");
    ASSERT_NE(page, nullptr);
    auto* news = page->GetComponent<NewsPaperScreenshotController>();
    ASSERT_NE(news, nullptr);
    EXPECT_TRUE(news->textTitleDateTime);
    ASSERT_TRUE(news->objectArticleText);
    EXPECT_NE(news->objectArticleText->GetComponent<LocalizeStringEvent>(), nullptr);
    EXPECT_TRUE(news->textCaption);

    GameObject* cameraObject = GameManager::instance()->ScreenshotCamera.get();
    ASSERT_NE(cameraObject, nullptr);
    auto* capture = cameraObject->GetComponent<PhotoCapture>();
    ASSERT_NE(capture, nullptr);
    for (const Ref<Image>& image : {capture->screenshotImage, capture->screenshotImageWithUI}) {
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->transform().IsChildOf(&page->transform()));
        EXPECT_TRUE(image->preserveAspect);
    }
    // The share sends the picture with its overlay, the one the page shows large.
    const ShareManager* share = scene.FindObjectOfType<ShareManager>();
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->screenshotImageWithUI.get(), capture->screenshotImageWithUI.get());
    EXPECT_EQ(capture->screenshotImageWithUI->gameObject().name(), "Photo");
    // Drawn only when asked, and its overlay only into its pictures.
    ASSERT_TRUE(capture->captureCamera);
    EXPECT_FALSE(capture->captureCamera->enabled());
    EXPECT_TRUE(capture->captureCameraLookAt);
    ASSERT_TRUE(capture->ScreenshotUI);
    const Canvas* overlay = capture->ScreenshotUI->GetComponent<Canvas>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->renderMode, CanvasRenderMode::ScreenSpaceCamera);
    EXPECT_EQ(overlay->worldCamera.get(), capture->captureCamera.get());
    auto* lines = capture->ScreenshotUI->GetComponent<ScreenShotUIController>();
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(lines->recordText);
    EXPECT_TRUE(lines->distanceText);
}

}  // namespace
}  // namespace vm
