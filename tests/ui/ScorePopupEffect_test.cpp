#include "ui/ScorePopupEffect.h"

#include <gtest/gtest.h>

#include "../flow/game_world.h"
#include "scoring/ScoreManager.h"

namespace vm {
namespace {

using test::GameWorld;

class ScorePopupEffectTest : public testing::Test {
  protected:
    void SetUp() override {
        Screen::SetSize(540, 960);
        GameObject& cam = w.scene.CreateObject("PopupCamera");
        cam.transform().setPosition({0, 10, 0});
        cam.transform().LookAt({10, 0, 0});
        camera = cam.AddComponent<Camera>();
        GameObject& go = w.scene.CreateObject("ScorePopups");
        go.AddComponent<Canvas>();
        go.AddComponent<RectTransform>();
        effect = go.AddComponent<ScorePopupEffect>();
        effect->poolSize = 3;
        effect->worldCamera = camera;
        w.Frame();
    }
    Vector2 SlotPosition(int slot) {
        return effect->slotObject(slot)->GetComponent<RectTransform>()->anchoredPosition;
    }

    GameWorld w;
    Camera* camera = nullptr;
    ScorePopupEffect* effect = nullptr;
};

TEST_F(ScorePopupEffectTest, ACreditedHitShowsItsPointsWhereItHappened) {
    // Before the run nothing is credited, so nothing shows.
    w.score->AddScoreAt(30, {10, 0, 0});
    EXPECT_EQ(effect->busyCount(), 0);

    w.gm->StartGame();
    w.score->AddScoreAt(30, {10, 0, 0});
    ASSERT_EQ(effect->busyCount(), 1);
    EXPECT_EQ(effect->slotLabel(0)->text, "+30");
    EXPECT_TRUE(effect->slotObject(0)->activeSelf());
    // The camera looks at the hit: the middle of the 1080×1920 reference canvas.
    EXPECT_NEAR(SlotPosition(0).x, 540, 2);
    EXPECT_NEAR(SlotPosition(0).y, 960, 2);

    // Behind the camera, or nothing scored: no popup.
    w.score->AddScoreAt(30, {-10, 20, 0});
    w.score->AddScoreAt(0, {10, 0, 0});
    EXPECT_EQ(effect->busyCount(), 1);

    // It rises and fades, then gives its slot back.
    const float startY = effect->slotLabel(0)->GetComponent<RectTransform>()->anchoredPosition.y;
    w.Seconds(0.5f);
    EXPECT_GT(effect->slotLabel(0)->GetComponent<RectTransform>()->anchoredPosition.y, startY);
    w.Seconds(0.5f);
    EXPECT_EQ(effect->busyCount(), 0);
    EXPECT_FALSE(effect->slotObject(0)->activeSelf());
}

TEST_F(ScorePopupEffectTest, PoolIsMadeOnceAndTheOldestGivesWayWhenAllAreBusy) {
    const size_t objects = w.scene.CountObjects();
    ASSERT_EQ(effect->slotCount(), 3);
    EXPECT_EQ(effect->ShowAtCanvas(1, {100, 100}), 0);
    w.Frame();
    EXPECT_EQ(effect->ShowAtCanvas(2, {200, 100}), 1);
    EXPECT_EQ(effect->ShowAtCanvas(3, {300, 100}), 2);
    // A fourth while three are up takes the first one's place.
    EXPECT_EQ(effect->ShowAtCanvas(4, {400, 100}), 0);
    EXPECT_EQ(effect->slotLabel(0)->text, "+4");
    EXPECT_EQ(SlotPosition(0), Vector2(400, 100));
    EXPECT_EQ(effect->busyCount(), 3);
    w.Seconds(1);
    EXPECT_EQ(effect->busyCount(), 0);
    // Freed slots are taken again; nothing new is ever made.
    EXPECT_EQ(effect->ShowAtCanvas(5, {100, 100}), 0);
    EXPECT_EQ(w.scene.CountObjects(), objects);
}

}  // namespace
}  // namespace vm
