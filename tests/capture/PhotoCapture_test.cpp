// The result pictures: when each lands, what it holds, which overlay line it shows, and that the
// pictures of earlier game overs are freed unless something still shows or holds them.
#include "capture/PhotoCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "capture/ScreenShotUIController.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "scoring/ScoreManager.h"
#include "ui/TextFieldParameters.h"

namespace vm {
namespace {

// Calls MakeScrenshot from inside the frame it is armed for, as a run's last frame does.
class RunEnd : public Behaviour {
    VM_COMPONENT(RunEnd, Behaviour)
  public:
    PhotoCapture* capture = nullptr;
    bool armed = false;

  protected:
    void Update() override {
        if (armed) {
            armed = false;
            capture->MakeScrenshot();
        }
    }
};
VM_REFLECT(RunEnd) {}

constexpr int kScreenW = 40, kScreenH = 20;

class PhotoCaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Screen::SetSize(kScreenW, kScreenH);
        GameObject& manager = scene.CreateObject("Manager");
        score = manager.AddComponent<ScoreManager>();
        end = manager.AddComponent<RunEnd>();

        GameObject& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        plain = scene.CreateObject("Plain", &canvas.transform()).AddComponent<Image>();
        withUI = scene.CreateObject("WithUI", &canvas.transform()).AddComponent<Image>();

        GameObject& target = scene.CreateObject("GrandMa");
        target.transform().setPosition({10, 0, 2});

        cameraObject = &scene.CreateObject("ScreenshotCamera");
        camera = cameraObject->AddComponent<Camera>();
        camera->setEnabled(false);
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = {1, 0, 0, 1};
        // The bottom right quarter's upper half: pixels x 20..39, y 5..9.
        camera->rect = {0.5f, 0.25f, 0.5f, 0.25f};

        overlay = &scene.CreateObject("ScreenshotUI", &cameraObject->transform());
        overlay->SetActive(false);
        ui = overlay->AddComponent<ScreenShotUIController>();
        ui->recordText = Label("RecordText", "NEW RECORD {BestDistance} m");
        ui->distanceText = Label("DistanceText", "{Distance} m");

        capture = cameraObject->AddComponent<PhotoCapture>();
        capture->screenshotImage = plain;
        capture->screenshotImageWithUI = withUI;
        capture->ScreenshotUI = overlay;
        capture->captureCameraLookAt = &target.transform();
        capture->followOffsetX = -6;
        capture->followOffsetY = 5;
        end->capture = capture;
        scene.RunFrame(kFrame);
    }
    void TearDown() override { Screen::SetSize(540, 960); }

    Text* Label(const std::string& name, const std::string& pattern) {
        GameObject& go = scene.CreateObject(name, &overlay->transform());
        go.AddComponent<TextFieldParameters>()->SetTextForLocalization(pattern);
        return go.AddComponent<Text>();
    }
    // Runs the frame in which the run ends.
    void EndRun() {
        end->armed = true;
        Frame();
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            scene.RunFrame(kFrame);
        }
    }
    std::shared_ptr<Texture2D> Shown(Image* image) {
        return image->sprite ? image->sprite->texture : nullptr;
    }

    static constexpr float kFrame = 1.0f / 60.0f;
    Scene scene;
    ScoreManager* score = nullptr;
    RunEnd* end = nullptr;
    Image* plain = nullptr;
    Image* withUI = nullptr;
    GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    GameObject* overlay = nullptr;
    ScreenShotUIController* ui = nullptr;
    PhotoCapture* capture = nullptr;
};

TEST_F(PhotoCaptureTest, PlainPictureLandsAFrameAfterTheRunAndTheOverlayOneTwoFramesLater) {
    score->distance = score->bestDistance = 12;
    EndRun();  // frame N
    EXPECT_TRUE(cameraObject->activeSelf());
    EXPECT_EQ(plain->sprite, nullptr);
    Frame();  // N+1
    ASSERT_NE(plain->sprite, nullptr);
    EXPECT_EQ(withUI->sprite, nullptr);
    EXPECT_TRUE(cameraObject->activeSelf()) << "kept on for the second picture";
    Frame();  // N+2: the overlay pass starts
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_EQ(withUI->sprite, nullptr);
    Frame();  // N+3
    ASSERT_NE(withUI->sprite, nullptr);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_FALSE(cameraObject->activeSelf());
    EXPECT_TRUE(capture->isScreenshotTaken());
    EXPECT_FALSE(capture->needScreenshotWithUI());

    // The camera was placed by the target and looked at it.
    EXPECT_NEAR(cameraObject->transform().position().x, 4, 1e-4);
    EXPECT_NEAR(cameraObject->transform().position().y, 5, 1e-4);
    EXPECT_GT(cameraObject->transform().forward().x, 0.5f);

    // The camera's pixel size, not the screen's, and the copy starts at its viewport: every
    // pixel is the camera's clear colour (outside the viewport the target holds black).
    for (const auto& texture : {Shown(plain), Shown(withUI)}) {
        ASSERT_EQ(texture->width(), 20);
        ASSERT_EQ(texture->height(), 5);
        EXPECT_EQ(texture->format(), Texture2D::Format::RGB24);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 20; ++x) {
                ASSERT_EQ(texture->GetPixel(x, y).r, 1.0f) << x << "," << y;
            }
        }
    }
    const Sprite& sprite = *withUI->sprite;
    EXPECT_EQ(sprite.rect, Vector4(0, 0, 20, 5));
    EXPECT_EQ(sprite.pivot, Vector2(0.5f, 0.5f));
    EXPECT_EQ(sprite.pixelsPerUnit, 100);
}

