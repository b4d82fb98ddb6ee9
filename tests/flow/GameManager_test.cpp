/*
 * Runs the game manager inside a small game world and checks its states, its saves, the refill of
 * games and the timing of ads. A test usually fills a WorldOptions with a saved record, builds a
 * GameWorld, which starts up from that record, calls operations on w.gm and then compares the
 * raised events, the record in memory and the file read back with ReadSave. Two clocks move apart
 * from each other: Seconds and Frame run game frames and drive delays, while Clock::AdvanceMinutes
 * moves the calendar time that refills are counted in. Run events, log, time scale and game count
 * outlive a world, so tests must not lean on what an earlier one left.
 */
#include "flow/GameManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/RunEvents.h"
#include "game_world.h"

namespace vm {
namespace {

using test::GameWorld;
using test::kNow;
using test::WithScreens;
using test::WorldOptions;
using S = GameState;

// Refill times are stored in clock ticks, so minutes are multiplied by this before they are added
// to kNow. It is 64 bits wide, which keeps the products below out of int arithmetic.
constexpr int64_t kMinute = Clock::TicksPerMinute;

class GameManagerTest : public testing::Test {
  protected:
    // Several tests search the log for a message; without this a line from an earlier test could
    // satisfy them.
    void SetUp() override { Log::Clear(); }
};

// Builds a saved record with one hero whose cap of 10 and period of 30 minutes equal the
// catalogue's, so start-up leaves them as they are. Passing trained as false makes the first
// StartGame go through the training pause.
GeneralGameData WithAllowance(int gamesLeft, bool trained = true) {
    GeneralGameData d;
    d.SelectedCharacterID = "ID_Superman";
    d.NotNeedTraining = trained;
    CharacterFeaturesToPlay e;
    e.CharacterID = "ID_Superman";
    e.GamesLeft = gamesLeft;
    e.MaximumGames = 10;
    e.MinutesToAddGame = 30;
    // A clock that ran long ago would refill at start-up; this one started just now.
    e.TimePlayToAddGame = kNow;
    d.CharacterFeaturesList.push_back(e);
    return d;
}

// Each case gets a world of its own and compares the full list of raised states, so a repeated or
// missing event fails as well as a wrong one. The final state is checked apart from the events,
// since an empty list alone does not tell where the game stands.
TEST_F(GameManagerTest, StateEventsOfTheOperations) {
    struct Case {
        const char* name;
        GeneralGameData saved;
        std::function<void(GameManager&)> act;
        std::vector<S> events;
        S finalState;
    };
    const std::vector<Case> cases = {
        {"intro twice raises once",
         WithAllowance(10),
         [](GameManager& gm) {
             gm.StartIntro();
             gm.StartIntro();
         },
         {S::Intro},
         S::Intro},
        {"prepare while prepared raises nothing",
         WithAllowance(10),
         [](GameManager& gm) { gm.PrepareGame(); },
         {},
         S::Prepare},
        {"start from intro",
         WithAllowance(10),
         [](GameManager& gm) {
             gm.StartIntro();
             gm.StartGame();
         },
         {S::Intro, S::Playing},
         S::Playing},
        {"first run ever trains: playing then paused",
         WithAllowance(10, false),
         [](GameManager& gm) { gm.StartGame(); },
         {S::Playing, S::Paused},
         S::Paused},
        {"no games left refuses",
         WithAllowance(0),
         [](GameManager& gm) { gm.StartGame(); },
         {},
         S::Prepare},
        {"pause and resume",
         WithAllowance(10),
         [](GameManager& gm) {
             gm.StartGame();
             gm.PauseGame();
             gm.ResumeGame();
         },
         {S::Playing, S::Paused, S::Playing},
         S::Playing},
        {"end of a run",
         WithAllowance(10),
         [](GameManager& gm) {
             gm.StartGame();
             // The operation goes no further than PreGameOver; GameOver follows after a delay, and
             // no time passes in this test.
             gm.GameOver();
         },
         {S::Playing, S::PreGameOver},
         S::PreGameOver},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldOptions o;
        o.saved = c.saved;
        GameWorld w(o);
        // Taking the events also empties the list, so the next comparison sees just what the case
        // raised.
        EXPECT_TRUE(w.TakeEvents().empty()) << "start-up announces nothing";
        c.act(*w.gm);
        EXPECT_EQ(w.TakeEvents(), c.events);
        EXPECT_EQ(w.gm->GameState(), c.finalState);
    }
}

// The hero counts as untrained here, so a refusal that came too late would show: the training
// flag, the panel and the stopped time would all have changed.
TEST_F(GameManagerTest, RefusalWithoutGamesChangesNothing) {
    for (bool hasEntry : {true, false}) {
        SCOPED_TRACE(hasEntry ? "0 games left" : "no allowance entry");
        WorldOptions o;
        o.saved = WithAllowance(0, false);
        if (!hasEntry) {
            // A hero that is neither free nor unlocked gets no entry at start-up.
            o.saved->SelectedCharacterID = "ID_ChristmasDeer";
            // Choosing a locked hero is not enough, as the record would still hold the first
            // hero's entry; with the list cleared the lookup for the selected hero finds nothing.
            o.saved->CharacterFeaturesList.clear();
        }
        GameWorld w(WithScreens(o));
        w.gm->StartGame();
        EXPECT_EQ(w.gm->GameState(), S::Prepare);
        EXPECT_TRUE(w.TakeEvents().empty());
        EXPECT_FALSE(w.gm->_generalGameData.NotNeedTraining);
        EXPECT_FALSE(w.training->activeSelf());
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    }
}

// StartGame sets the flag in memory and stops time and sound, but the file keeps false until
// GameOver saves. A game closed during the training would therefore load as untrained and show it
// again.
TEST_F(GameManagerTest, FirstRunShowsTrainingAndSavesTheFlagWithTheRun) {
    WorldOptions o;
    o.saved = WithAllowance(10, false);
    GameWorld w(WithScreens(o));
    w.gm->StartGame();
    EXPECT_TRUE(w.gm->_generalGameData.NotNeedTraining);
    EXPECT_TRUE(w.training->activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    EXPECT_FLOAT_EQ(AudioManager::GlobalVolume(), 0.0f);
    EXPECT_FALSE(w.ReadSave()->NotNeedTraining) << "the flag waits for the next save";

    // Training ends through its own operation, which hides the panel and brings back time, sound
    // and the Playing state.
    w.gm->CompleteTraining();
    EXPECT_FALSE(w.training->activeSelf());
    EXPECT_EQ(w.gm->GameState(), S::Playing);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(AudioManager::GlobalVolume(), 1.0f) << "the settings' volume is back";
    w.gm->GameOver();
    EXPECT_TRUE(w.ReadSave()->NotNeedTraining);
}

// Follows one run from the intro to the next preparation. The starting totals differ from zero and
// from each other, so a total that was overwritten instead of added to, or mixed up with another,
// gives a wrong number.
TEST_F(GameManagerTest, AWholeRunIsSavedAndTheGameOverScreenFollows) {
    WorldOptions o;
    o.saved = WithAllowance(10);
    o.saved->TotalCoins = 7;
    o.saved->TotalScore = 100;
    o.saved->DistanceFromInstallGame = 42;
    GameWorld w(WithScreens(o));
    EXPECT_EQ(w.score->coins, 7);

    w.gm->StartIntro();
    w.gm->StartGame();
    EXPECT_TRUE(w.moveStick->activeSelf());
    w.score->AddScore(25);
    w.score->AddCoin();
    // Calendar time is moved so that the stamp written at the run's end can be told from the kNow
    // already in the record.
    Clock::AdvanceMinutes(2);
    w.Seconds(2.0f);
    w.difficulty->secondsPassed = 2.0f;
    // The grandma reports her walk every frame: the run's distance is the last report.
    w.score->SetDistance(12.5f);
    w.gm->GameOver();
    EXPECT_FALSE(w.moveStick->activeSelf());
    EXPECT_TRUE(w.capture->needScreenshotWithUI());
    EXPECT_EQ(w.gm->GameState(), S::PreGameOver);

    // Coins go from 7 to 8 and score from 100 to 125, while the counters since installation began
    // at 0 and hold this run's 1 and 25 alone. The best distance takes the run's 12.5.
    const GeneralGameData saved = *w.ReadSave();
    EXPECT_EQ(saved.CountPlayedGamesFromInstallGame, 1);
    EXPECT_EQ(saved.TotalCoins, 8);
    EXPECT_EQ(saved.TotalScore, 125);
    EXPECT_FLOAT_EQ(saved.TotalBestDistance, 12.5f);
    EXPECT_EQ(saved.CoinsFromInstallGame, 1);
    EXPECT_EQ(saved.ScoreFromInstallGame, 25);
    // The run's 12.5 is not added here; the saved 42 passes through unchanged.
    EXPECT_EQ(saved.DistanceFromInstallGame, 42);
    EXPECT_FLOAT_EQ(saved.TimeInSecondsOnLevelFromInstallGame, 2.0f);
    ASSERT_EQ(saved.CharacterFeaturesList.size(), 1u);
    const CharacterFeaturesToPlay& e = saved.CharacterFeaturesList[0];
    // The run cost one of the ten games. The allowance had been full until then, so its refill
    // clock starts now.
    EXPECT_EQ(e.GamesLeft, 9);
    EXPECT_EQ(e.TimePlayToAddGame, kNow + 2 * kMinute) << "the refill starts at the run's end";
    EXPECT_EQ(e.TimeLastGame, kNow + 2 * kMinute);
    EXPECT_EQ(GameManager::GameCount(), 1);

    // The steps of 1.4 and 0.2 seconds lie on either side of the 1.5 second delay, so the screen
    // may come neither early nor much too late.
    w.Seconds(1.4f);
    EXPECT_EQ(w.gm->GameState(), S::PreGameOver);
    w.Seconds(0.2f);
    EXPECT_EQ(w.gm->GameState(), S::GameOver);
    EXPECT_TRUE(w.gameOverPanel->activeSelf());

    // The world is put out of order on purpose, with the difficulty raised, grandma moved and dead
    // and the player away from the origin, so the checks after PrepareGame can pass only if it
    // really resets them.
    w.difficulty->difficultyByTime = 2.0f;
    w.grandMa->transform().setPosition(Vector3(40, 0, 1));
    w.grandMa->isDead = true;
    w.player->transform().setPosition(Vector3(9, 0, -3));
    w.gm->PrepareGame();
    // She returns to x 3, the start position, which the run must not have altered either.
    EXPECT_EQ(w.grandMa->transform().position(), Vector3(3, 0, 1));
    EXPECT_FALSE(w.grandMa->isDead);
    EXPECT_EQ(w.player->transform().position(), Vector3(0, 0, 0));
    EXPECT_EQ(w.gm->startGamePosition, Vector3(3, 0, 1));
    EXPECT_EQ(w.gm->GameState(), S::Prepare);
    EXPECT_FALSE(w.gameOverPanel->activeSelf());
    EXPECT_EQ(w.score->scorePerGame, 0);
    EXPECT_EQ(w.score->coinsPerGame, 0);
    EXPECT_EQ(w.scoreText->text, "125") << "the main screen shows the account";
    EXPECT_FLOAT_EQ(w.difficulty->difficultyByTime, 1.0f);
    EXPECT_FLOAT_EQ(w.difficulty->secondsPassed, 0.0f);
}

// One game is left, and the run uses it up. From then on the hero lies idle and StartGame is
// refused until a refill adds a game.
TEST_F(GameManagerTest, TheLastGameLeavesTheHeroLyingUntilAGameComesBack) {
    WorldOptions o;
    o.saved = WithAllowance(1);
    GameWorld w(o);
    w.PlayRun();
    EXPECT_EQ(w.gm->GetGamesLeftByCharacterID("ID_Superman"), 0);
    EXPECT_TRUE(w.player->isLyingIdle());
    w.gm->StartGame();
    EXPECT_EQ(w.gm->GameState(), S::Prepare);

    // One full period of 30 minutes yields exactly one game. The argument true also saves it,
    // which the file read next confirms.
    Clock::AdvanceMinutes(30);
    w.gm->ProcessAddingGamesToCharacters(true);
    EXPECT_EQ(w.ReadSave()->CharacterFeaturesList[0].GamesLeft, 1);
    w.gm->StartGame();
    EXPECT_EQ(w.gm->GameState(), S::Playing);
    w.gm->GameOver();
    // PrepareGame is called after the 1.5 second delay has run out, so the run is fully over.
    w.Seconds(1.6f);
    w.gm->PrepareGame();
    EXPECT_TRUE(w.player->isLyingIdle());
}

// An interstitial falls due after three runs and is shown by PrepareGame. With the rewarded ad
// after run 3 the due one is held back for that run without restarting the count: it comes after
// run 4, and the next three runs later, after 7.
TEST_F(GameManagerTest, InterstitialCadenceOverNineRuns) {
    struct Case {
        const char* name;
        bool showAds;
        int rewardedAfterRun;  // 0: none
        float primaryLoadSeconds;
        std::vector<int> primaryShowsAfter;
        std::vector<int> fallbackShowsAfter;
    };
    const std::vector<Case> cases = {
        {"primary ready", true, 0, 0.5f, {3, 6, 9}, {}},
        {"primary never ready", true, 0, 1e6f, {}, {3, 6, 9}},
        {"rewarded ad after run 3", true, 3, 0.5f, {4, 7}, {}},
        {"ads off", false, 0, 0.5f, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldOptions o;
        o.saved = WithAllowance(10);
        // A load time of a million seconds never ends within nine short runs, so the primary
        // network stays unready and the fallback has to take each turn.
        o.primaryLoadSeconds = c.primaryLoadSeconds;
        GameWorld w(o);
        w.gm->showAds = c.showAds;
        EXPECT_EQ(w.gm->gameCountAfterAds(), 0);
        std::vector<int> primary, fallback;
        for (int run = 1; run <= 9; ++run) {
            w.gm->StartGame();
            w.Seconds(1.0f);
            w.gm->GameOver();
            w.Seconds(1.6f);
            if (run == c.rewardedAfterRun) {
                // The flag must be set before PrepareGame, which reads it to decide about the ad
                // and clears it again.
                w.gm->whatchedRewardedAdInLastGame = true;
            }
            // Counting just before and after PrepareGame ties each ad to the run it followed; an
            // ad shown at another moment would appear in neither list.
            const int p = w.primary->interstitialShownCount();
            const int f = w.fallback->interstitialShownCount();
            w.gm->PrepareGame();
            if (w.primary->interstitialShownCount() > p) {
                primary.push_back(run);
            }
            if (w.fallback->interstitialShownCount() > f) {
                fallback.push_back(run);
            }
            EXPECT_FALSE(w.gm->whatchedRewardedAdInLastGame);
            // Games come back between runs so that nine fit in an allowance of ten.
            w.gm->GetCharacterFeaturesToPlayByCharacterID("ID_Superman")->GamesLeft = 10;
        }
        EXPECT_EQ(primary, c.primaryShowsAfter);
        EXPECT_EQ(fallback, c.fallbackShowsAfter);
        // The total goes on through all nine runs, whereas the count since the last ad starts
        // again when one is shown.
        EXPECT_EQ(GameManager::GameCount(), 9);
    }
}

// GameCount is static and survives the first world, so the second pass fails unless start-up sets
// the count back to 0.
TEST_F(GameManagerTest, CountersStartAtZeroAtEveryApplicationStart) {
    for (int start = 0; start < 2; ++start) {
        WorldOptions o;
        o.saved = WithAllowance(10);
        GameWorld w(o);
        EXPECT_EQ(GameManager::GameCount(), 0);
        EXPECT_EQ(w.gm->gameCountAfterAds(), 0);
        w.PlayRun();
        w.PlayRun();
        EXPECT_EQ(GameManager::GameCount(), 2);
        EXPECT_EQ(w.gm->gameCountAfterAds(), 2);
    }
}

// RefillEntry adds one game per whole period elapsed, up to the cap, and moves the clock on by the
// periods it used. After 75 minutes two periods of 30 have passed: with three games missing both
// count, the clock moves by 60 and the last 15 minutes are kept. With one missing, one game is
// added and the clock moves by 30.
TEST_F(GameManagerTest, RefillOfOneEntry) {
    struct Case {
        const char* name;
        int gamesLeft;
        int maximum;
        int minutesToAdd;
        int64_t clockStart;
        int64_t now;
        int expectGames;
        int64_t expectClock;
        // True means that games were added. Moving the clock alone, as when it ran backwards or
        // had never started, does not count as a change.
        bool expectChanged;
    };
    const int64_t t = kNow;
    // With the lowest and highest ticks as start and now, the elapsed time does not fit in 64
    // signed bits, so a plain subtraction would overflow.
    const int64_t kMin = std::numeric_limits<int64_t>::min();
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    // A clock start of 0 means it never ran: it is set to now and no time is credited. In the
    // huge-cap cases the missing games number 4294967295, the distance between the two int32
    // limits, which does not fit in an int32 either. With a period of one minute all of them are
    // added, and the result lands on the upper limit.
    const std::vector<Case> cases = {
        {"75 minutes, 1 missing", 9, 10, 30, t, t + 75 * kMinute, 10, t + 30 * kMinute, true},
        {"75 minutes, 3 missing", 7, 10, 30, t, t + 75 * kMinute, 9, t + 60 * kMinute, true},
        {"29:59", 9, 10, 30, t, t + 30 * kMinute - Clock::TicksPerSecond, 9, t, false},
        {"exactly 30 minutes", 9, 10, 30, t, t + 30 * kMinute, 10, t + 30 * kMinute, true},
        // Set back: the refill starts over from now instead of waiting the time out.
        {"clock went backwards", 5, 10, 30, t, t - 90 * kMinute, 5, t - 90 * kMinute, false},
        {"clock never started, empty", 0, 10, 30, 0, t, 10, t, false},
        {"clock never started, 3 left", 3, 10, 30, 0, t, 3, t, false},
        {"full stays full", 10, 10, 30, t, t + 600 * kMinute, 10, t, false},
        {"no refill period", 0, 10, 0, t, t + 600 * kMinute, 0, t, false},
        {"negative refill period", 0, 10, -30, t, t + 600 * kMinute, 0, t, false},
        // Values only a corrupt or foreign save holds: nothing may overflow.
        {"start at the lowest tick", 0, 10, 1, kMin + 1, t, 10, kMin + 1 + 10 * kMinute, true},
        {"start in the far future", 0, 10, 1, kMax, t, 0, t, false},
        {"huge caps", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
         std::numeric_limits<int32_t>::max(), kMin + 1, kMax,
         std::numeric_limits<int32_t>::min() + 7,
         kMin + 1 + 7 * int64_t{std::numeric_limits<int32_t>::max()} * kMinute, true},
        {"huge caps, one-minute period", std::numeric_limits<int32_t>::min(),
         std::numeric_limits<int32_t>::max(), 1, kMin + 1, kMax,
         std::numeric_limits<int32_t>::max(), kMin + 1 + int64_t{4294967295} * kMinute, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterFeaturesToPlay e;
        e.CharacterID = "ID_Superman";
        e.GamesLeft = c.gamesLeft;
        e.MaximumGames = c.maximum;
        e.MinutesToAddGame = c.minutesToAdd;
        e.TimePlayToAddGame = c.clockStart;
        // The flag goes in as false, so the cases that add nothing show that the refill leaves it
        // so.
        bool changed = false;
        GameManager::RefillEntry(e, c.now, changed);
        EXPECT_EQ(e.GamesLeft, c.expectGames);
        EXPECT_EQ(e.TimePlayToAddGame, c.expectClock);
        EXPECT_EQ(changed, c.expectChanged);
        // A refill may not lift the count over the cap. The larger of the two is taken because an
        // entry can already stand above its cap.
        EXPECT_LE(e.GamesLeft, std::max(c.maximum, c.gamesLeft));
    }
}

TEST_F(GameManagerTest, RefillSavesOnlyWhenSomethingWasAdded) {
    WorldOptions o;
    o.saved = WithAllowance(9);
    GameWorld w(o);
    // The file written for the world is deleted, so its return can be used as the sign of a save.
    std::filesystem::remove(SaveDataSerial::SaveFilePath());

    Clock::AdvanceMinutes(29);
    w.gm->ProcessAddingGamesToCharacters(true);
    EXPECT_FALSE(FileExists(SaveDataSerial::SaveFilePath())) << "nothing added, nothing saved";

    // The 29 minutes before still count: together with this one they make a full period, so the
    // call above must not have restarted the clock.
    Clock::AdvanceMinutes(1);
    w.gm->ProcessAddingGamesToCharacters(true);
    ASSERT_TRUE(FileExists(SaveDataSerial::SaveFilePath()));
    EXPECT_EQ(w.ReadSave()->CharacterFeaturesList[0].GamesLeft, 10);

    // The entry is now full at 10 of 10, so a further call has nothing to add and must not write
    // the file.
    std::filesystem::remove(SaveDataSerial::SaveFilePath());
    w.gm->ProcessAddingGamesToCharacters(true);
    EXPECT_FALSE(FileExists(SaveDataSerial::SaveFilePath())) << "a second refill finds nothing";
}

TEST_F(GameManagerTest, StartUpRefillsForTheTimeTheGameWasClosed) {
    WorldOptions o;
    o.saved = WithAllowance(4);
    // 65 minutes hold two periods of 30. Four games become six, and the clock moves up to 5
    // minutes before now, so the next game is 25 minutes away.
    o.saved->CharacterFeaturesList[0].TimePlayToAddGame = kNow - 65 * kMinute;
    GameWorld w(o);
    const CharacterFeaturesToPlay* e = w.gm->GetCharacterFeaturesToPlayByCharacterID("ID_Superman");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GamesLeft, 6);
    EXPECT_EQ(e->TimePlayToAddGame, kNow - 5 * kMinute);
}

TEST_F(GameManagerTest, StartUpRepairsUnlocksAndSkipsUnknownHeroes) {
    WorldOptions o;
    GeneralGameData d;
    // Old records list unlocked heroes by number. Start-up turns these into ids and skips 7, for
    // which the catalogue has no hero.
    d.UnlockedCharactersSeqNumbers = std::vector<int32_t>{0, 7, 2};
    d.SelectedCharacterSeqNumber = 7;  // no such hero: the id lookup yields ""
    CharacterFeaturesToPlay gone;
    gone.CharacterID = "ID_Gone";
    gone.GamesLeft = 2;
    gone.MaximumGames = 5;
    gone.MinutesToAddGame = 60;
    gone.TimePlayToAddGame = kNow;
    d.CharacterFeaturesList.push_back(gone);
    // An entry without an id must not stop start-up, nor be found when the empty id is looked up
    // below.
    d.CharacterFeaturesList.push_back(CharacterFeaturesToPlay{});  // a null id
    o.saved = d;
    GameWorld w(o);

    const GeneralGameData& r = w.gm->_generalGameData;
    const std::vector<std::optional<std::string>> ids = {"ID_Plain", "ID_ChristmasDeer"};
    EXPECT_EQ(r.UnlockedCharactersID, ids) << "numbers 0 and 2 in order; 7 names no hero";
    EXPECT_EQ(w.characters->CurrentCharacterID, "ID_Superman") << "unknown selection falls back";
    EXPECT_EQ(w.gm->GetGamesLeftByCharacterID("ID_Plain"), 10);
    EXPECT_EQ(w.gm->GetGamesLeftByCharacterID("ID_ChristmasDeer"), 10);
    EXPECT_EQ(w.gm->GetGamesLeftByCharacterID("ID_Superman"), 10) << "free heroes get an entry";
    EXPECT_FALSE(w.gm->isCharacterUnlockedByID("ID_Superman")) << "but are not unlocked";
    EXPECT_EQ(w.gm->GetCharacterFeaturesToPlayByCharacterID(""), nullptr);
    const CharacterFeaturesToPlay* kept = w.gm->GetCharacterFeaturesToPlayByCharacterID("ID_Gone");
    ASSERT_NE(kept, nullptr) << "an unknown hero's entry stays in the record untouched";
    EXPECT_EQ(kept->MaximumGames, 5);
    // The two odd entries from the file plus one each for the two unlocked heroes and the free
    // one.
    EXPECT_EQ(r.CharacterFeaturesList.size(), 5u);
    w.gm->StartGame();
    EXPECT_EQ(w.gm->GameState(), S::Paused) << "start-up went through: the first run trains";
}

// The saved count of 12 is under the saved cap of 15, so the check on load leaves it. The
// catalogue's cap of 10 is copied in later and does not cut it, so lowering a cap takes no games
// from a player.
TEST_F(GameManagerTest, CatalogueChangesReachOldEntries) {
    WorldOptions o;
    o.saved = WithAllowance(12);
    o.saved->CharacterFeaturesList[0].MaximumGames = 15;
    o.saved->CharacterFeaturesList[0].MinutesToAddGame = 5;
    GameWorld w(o);
    const CharacterFeaturesToPlay* e = w.gm->GetCharacterFeaturesToPlayByCharacterID("ID_Superman");
    EXPECT_EQ(e->MaximumGames, 10);
    EXPECT_EQ(e->MinutesToAddGame, 30);
    EXPECT_EQ(e->GamesLeft, 12) << "not clamped to a lowered cap";
}

// What each value a file may hold but the game never writes reads as after start-up.
TEST_F(GameManagerTest, InsaneSaveValuesAreMadeSaneOnLoad) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
    // The write function spoils one value of a sound record before start-up, and the check looks
    // at the same record after it. Each case gets a fresh world.
    struct Case {
        const char* name;
        std::function<void(GeneralGameData&, CharacterFeaturesToPlay&)> write;
        std::function<void(const GameWorld&, const CharacterFeaturesToPlay&)> check;
    };
    const Case cases[] = {
        {"negative games left", [](auto&, auto& e) { e.GamesLeft = -5; },
         [](auto&, auto& e) { EXPECT_EQ(e.GamesLeft, 0); }},
        {"more games than the cap", [](auto&, auto& e) { e.GamesLeft = 50; },
         [](auto&, auto& e) { EXPECT_EQ(e.GamesLeft, 10); }},
        {"games left at the int limit", [](auto&, auto& e) { e.GamesLeft = kIntMax; },
         [](auto&, auto& e) { EXPECT_EQ(e.GamesLeft, 10); }},
        {"a negative cap holds no games",
         [](auto&, auto& e) {
             e.MaximumGames = -3;
             // The count is limited by the saved cap before the catalogue's cap replaces it. A cap
             // of -3 is taken as 0, so the 4 games are lost even though the cap ends up at 10.
             e.GamesLeft = 4;
         },
         [](auto&, auto& e) {
             EXPECT_EQ(e.GamesLeft, 0);
             EXPECT_EQ(e.MaximumGames, 10) << "the catalogue's cap, copied in after";
         }},
        {"best distance NaN", [](auto& d, auto&) { d.TotalBestDistance = kNaN; },
         [](auto& w, auto&) {
             // The score keeper has a copy of its own, so both the record and the copy are checked
             // for a value that would spoil later comparisons.
             EXPECT_EQ(w.gm->_generalGameData.TotalBestDistance, 0.0f);
             EXPECT_EQ(w.score->bestDistance, 0.0f);
         }},
        {"best distance infinite", [](auto& d, auto&) { d.TotalBestDistance = kInf; },
         [](auto& w, auto&) { EXPECT_EQ(w.score->bestDistance, 0.0f); }},
        {"seconds played minus infinity",
         [](auto& d, auto&) { d.TimeInSecondsOnLevelFromInstallGame = -kInf; },
         [](auto& w, auto&) {
             EXPECT_EQ(w.gm->_generalGameData.TimeInSecondsOnLevelFromInstallGame, 0.0f);
         }},
        {"seconds played NaN", [](auto& d, auto&) { d.TimeInSecondsOnLevelFromInstallGame = kNaN; },
         [](auto& w, auto&) {
             EXPECT_EQ(w.gm->_generalGameData.TimeInSecondsOnLevelFromInstallGame, 0.0f);
         }},
        {"refill clock ten minutes ahead",
         [](auto&, auto& e) {
             e.GamesLeft = 3;
             // A start that lies ahead is moved to now; otherwise the next game would be 40
             // minutes away instead of 30.
             e.TimePlayToAddGame = kNow + 10 * kMinute;
         },
         [](auto&, auto& e) { EXPECT_EQ(e.TimePlayToAddGame, kNow); }},
        {"refill clock at the tick limit",
         [](auto&, auto& e) {
             e.GamesLeft = 3;
             e.TimePlayToAddGame = std::numeric_limits<int64_t>::max();
         },
         [](auto&, auto& e) {
             EXPECT_EQ(e.TimePlayToAddGame, kNow);
             EXPECT_EQ(e.GamesLeft, 3);
         }},
        {"a sane entry is left alone",
         [](auto&, auto& e) {
             // The counter-example: 10 minutes are less than a period, so neither the count nor
             // the clock may move.
             e.GamesLeft = 7;
             e.TimePlayToAddGame = kNow - 10 * kMinute;
         },
         [](auto&, auto& e) {
             EXPECT_EQ(e.GamesLeft, 7);
             EXPECT_EQ(e.TimePlayToAddGame, kNow - 10 * kMinute);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldOptions o;
        o.saved = WithAllowance(10);
        // The entry is passed as a reference into the record itself, so changes to it reach the
        // world's save.
        c.write(*o.saved, o.saved->CharacterFeaturesList[0]);
        GameWorld w(o);
        const CharacterFeaturesToPlay* e =
            w.gm->GetCharacterFeaturesToPlayByCharacterID("ID_Superman");
        ASSERT_NE(e, nullptr);
        c.check(w, *e);
    }
}

// A clock put right after the refill started two years ahead: the next game is one period
// away, not two years.
TEST_F(GameManagerTest, ARefillDueInTwoYearsComesBackToOnePeriod) {
    WorldOptions o;
    o.saved = WithAllowance(4);
    // The minutes are multiplied first and come to 1051200, which fits in an int; the last factor
    // then widens the product to 64 bits.
    o.saved->CharacterFeaturesList[0].TimePlayToAddGame = kNow + 2 * 365 * 24 * 60 * kMinute;
    GameWorld w(o);
    const CharacterFeaturesToPlay* e = w.gm->GetCharacterFeaturesToPlayByCharacterID("ID_Superman");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->TimePlayToAddGame, kNow);
    Clock::AdvanceMinutes(29);
    w.gm->ProcessAddingGamesToCharacters(true);
    EXPECT_EQ(e->GamesLeft, 4);
    // 29 minutes were one too few, and this completes the period counted from the repaired clock.
    Clock::AdvanceMinutes(1);
    w.gm->ProcessAddingGamesToCharacters(true);
    EXPECT_EQ(e->GamesLeft, 5);
    EXPECT_EQ(w.ReadSave()->CharacterFeaturesList[0].GamesLeft, 5);
}

// Totals at their limit stay there through a run and its save instead of turning negative.
TEST_F(GameManagerTest, TotalsAtTheirLimitSaturate) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    WorldOptions o;
    o.saved = WithAllowance(10);
    GeneralGameData& d = *o.saved;
    // Each total begins at its limit, so any plain addition during the run or its save would
    // overflow.
    d.TotalScore = d.TotalCoins = kMax;
    d.ScoreFromInstallGame = d.CoinsFromInstallGame = d.RewardCoinsFromInstallGame = kMax;
    d.CountPlayedGamesFromInstallGame = kMax;
    d.TimeInSecondsOnLevelFromInstallGame = std::numeric_limits<float>::max();
    GameWorld w(o);
    w.gm->StartIntro();
    w.gm->StartGame();
    w.score->AddScore(kMax);
    // The first call has already filled the run's own score, so these 25 points would push that
    // over the limit as well.
    w.score->AddScore(25);
    w.score->AddCoin();
    w.score->AddRewardedCoins(kMax);
    w.gm->AddRewardDataFromInstallGame();
    w.Seconds(1.0f);
    // A small number of seconds would vanish in rounding next to the largest float. 1e38 is big
    // enough to turn a plain sum into infinity, so it does test the limit.
    w.difficulty->secondsPassed = 1e38f;
    w.gm->GameOver();
    const GeneralGameData saved = *w.ReadSave();
    EXPECT_EQ(saved.TimeInSecondsOnLevelFromInstallGame, std::numeric_limits<float>::max());
    EXPECT_EQ(saved.TotalScore, kMax);
    EXPECT_EQ(saved.TotalCoins, kMax);
    EXPECT_EQ(saved.ScoreFromInstallGame, kMax);
    EXPECT_EQ(saved.CoinsFromInstallGame, kMax);
    EXPECT_EQ(saved.RewardCoinsFromInstallGame, kMax);
    EXPECT_EQ(saved.CountPlayedGamesFromInstallGame, kMax);
    EXPECT_EQ(w.score->scorePerGame, kMax);
}

// A save that is there but cannot be read: the game plays with the scene's record and the file
// is the same, byte for byte, after a whole run and its save.
TEST_F(GameManagerTest, AnUnreadableSaveOutlivesARun) {
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder in its place" : "no read permission");
        std::string before;
        bool unreadable = true;
        WorldOptions o;
        o.saved = WithAllowance(3);
        o.saved->TotalCoins = 99;
        // The hook runs when the save file is already in place but before start-up reads it. The
        // content is kept here for the comparison at the end.
        o.beforeStart = [&](const std::filesystem::path& dir) {
            const std::filesystem::path file = dir / "General.dat";
            before = test::ReadFileText(file);
            if (folder) {
                // The file is moved aside, a folder takes its name, and the file goes into that
                // folder. The path then exists but cannot be read as a file, and the old content
                // is still there to compare.
                std::filesystem::rename(file, dir / "inside");
                std::filesystem::create_directory(file);
                std::filesystem::rename(dir / "inside", file / "General.dat");
            } else {
                std::filesystem::permissions(file, std::filesystem::perms::none);
                // Some users, such as root, can read a file without permissions. The case would
                // then prove nothing, so it is skipped below.
                unreadable = test::ReadFileText(file).empty();
            }
        };
        GameWorld w(o);
        if (!unreadable) {
            std::printf("case not tried: no read permission: this user reads any file\n");
            continue;
        }
        EXPECT_TRUE(Log::Contains("cannot be read"));
        EXPECT_EQ(w.score->coins, 0) << "the scene's record";
        // The save at the run's end and the explicit one after it both get the chance to overwrite
        // the file.
        w.PlayRun();
        w.gm->SaveGameData();
        const std::filesystem::path file = SaveDataSerial::SaveFilePath();
        if (folder) {
            ASSERT_TRUE(std::filesystem::is_directory(file));
            EXPECT_EQ(test::ReadFileText(file / "General.dat"), before);
        } else {
            EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms::none);
            // Reading is allowed again just for the comparison, after the check that the
            // permissions had not been changed.
            std::filesystem::permissions(file, std::filesystem::perms::owner_read);
            EXPECT_EQ(test::ReadFileText(file), before);
        }
        // The file must not have been set aside under another name either.
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".bad"));
    }
}

