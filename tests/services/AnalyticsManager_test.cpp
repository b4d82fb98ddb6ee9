/*
 * Plays a run through a test world and compares the lines that analytics writes character for
 * character, so field order, number formatting and the order of events are all pinned. One test
 * takes the events that the game flow sends by itself; the other calls the send methods on a
 * manager added by hand. The second depends on when frames run, because events sent before the
 * dependency check has answered must wait and then be written ahead of later ones.
 */
#include "services/AnalyticsManager.h"

#include <gtest/gtest.h>

#include "services_world.h"

namespace vm {
namespace {

using test::ServicesWorld;

TEST(AnalyticsManagerTest, APauseStartsTheLevelAgainAndTheEndCarriesTheRunInOrder) {
    ServicesWorld s;
    s.w.settings->mainCameraFOV = 30.5f;
    s.w.gm->StartIntro();
    s.w.gm->StartGame();
    s.w.gm->PauseGame();
    s.w.gm->ResumeGame();
    s.w.Seconds(0.5f);
    s.w.score->coinsPerGame = 4;
    s.w.score->scorePerGame = 90;
    s.w.gm->GameOver();
    // The run's own figures, set after the clock and the grandma had their say.
    s.w.difficulty->secondsPassed = 37.5f;
    s.w.score->distance = 12.5f;
    // The end event is put together during this wait and not inside GameOver(), which is why the
    // time and distance set just above still reach it.
    s.w.Seconds(1.6f);
    ASSERT_EQ(s.w.gm->GameState(), GameState::GameOver);

    const auto events = s.Events();
    ASSERT_EQ(events.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(events[i].dump(),
                  R"({"event":"level_start","params":{"level_name":"Basic","CameraFOV":30.5,)"
                  R"("CameraAngle":14.0}})");
    }
    // 37.5 s and 12.5 m round to the even neighbours 38 and 12; one game of ten was used.
    EXPECT_EQ(
        events[2].dump(),
        R"({"event":"level_end","params":{"level_name":"Basic","CoinsByLevel":4,"score":90,)"
        R"("LevelTime":38,"LevelDistance":12,"PlayedCharacter":"ID_Superman","GamesLeft":9}})");
}

TEST(AnalyticsManagerTest, EventsBeforeTheDependencyCheckAreKeptInOrder) {
    test::GameWorld w;
    GameObject& go = w.scene.CreateObject("Analytics");
    auto* analytics = go.AddComponent<AnalyticsManager>();
    analytics->SendEventToAnalyticsWithNumberParametr("first", "N", 1);
    analytics->SendEventToAnalyticsUnlockCharacter("ID_Cookie", 100, 50, 130, 70, 2, 1);
    const auto path = Paths::DataDirectory() / "analytics.jsonl";
    EXPECT_FALSE(FileExists(path));
    w.Seconds(0.5f);
    ASSERT_TRUE(analytics->isDependencyCheckDone());
    // No frame runs between this call and the read below, so once the check is done an event has
    // to reach the file within the call itself.
    analytics->SendEventToAnalyticsWithNumberParametr("third", "N", 3);
    EXPECT_EQ(test::ReadFileText(path),
              "{\"event\":\"first\",\"params\":{\"N\":1}}\n"
              "{\"event\":\"event_unlock_character\",\"params\":{\"Character\":\"ID_Cookie\","
              "\"PriceCoin\":100,\"PriceScore\":50,\"CoinOnAccount\":130,\"ScoreOnAccount\":70,"
              "\"CountOpenCharacters\":2,\"CountOpenCharactersOnLocation\":1}}\n"
              "{\"event\":\"third\",\"params\":{\"N\":3}}\n");
}

}  // namespace
}  // namespace vm
