#include "platform/camera_rig.h"
#include "platform/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/rendering.h"
#include "platform/time.h"

namespace vm {

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class CameraRigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::setTimeScale(1);
        GameObject& main = scene.CreateObject("Main Camera");
        camera = main.AddComponent<Camera>();
        brain = main.AddComponent<CameraBrain>();
        GameObject& hero = scene.CreateObject("Hero");
        target = &hero.transform();
        target->setPosition({3, 0, 5});
        GameObject& v = scene.CreateObject("Vcam");
        vcam = v.AddComponent<VirtualCamera>();
        vcam->follow = target;
        vcam->followOffset = {-8, 12, 0};
        vcam->fieldOfView = 24;
        v.transform().setEulerAngles({50, 90, 0});
    }

    Scene scene;
    Camera* camera = nullptr;
    CameraBrain* brain = nullptr;
    Transform* target = nullptr;
    VirtualCamera* vcam = nullptr;
};

TEST_F(CameraRigTest, TheMainCameraTakesTheFollowOffsetAndLensOfTheLiveVirtualCamera) {
    scene.RunFrame(kFrame);
    const Transform& t = camera->transform();
    EXPECT_EQ(t.position(), Vector3(-5, 12, 5));
    EXPECT_NEAR(std::fabs(glm::dot(t.rotation(), vcam->transform().rotation())), 1, 1e-6f);
    EXPECT_EQ(camera->fieldOfView, 24);
    EXPECT_EQ(brain->fieldOfView(), 24);

    // The target walks on; the camera follows the same frame.
    target->Translate({1, 0, 0}, Space::World);
    scene.RunFrame(kFrame);
    EXPECT_EQ(t.position(), Vector3(-4, 12, 5));

    // A higher priority camera takes over; disabling it hands the shot back.
    GameObject& other = scene.CreateObject("Close");
    auto* close = other.AddComponent<VirtualCamera>();
    close->priority = 20;
    close->fieldOfView = 40;
    other.transform().setPosition({1, 2, 3});
    scene.RunFrame(kFrame);
    EXPECT_EQ(brain->liveCamera(), close);
    EXPECT_EQ(camera->fieldOfView, 40);
    EXPECT_EQ(t.position(), Vector3(1, 2, 3));
    other.SetActive(false);
    scene.RunFrame(kFrame);
    EXPECT_EQ(camera->fieldOfView, 24);
}

TEST_F(CameraRigTest, ShakeIsStillAtZeroGainAndSmoothAndBoundedOtherwise) {
    scene.RunFrame(kFrame);
    const Vector3 rest = camera->transform().position();
    for (int i = 0; i < 30; ++i) {
        scene.RunFrame(kFrame);
        EXPECT_EQ(camera->transform().position(), rest);
    }

    vcam->amplitudeGain = 5;
    vcam->frequencyGain = 1;
    const float bound = 5 * 0.1f * std::sqrt(3.0f);  // gain x amplitude on three axes
    float largestStep = 0, largest = 0;
    scene.RunFrame(kFrame);  // the gain itself jumps; from here on the shake is smooth
    Vector3 previous = camera->transform().position();
    for (int i = 0; i < 600; ++i) {
        scene.RunFrame(kFrame);
        const Vector3 p = camera->transform().position();
        largestStep = std::max(largestStep, glm::length(p - previous));
        largest = std::max(largest, glm::length(p - rest));
        previous = p;
        EXPECT_LE(glm::length(vcam->noiseRotationOffset()), 5 * 0.5f * std::sqrt(3.0f) + 1e-4f);
    }
    // It really shakes, within its amplitude, and moves only a little from frame to frame.
    EXPECT_GT(largest, 0.2f);
    EXPECT_LE(largest, bound + 1e-4f);
    EXPECT_LT(largestStep, 0.25f * largest);

    // Paused: the shake holds still.
    Time::setTimeScale(0);
    scene.RunFrame(kFrame);
    const Vector3 frozen = camera->transform().position();
    scene.RunFrame(kFrame);
    EXPECT_EQ(camera->transform().position(), frozen);
    Time::setTimeScale(1);
}