TEST_F(GameManagerTest, UnlocksAndCounts) {
    WorldOptions o;
    o.saved = WithAllowance(10);
    GameWorld w(o);
    std::filesystem::remove(SaveDataSerial::SaveFilePath());

    // The second argument decides whether the unlock is saved at once; with false the deleted file
    // stays away.
    w.gm->AddUnlockedCharacterByID("ID_Plain", false);
    EXPECT_FALSE(FileExists(SaveDataSerial::SaveFilePath()));
    w.gm->AddUnlockedCharacterByID("ID_Plain", true);
    EXPECT_EQ(w.gm->GetCountUnlockedCharacters(), 1) << "no duplicate";
    EXPECT_TRUE(FileExists(SaveDataSerial::SaveFilePath())) << "but saved anyway";
    w.gm->AddUnlockedCharacterByID("ID_ChristmasDeer", false);
    w.gm->AddUnlockedCharacterByID("ID_Gone", false);
    // An id the catalogue does not know counts towards the total, but it has no location and so
    // adds to neither count below.
    EXPECT_EQ(w.gm->GetCountUnlockedCharacters(), 3);
    EXPECT_EQ(w.gm->GetCountUnlockedCharactersOnLocation("Basic"), 0)
        << "an empty location does not count as Basic here";
    EXPECT_EQ(w.gm->GetCountUnlockedCharactersOnLocation("Christmas"), 1);

    EXPECT_FALSE(w.gm->isCharacterUnlockedBySeqNumber_(3));
    w.gm->AddUnlockedCharacterBySeqNumber_(3);
    // Adding the number a second time leaves the list with a single 3.
    w.gm->AddUnlockedCharacterBySeqNumber_(3);
    EXPECT_EQ(w.gm->_generalGameData.UnlockedCharactersSeqNumbers, std::vector<int32_t>{3});
    EXPECT_TRUE(w.gm->isCharacterUnlockedBySeqNumber_(3));
}

