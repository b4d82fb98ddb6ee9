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

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

bool Inside(const Rect& inner, const Rect& outer) {
    constexpr float kSlack = 0.5f;  // rounding of the canvas scale
    return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
           inner.x + inner.width <= outer.x + outer.width + kSlack &&
           inner.y + inner.height <= outer.y + outer.height + kSlack;
}

std::string Describe(const Rect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + std::to_string(r.width) +
           "x" + std::to_string(r.height);
}

// The whole front page is readable on a phone, the tall ones too: neither the result card nor
// the counters along the top cover any of it, and every part of it lies on its sheet.
TEST_F(ShippedNewspaper, ThePageStandsClearOfTheResultCardAndTheCounters) {
    GameObject* gameOver = scene.Find("/Canvas/GameOver");
    ASSERT_NE(gameOver, nullptr);
    gameOver->SetActive(true);
    struct Size {
        int width, height;
    };
    for (const Size size :
         {Size{540, 960}, Size{1080, 1920}, Size{540, 1170}, Size{1080, 2340}, Size{720, 1600}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        Screen::SetSize(size.width, size.height);
        auto rectOf = [&](const char* path) {
            GameObject* object = scene.Find(path);
            EXPECT_NE(object, nullptr) << path;
            const RectTransform* rt = object ? object->GetComponent<RectTransform>() : nullptr;
            return rt ? rt->screenRect() : Rect{};
        };
        const Rect screen{0, 0, static_cast<float>(size.width), static_cast<float>(size.height)};
        const Rect sheet = rectOf("/Canvas/GameOver/NewsPaper/Sheet");
        const Rect card = rectOf("/Canvas/GameOver/Result");
        EXPECT_TRUE(Inside(sheet, screen)) << Describe(sheet);
        EXPECT_FALSE(Overlap(sheet, card)) << Describe(sheet) << " meets " << Describe(card);
        for (const char* counter :
             {"/Canvas/Score", "/Canvas/Coins", "/Canvas/Distance", "/Canvas/Hud/BestDistance"}) {
            const Rect r = rectOf(counter);
            EXPECT_FALSE(Overlap(sheet, r)) << counter << " " << Describe(r);
        }
        GameObject* sheetObject = scene.Find("/Canvas/GameOver/NewsPaper/Sheet");
        ASSERT_NE(sheetObject, nullptr);
        std::vector<RectTransform*> parts;
        sheetObject->GetComponentsInChildren(parts, true);
        for (const RectTransform* part : parts) {
            EXPECT_TRUE(Inside(part->screenRect(), sheet))
                << part->gameObject().name() << " " << Describe(part->screenRect());
        }
    }
    Screen::SetSize(540, 960);
}

}  // namespace
}  // namespace vm
