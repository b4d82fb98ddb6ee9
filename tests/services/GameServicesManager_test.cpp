/*
 * Checks that run distances reach the leaderboards, that a damaged board file does no harm, and
 * that sign-in decides what is posted and which button shows. Most tests use ServicesWorld, whose
 * constructor already lets half a second pass so that sign-in is answered. Results are read back
 * from the leaderboards file and the analytics events, not from the manager. Tests that need a
 * signed-out player therefore reset the services after the world is built.
 */
#include "services/GameServicesManager.h"

#include <gtest/gtest.h>

#include "services_world.h"

namespace vm {
namespace {

using test::ServicesWorld;

// Distances are posted as whole tenths of a metre, so 3.0 m becomes 30. A location without a board
// of its own, as Desert here, posts to the overall board only. The whole object is compared, so an
// extra board would fail too.
TEST(GameServicesManagerTest, ARunPostsItsTenthsToTheOverallAndItsLocationsBoard) {
    struct Case {
        const char* location;
        float metres;
        nlohmann::json boards;
    };
    const std::vector<Case> cases = {
        // 122.5 tenths: halves go to the even neighbour.
        {"Christmas",
         12.25f,
         {{"leaderboard_distance_table", 122}, {"leaderboard_location_christmas", 122}}},
        {"Basic", 3.0f, {{"leaderboard_distance_table", 30}, {"leaderboard_location_basic", 30}}},
        {"Desert", 7.5f, {{"leaderboard_distance_table", 75}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        ServicesWorld s;
        ASSERT_TRUE(s.gameServices->isSignedIn());
        s.w.gm->StartIntro();
        s.w.gm->StartGame();
        s.w.gm->GameOver();
        // Set after GameOver on purpose: the post happens during the wait below and takes the
        // location and distance it finds then.
        s.w.characters->CurrentLocationName = c.location;
        s.w.score->distance = c.metres;
        s.w.Seconds(1.6f);
        EXPECT_EQ(s.Boards(), c.boards);
    }
}

// A board keeps its highest value, so 4 m (40) does not replace 10 m (100). When the file cannot
// be read, its bytes move to a .bad file beside it and the boards start empty, which is why the
// later 2 m run shows as 20.
TEST(GameServicesManagerTest, BoardsKeepTheBestAndACorruptFileIsKeptAside) {
    ServicesWorld s;
    s.gameServices->AddDistanceToLeaderboard(10.0f, "Basic");
    s.gameServices->AddDistanceToLeaderboard(4.0f, "Basic");
    EXPECT_EQ(s.Boards()["leaderboard_distance_table"], 100);

    const auto path = Paths::DataDirectory() / "leaderboards.json";
    std::string error;
    // The text lacks its last closing brace, so it does not parse as JSON.
    ASSERT_TRUE(WriteFileAtomic(path, "{\"leaderboards\": {\"x\": \"tall\"}", error));
    // Cleared so that the count below covers only the messages caused by the damaged file.
    Log::Clear();
    s.gameServices->AddDistanceToLeaderboard(2.0f, "Basic");
    EXPECT_EQ(s.Boards(), (nlohmann::json{{"leaderboard_distance_table", 20},
                                          {"leaderboard_location_basic", 20}}));
    EXPECT_EQ(test::ReadFileText(path.string() + ".bad"), "{\"leaderboards\": {\"x\": \"tall\"}");
    int lines = 0;
    for (const LogLine& line : Log::Lines()) {
        lines += line.text.find("leaderboards file") != std::string::npos;
    }
    EXPECT_EQ(lines, 1);
}

TEST(GameServicesManagerTest, WithoutSignInNothingIsPostedShownOrReported) {
    test::WorldOptions o = ServicesWorld::Defaults();
    ServicesWorld s(o);
    Services::ResetForTesting();  // a platform where nobody signed in
    // Must follow the reset, so that the answer is set on the fresh platform and not on the one
    // just dropped.
    LocalServices::Current().signIn = SignInOutcome::Cancel;
    ASSERT_FALSE(s.gameServices->isSignedIn());
    s.RunToGameOver();
    s.gameServices->ShowLeaderboard();
    s.gameServices->UnlockAchievement();
    s.w.Seconds(0.5f);
    EXPECT_FALSE(FileExists(Paths::DataDirectory() / "leaderboards.json"));
    EXPECT_TRUE(s.Events("event_show_leaderboard").empty());
}

TEST(GameServicesManagerTest, SignInSwitchesTheButtonsAndAsksOnlyOnceAtStartUp) {
    ServicesWorld s(test::WithScreens(ServicesWorld::Defaults()));
    GameObject& enter = s.w.scene.CreateObject("Enter");
    GameObject& board = s.w.scene.CreateObject("Board");
    // Bare objects stand in for the two buttons. They have to be in place before the sign-in is
    // answered, as the answer switches one on and the other off.
    s.w.ui->buttonEnterGameServices = &enter;
    s.w.ui->buttonShowLeaderboard = &board;

    // A fresh platform where nobody signed in yet (its analytics answers its check anew).
    Services::ResetForTesting();
    Services::Analytics().CheckAndFixDependencies({});
    LocalServices::Current().signIn = SignInOutcome::Cancel;
    s.gameServices->EnterToGameServices(true);
    s.w.Seconds(0.5f);
    EXPECT_TRUE(enter.activeSelf());
    EXPECT_FALSE(board.activeSelf());

    // Turned down once, start-up no longer asks, even when the player would now say yes.
    LocalServices::Current().signIn = SignInOutcome::Succeed;
    s.gameServices->EnterToGameServices(true);
    s.w.Seconds(0.5f);
    EXPECT_FALSE(s.gameServices->isSignedIn());
    // The button always asks.
    s.gameServices->EnterToGameServices(false);
    // The platform's answer is the same as in the start-up call before; only the argument differs,
    // so the success shows that a press on the button ignores the earlier refusal.
    s.w.Seconds(0.5f);
    EXPECT_TRUE(s.gameServices->isSignedIn());
    EXPECT_FALSE(enter.activeSelf());
    EXPECT_TRUE(board.activeSelf());

    s.gameServices->ShowLeaderboard();
    const auto shown = s.Events("event_show_leaderboard");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0]["params"].contains("BestDistance"));
}

// Builds a bare scene instead of ServicesWorld, so there is no UI to update when the answer comes.
// Both a success and a cancel have to get through without it.
TEST(GameServicesManagerTest, SignInWithoutAUIManagerDoesNotCrash) {
    std::string root = (std::filesystem::temp_directory_path() / "vm-gs-XXXXXX").string();
    // mkdtemp writes the final folder name over the X characters in place, so the string must be
    // writable and afterwards holds the real path.
    ASSERT_TRUE(mkdtemp(root.data()));
    Paths::Configure(root);
    Scene scene;
    Services::ResetForTesting();
    GameObject& go = scene.CreateObject("GameServices");
    auto* manager = go.AddComponent<GameServicesManager>();
    // Thirty frames of 1/60 s make half a second, enough for the sign-in to be answered.
    for (int i = 0; i < 30; ++i) {
        scene.RunFrame(1.0f / 60.0f);
    }
    EXPECT_TRUE(manager->isSignedIn());
    // Called directly, since the sign-in above succeeded and would not reach the cancelled case.
    manager->OnSignInResult(SignInStatus::Canceled);
    Services::ResetForTesting();
    Paths::Configure(std::nullopt);
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace vm