TEST_F(GameManagerTest, LoadingPanelWaitsForSettingsOrFiveSeconds) {
    for (bool withSettings : {true, false}) {
        SCOPED_TRACE(withSettings ? "settings and language ready" : "never ready");
        WorldOptions o;
        o.withSettings = withSettings;
        GameWorld w(o);
        EXPECT_TRUE(w.gm->isLoadingPanelShown());
        w.Frame(5);
        EXPECT_EQ(w.gm->isLoadingPanelShown(), !withSettings);
        // Together with the five frames before, this stays just short of five seconds; the next
        // 0.2 goes past it. Without settings the panel has to hold until then, and with them it is
        // already gone.
        w.Seconds(4.8f);
        EXPECT_EQ(w.gm->isLoadingPanelShown(), !withSettings);
        w.Seconds(0.2f);
        EXPECT_FALSE(w.gm->isLoadingPanelShown());
        EXPECT_EQ(w.gm->GameState(), S::Prepare);
    }
}

// The 5-second fallback finds the panel gone and leaves the combo on screen alone.
TEST_F(GameManagerTest, TheLoadingFallbackDoesNotTouchACombo) {
    WorldOptions o;
    o.saved = WithAllowance(10);
    GameWorld w(o);
    w.Frame(5);
    ASSERT_FALSE(w.gm->isLoadingPanelShown());
    w.gm->StartIntro();
    w.gm->StartGame();
    // The combo is started shortly before the five-second mark and the next second crosses it, so
    // the fallback fires while the label is on screen.
    w.Seconds(4.5f);
    w.score->AddCombo();
    ASSERT_TRUE(w.comboLabel->activeSelf());
    w.Seconds(1.0f);
    EXPECT_TRUE(w.comboLabel->activeSelf()) << "the combo is still running";
    EXPECT_EQ(w.score->currentCombo, 1);
}