// An offset in turned axes: with the frame turned a quarter about up, the offset's x is the
// world's -z and its z the world's +x. Aimed at the target, the target sits on the vertical
// centre line at the asked height, and a shake about that aim settles back on it.
TEST_F(CameraRigTest, AFramedOffsetAndAnAimHeightPlaceTheTargetOnThePicture) {
    Screen::SetSize(540, 960);
    vcam->followFrame = {0, 90, 0};
    vcam->followOffset = {14, 28, -30};
    vcam->lookAt = target;
    EXPECT_NEAR(glm::length(vcam->worldFollowOffset() - Vector3(-30, 28, -14)), 0, 1e-4f);
    for (const float y : {0.5f, 0.32f, 0.1f}) {
        SCOPED_TRACE(y);
        vcam->lookAtScreenY = y;
        scene.RunFrame(kFrame);
        const Transform& t = camera->transform();
        EXPECT_NEAR(glm::length(t.position() - (target->position() + Vector3(-30, 28, -14))), 0,
                    1e-3f);
        const Vector3 onScreen = camera->WorldToScreenPoint(target->position());
        EXPECT_NEAR(onScreen.x, 270, 0.5f);
        EXPECT_NEAR(onScreen.y, y * 960, 0.5f);
        EXPECT_NEAR(t.right().y, 0, 1e-5f) << "no roll";
    }
    // With a lagging body the view keeps its direction while the target moves, and the target
    // is back in its place once the body has caught up.
    vcam->followDamping = 0.35f;
    const Quaternion steady = camera->transform().rotation();
    const Vector3 placed = camera->WorldToScreenPoint(target->position());
    target->Translate({0, 0, -3}, Space::World);
    scene.RunFrame(kFrame);
    EXPECT_NEAR(std::fabs(glm::dot(camera->transform().rotation(), steady)), 1, 1e-6f);
    EXPECT_GT(glm::length(camera->WorldToScreenPoint(target->position()) - placed), 5.0f);
    for (int i = 0; i < 120; ++i) {
        scene.RunFrame(kFrame);
    }
    const Vector3 rest = camera->WorldToScreenPoint(target->position());
    EXPECT_NEAR(rest.x, placed.x, 0.5f);
    EXPECT_NEAR(rest.y, placed.y, 0.5f);
    vcam->amplitudeGain = 5;
    float largest = 0;
    for (int i = 0; i < 60; ++i) {
        scene.RunFrame(kFrame);
        const Vector3 p = camera->WorldToScreenPoint(target->position());
        largest = std::max(largest, glm::length(Vector2(p.x - rest.x, p.y - rest.y)));
    }
    EXPECT_GT(largest, 5.0f) << "the picture shakes";
    EXPECT_LT(largest, 200.0f) << "the target stays on the picture";
    vcam->amplitudeGain = 0;
    scene.RunFrame(kFrame);
    const Vector3 still = camera->WorldToScreenPoint(target->position());
    EXPECT_NEAR(still.x, rest.x, 0.5f);
    EXPECT_NEAR(still.y, rest.y, 0.5f);
}

TEST_F(CameraRigTest, TheViewportRayMatchesTheCamerasOwnScreenRay) {
    Screen::SetSize(540, 960);
    scene.RunFrame(kFrame);
    const Transform& t = camera->transform();
    for (const Vector2 viewport : {Vector2(0.5f, 0.5f), Vector2(1, 0.5f), Vector2(0.1f, 0.9f)}) {
        const Camera::Ray own = camera->ScreenPointToRay(viewport * Vector2(540, 960));
        const Ray ours = Physics::ViewportPointToRay(
            t.position(), t.rotation(), camera->fieldOfView, 540.0f / 960.0f, viewport);
        EXPECT_NEAR(glm::length(glm::normalize(own.direction) - ours.direction), 0, 1e-4f)
            << viewport.x << ", " << viewport.y;
    }
}

}  // namespace

}  // namespace vm
