/*
 * Checks how LocalServices presents an advertisement and when its outcome is reported. CardScene
 * wires the component to an inactive card with a text, and gathers outcomes from the callback
 * while Seconds runs frames. Without a render system in the scene a show ends by itself; with an
 * off-screen one the card stays up until it is closed or another show replaces it.
 */
#include "engine/services/local_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/localization.h"
#include "platform/rendering.h"
#include "platform/services.h"

namespace vm {
namespace {

struct CardScene {
    CardScene() {
        // Services are shared by the process, so they are reset both before the scene is built
        // and, in the destructor, while it still exists.
        Services::ResetForTesting();
        GameObject& root = scene.CreateObject("Screens");
        card = &scene.CreateObject("Card", &root.transform());
        card->SetActive(false);
        panel = root.AddComponent<LocalServices>();
        panel->adCard = card;
        panel->adCardText = card->AddComponent<Text>();
    }
    ~CardScene() { Services::ResetForTesting(); }
    void Seconds(float s) {
        // Adding 0.5 rounds to the nearest whole frame, so 0.9 seconds run 54 frames.
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5f); ++i) {
            scene.RunFrame(1.0f / 60.0f);
        }
    }
    // Plays one advertisement; its outcome lands in `outcomes`.
    void Play(bool rewarded, ShowOutcome outcome) {
        panel->PresentAd(rewarded, "unit", outcome,
                         [this](ShowOutcome o) { outcomes.push_back(o); });
    }

    Scene scene;
    GameObject* card = nullptr;
    LocalServices* panel = nullptr;
    std::vector<ShowOutcome> outcomes;
};

TEST(LocalServicesTest, WithoutAScreenAShowEndsByItselfAfterASecond) {
    CardScene c;
    c.Play(true, ShowOutcome::Skip);
    c.Seconds(0.9f);
    EXPECT_TRUE(c.outcomes.empty());
    EXPECT_FALSE(c.card->activeSelf());
    // 54 + 12 = 66 frames, just past the second.
    c.Seconds(0.2f);
    EXPECT_EQ(c.outcomes, std::vector<ShowOutcome>{ShowOutcome::Skip});
    EXPECT_EQ(&LocalServices::Current(), c.panel);
}

TEST(RenderAdCardTest, OnScreenTheCardWaitsForItsCloseButton) {
    std::string error;
    std::unique_ptr<RenderSystem> rs = RenderSystem::CreateOffscreen(270, 480, error);
    ASSERT_TRUE(rs) << error;
    CardScene c;
    c.scene.AddSystem(rs.get());
    c.Play(true, ShowOutcome::Complete);
    // Three times as long as a show lasts without a screen, yet no outcome arrives.
    c.Seconds(3.0f);
    EXPECT_TRUE(c.panel->isAdCardShown());
    EXPECT_TRUE(c.outcomes.empty());
    EXPECT_EQ(c.panel->adCardText->text,
              Localization::GetLocalizedString("Services", "Key_AdCard_Rewarded"));
    c.panel->CloseAdCard();
    EXPECT_FALSE(c.card->activeSelf());
    c.Seconds(0.1f);
    EXPECT_EQ(c.outcomes, std::vector<ShowOutcome>{ShowOutcome::Complete});

    // The next advertisement pushes a card still up away: that one was not watched.
    c.Play(true, ShowOutcome::Complete);
    c.Play(false, ShowOutcome::Complete);
    c.Seconds(0.1f);
    // The first show asked for Complete but is reported as Skip. The second is still up and has
    // reported nothing, so the last entry belongs to the first.
    EXPECT_EQ(c.outcomes.back(), ShowOutcome::Skip);
    EXPECT_TRUE(c.panel->isAdCardShown());
    c.scene.RemoveSystem(rs.get());
}

}  // namespace
}  // namespace vm