// The end of a run belongs to the game, not to its screens: with no interface at all the game
// still reaches GameOver 1.5 s after the knock and reports the run once, in this order.
TEST_F(GameManagerTest, ARunEndsInOnePlaceEvenWithoutScreens) {
    WorldOptions o;
    o.saved = WithAllowance(10);
    GameWorld w(o);
    ASSERT_EQ(w.ui, nullptr);
    std::vector<std::string> seen;
    // The address of the list serves as the subscriber's key, and the same key removes the three
    // handlers at the end.
    RunEvents::GameOverScreenDue.Subscribe(&seen, [&] { seen.push_back("screen"); });
    RunEvents::StateChanged.Subscribe(&seen, [&](GameState n, GameState) {
        static const char* const kNames[] = {"Prepare", "Intro",       "Playing",
                                             "Paused",  "PreGameOver", "GameOver"};
        // The state's number is the index into the names, so their order must match the order of
        // GameState.
        seen.push_back(std::string("state ") + kNames[static_cast<int>(n)]);
    });
    RunEvents::RunEnded.Subscribe(&seen, [&](const RunResult& r) {
        seen.push_back("ended " + r.heroID + " " + std::to_string(r.score) + " " +
                       std::to_string(r.coins) + " " + std::to_string(r.gamesLeft) + " " +
                       r.locationName);
    });

    w.gm->StartIntro();
    w.gm->StartGame();
    w.score->AddScore(30);
    w.score->AddCoin();
    w.Seconds(1.0f);
    // The grandma announces the knock; the game manager ends the run.
    RunEvents::GrandmaKnockedDown.Invoke();
    EXPECT_EQ(w.gm->GameState(), S::PreGameOver);
    EXPECT_EQ(w.ReadSave()->CountPlayedGamesFromInstallGame, 1) << "saved before the pause";
    // A second knock of the same crash saves again but brings no second screen or report.
    w.gm->GameOver();
    // The delay still counts from the first knock; 1.6 seconds after it the state changes although
    // a second call came between.
    w.Seconds(1.4f);
    EXPECT_EQ(w.gm->GameState(), S::PreGameOver);
    w.Seconds(0.2f);
    EXPECT_EQ(w.gm->GameState(), S::GameOver);
    // More time passes so that a second screen or report, if one were pending, would turn up in
    // the list.
    w.Seconds(2.0f);
    // The events outlive this test while the list does not, so a handler left behind would write
    // to a destroyed vector.
    RunEvents::GameOverScreenDue.Unsubscribe(&seen);
    RunEvents::StateChanged.Unsubscribe(&seen);
    RunEvents::RunEnded.Unsubscribe(&seen);
    // The report has 8 games left, not 9, because the second GameOver also takes one from the
    // allowance. Score and coins are those of the run and are not doubled.
    EXPECT_EQ(seen, (std::vector<std::string>{"state Intro", "state Playing", "state PreGameOver",
                                              "screen", "state GameOver",
                                              "ended ID_Superman 30 1 8 Basic"}));
}