TEST_F(PhotoCaptureTest, OverlayShowsTheRecordLineOrTheDistanceLineWithOneDecimal) {
    struct Case {
        float distance, best;
        bool record;
        const char* text;
    };
    const Case cases[] = {
        {123.46f, 100, true, "NEW RECORD 123.5 m"},
        {80, 100, false, "80.0 m"},
        {100, 100, true, "NEW RECORD 100.0 m"},  // an equal run counts as a record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        score->distance = c.distance;
        score->bestDistance = c.best;
        ui->PrepareScreenShotUI();
        EXPECT_EQ(ui->recordText->gameObject().activeSelf(), c.record);
        EXPECT_EQ(ui->distanceText->gameObject().activeSelf(), !c.record);
        EXPECT_EQ((c.record ? ui->recordText : ui->distanceText)->text, c.text);
    }
}

TEST_F(PhotoCaptureTest, EachGameOverFreesThePicturesItReplacesButNotOneStillShownOrHeld) {
    EndRun();
    Frame(3);
    std::weak_ptr<Texture2D> firstPlain = Shown(plain);
    std::weak_ptr<Texture2D> firstWithUI = Shown(withUI);
    ASSERT_FALSE(firstPlain.expired());

    EndRun();
    Frame();
    // The new plain picture is up; the old one with the overlay is still on the page.
    EXPECT_TRUE(firstPlain.expired());
    EXPECT_FALSE(firstWithUI.expired());
    EXPECT_EQ(Shown(withUI), firstWithUI.lock());
    Frame(2);
    EXPECT_TRUE(firstWithUI.expired());

    // A share holding the picture keeps it until it lets go.
    std::shared_ptr<Texture2D> beingShared = Shown(withUI);
    EndRun();
    Frame(3);
    EXPECT_NE(Shown(withUI), beingShared);
    std::weak_ptr<Texture2D> shared = beingShared;
    EXPECT_EQ(beingShared->width(), 20) << "still whole while held";
    beingShared.reset();
    EXPECT_TRUE(shared.expired());
}

TEST_F(PhotoCaptureTest, AGameOverDuringASequenceStartsItAgainAndStillEndsWithTheCameraOff) {
    EndRun();
    Frame(1);
    EndRun();  // the first sequence's overlay pass would have started here
    Frame(3);
    EXPECT_NE(withUI->sprite, nullptr);
    EXPECT_FALSE(cameraObject->activeSelf());
    EXPECT_FALSE(overlay->activeSelf());
}

TEST_F(PhotoCaptureTest, NothingToDrawIntoSkipsThePicturesInsteadOfMakingEmptyOnes) {
    EndRun();
    Frame(3);
    ASSERT_NE(withUI->sprite, nullptr);

    // A minimised window: the render system is suspended.
    std::unique_ptr<RenderSystem> headless = RenderSystem::CreateHeadless(kScreenW, kScreenH);
    headless->setSuspended(true);
    const int width = capture->screenShotWidth();
    EndRun();
    Frame(3);
    EXPECT_EQ(plain->sprite, nullptr) << "no old run's picture passes for this one";
    EXPECT_EQ(withUI->sprite, nullptr);
    EXPECT_EQ(capture->screenShotWidth(), width);
    EXPECT_FALSE(cameraObject->activeSelf());

    // A headless game draws nothing at all: a picture would be the clear colour alone.
    headless->setSuspended(false);
    EndRun();
    Frame(3);
    EXPECT_EQ(plain->sprite, nullptr);
    EXPECT_EQ(withUI->sprite, nullptr);
    EXPECT_EQ(capture->screenShotWidth(), width);
    EXPECT_FALSE(cameraObject->activeSelf());
    EXPECT_TRUE(Log::Contains("No result picture: nothing is drawn headless"));
    headless.reset();

    // A viewport without pixels.
    camera->rect = {0.5f, 0.25f, 0, 0.25f};
    EndRun();
    Frame(3);
    EXPECT_EQ(withUI->sprite, nullptr);
    EXPECT_FALSE(cameraObject->activeSelf());
    EXPECT_TRUE(capture->isScreenshotTaken()) << "the sequence still ends";

    camera->rect = {0, 0, 1, 1};
    EndRun();
    Frame(3);
    ASSERT_NE(withUI->sprite, nullptr);
    EXPECT_EQ(withUI->sprite->texture->width(), kScreenW);
}

}  // namespace
}  // namespace vm