TEST_F(GameManagerTest, HowToPlayButtonForTheFirstTwentyRuns) {
    // The values 19 and 20 mark the edge: the button is shown while fewer than twenty runs have
    // been played.
    for (const auto& [played, shown] :
         std::vector<std::pair<int, bool>>{{0, true}, {19, true}, {20, false}, {35, false}}) {
        SCOPED_TRACE(played);
        WorldOptions o;
        o.saved = WithAllowance(10);
        o.saved->CountPlayedGamesFromInstallGame = played;
        GameWorld w(WithScreens(o));
        EXPECT_EQ(w.howToPlay->activeSelf(), shown);
    }
}

TEST_F(GameManagerTest, NoSaveFileKeepsTheSceneRecordAndTheFirstRunCreatesIt) {
    // With no saved record in the options the world starts without a file, and the free hero still
    // gets a full allowance.
    GameWorld w;
    EXPECT_TRUE(Log::Contains("There is no save data!"));
    EXPECT_FALSE(FileExists(SaveDataSerial::SaveFilePath()));
    EXPECT_EQ(w.gm->GetGamesLeftByCharacterID("ID_Superman"), 10);
    w.PlayRun();
    const auto saved = w.ReadSave();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->CountPlayedGamesFromInstallGame, 1);
    EXPECT_EQ(saved->CharacterFeaturesList.at(0).GamesLeft, 9);
}

TEST_F(GameManagerTest, ASecondGameManagerRemovesItsObject) {
    GameWorld w;
    GameObject& other = w.scene.CreateObject("OtherManager");
    // The references turn false once their object is destroyed, so they can be tested after the
    // removal, when a plain pointer would dangle.
    const Ref<GameManager> second = other.AddComponent<GameManager>();
    const Ref<GameObject> otherObject = &other;
    // The frame lets the second manager start and its object be removed; the first stays the
    // instance.
    w.Frame();
    EXPECT_EQ(GameManager::instance(), w.gm);
    EXPECT_FALSE(second);
    EXPECT_FALSE(otherObject);
}

}  // namespace
}  // namespace vm
