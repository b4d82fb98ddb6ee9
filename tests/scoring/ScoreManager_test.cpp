/*
 * Drives the score keeper through a whole game world and checks how hits turn into points, and how
 * those points reach the run's score and the total. Hits gather in a combo, and the sum is paid
 * when its time window closes, provided a run is still on. The tests move this along with
 * StartGame, GameOver and Seconds, so the order of those calls is part of what is checked. Coins,
 * best distance and the quest that unlocks a hero are covered too. Each test builds its own world,
 * so no score carries over from one to the next.
 */
#include "scoring/ScoreManager.h"

#include <gtest/gtest.h>

#include "../flow/game_world.h"
#include "platform/culture.h"
#include "world/DemolitionEnviromentController.h"

namespace vm {
namespace {

using test::GameWorld;
using test::WithScreens;
using test::WorldOptions;

// Gives a save with one chosen hero and the training already done, so a test can start a run
// straight away. The list is taken by value and moved into the record.
GeneralGameData Ready(const std::string& hero, std::vector<std::optional<std::string>> unlocked) {
    GeneralGameData d;
    d.SelectedCharacterID = hero;
    d.NotNeedTraining = true;
    d.UnlockedCharactersID = std::move(unlocked);
    return d;
}

// Holds no state of its own. The helpers return plain pointers to components owned by the world's
// scene, so a pointer must not be used after its object is destroyed or the world is gone.
class ScoreManagerTest : public testing::Test {
  protected:
    CarController* Car(GameWorld& w, int scoreToAdd) {
        auto* car = w.scene.CreateObject("Car").AddComponent<CarController>();
        car->scoreToAdd = scoreToAdd;
        return car;
    }
    DemolitionEnviromentController* Thing(GameWorld& w, int scoreToAdd) {
        auto* o = w.scene.CreateObject("Bench").AddComponent<DemolitionEnviromentController>();
        o->scoreToAdd = scoreToAdd;
        return o;
    }
};

// Each hit is multiplied by the hero's ratio and rounded by itself before it is added. The second
// case pins the rounding: 2.5 gives 2 and 3.5 gives 4, so 6, where rounding halves up would give
// 7.
TEST_F(ScoreManagerTest, ComboGathersRoundedHitsAndPaysTheirSumWhenTheWindowCloses) {
    struct Case {
        const char* name;
        float ratio;
        std::vector<int> cars;
        int gathered;
    };
    const std::vector<Case> cases = {
        {"three cars at 1.5", 1.5f, {10, 10, 5}, 38},  // 15 + 15 + R(7.5) = 8
        {"halves go to even", 0.5f, {5, 7}, 6},        // R(2.5) = 2, R(3.5) = 4
        {"one car", 1.0f, {12}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldOptions o;
        o.heroes = test::DefaultHeroes();
        // The ratio has to be in the options before the world is built from them.
        o.heroes[0].ratio = c.ratio;
        GameWorld w(o);
        w.gm->StartGame();
        // Later checks compare with this value, so they do not depend on the total the world
        // starts with.
        const int before = w.score->score;
        for (int s : c.cars) {
            w.score->AddComboByBrokeCar(Car(w, s));
        }
        EXPECT_EQ(w.score->CurrentScoreToCombo, c.gathered);
        EXPECT_EQ(w.score->currentCombo, static_cast<int>(c.cars.size()));
        // The two escaped bytes are the UTF-8 form of the Cyrillic capital letter that looks like
        // a Latin X, so a Latin X in the label would fail here.
        EXPECT_EQ(w.comboText->text, "COMBO \xD0\xA5" + std::to_string(c.cars.size()));
        EXPECT_TRUE(w.comboLabel->activeSelf());
        EXPECT_EQ(w.score->score, before) << "nothing is paid while the combo runs";
        // No time passes between the hits, so the window is measured from here: still open after
        // 1.9 s, closed by 2.1 s.
        w.Seconds(1.9f);
        EXPECT_EQ(w.score->score, before);
        w.Seconds(0.2f);
        EXPECT_EQ(w.score->score, before + c.gathered);
        EXPECT_EQ(w.score->scorePerGame, c.gathered);
        EXPECT_EQ(w.score->currentCombo, 0);
        EXPECT_FALSE(w.comboLabel->activeSelf());
    }
}

// The bench still counts when the car that broke it has been counted already, but that car is not
// added again. With no object given, a new car counts alone: 10 + 4 + 1 = 15 from three hits.
TEST_F(ScoreManagerTest, EachCarAndObjectCountsOncePerCombo) {
    GameWorld w;
    w.gm->StartGame();
    CarController* car = Car(w, 10);
    DemolitionEnviromentController* bench = Thing(w, 4);
    w.score->AddComboByBrokeCar(car);
    w.score->AddComboByBrokeCar(car);
    w.score->AddComboByBrokeDemolitionEnviroment(car, bench);
    w.score->AddComboByBrokeDemolitionEnviroment(car, bench);
    w.score->AddComboByBrokeDemolitionEnviroment(Car(w, 1), nullptr);
    EXPECT_EQ(w.score->currentCombo, 3);
    EXPECT_EQ(w.score->CurrentScoreToCombo, 15);
}

// The number of hits and the list of objects already counted are separate. Losing the first car
// shortens the list to one, yet the combo stays at two and pays 10 + 3 = 13.
TEST_F(ScoreManagerTest, ComboHeldByHandleSurvivesItsCarBeingDestroyed) {
    GameWorld w;
    w.gm->StartGame();
    CarController* first = Car(w, 10);
    w.score->AddComboByBrokeCar(first);
    w.scene.Destroy(&first->gameObject());
    w.Frame();  // the wreck's memory is gone now
    w.score->AddComboByBrokeCar(Car(w, 3));
    EXPECT_EQ(w.score->currentCombo, 2);
    EXPECT_EQ(w.score->comboedObjectCount(), 1u) << "the destroyed car's handle was dropped";
    w.Seconds(2.1f);
    EXPECT_EQ(w.score->scorePerGame, 13);
}

// Before a run the points do gather (10 + 20 = 30) while the combo count stays at 0. StartGame
// must clear both the points and the list of counted objects; with the list left over, the same
// car would be refused as a duplicate once the run begins.
TEST_F(ScoreManagerTest, CrashesOnTheMainScreenAreNotPaidIntoTheRun) {
    GameWorld w;
    CarController* car = Car(w, 10);
    w.score->AddComboByBrokeCar(car);
    w.score->AddComboByBrokeCar(Car(w, 20));
    EXPECT_EQ(w.score->currentCombo, 0) << "no combo runs outside a run";
    EXPECT_EQ(w.score->CurrentScoreToCombo, 30);

    w.gm->StartGame();
    EXPECT_EQ(w.score->CurrentScoreToCombo, 0);
    EXPECT_EQ(w.score->comboedObjectCount(), 0u);
    w.score->AddComboByBrokeCar(car);  // the same car, now in the run: counts
    EXPECT_EQ(w.score->currentCombo, 1);
    w.Seconds(2.1f);
    EXPECT_EQ(w.score->scorePerGame, 10);
}

TEST_F(ScoreManagerTest, NothingIsCreditedOutsideARun) {
    WorldOptions o;
    o.initial.TotalScore = 50;
    GameWorld w(o);
    w.score->AddScore(10);
    EXPECT_EQ(w.score->score, 50);
    EXPECT_EQ(w.scoreText->text, "50");

    w.gm->StartGame();
    EXPECT_EQ(w.scoreText->text, "0") << "a run shows the run's score";
    w.score->AddComboByBrokeCar(Car(w, 10));
    w.gm->GameOver();  // the grandma was hit while the combo ran
    // Long enough to outlast the combo window, so the 10 gathered points would show up here if
    // GameOver had left the combo running.
    w.Seconds(2.5f);
    EXPECT_EQ(w.score->score, 50);
    EXPECT_EQ(w.score->scorePerGame, 0);
    EXPECT_FALSE(w.score->isComboRunning());
}

TEST_F(ScoreManagerTest, CoinsDistanceAndBest) {
    GameWorld w(WithScreens());
    w.score->AddCoin();
    EXPECT_EQ(w.score->coins, 1) << "coins count in any state";
    EXPECT_EQ(w.score->coinsPerGame, 1);
    EXPECT_EQ(w.ui->coinText->text, "1");
    // Taking more coins than there are stops at zero instead of going negative.
    w.score->RemoveCoins(5);
    EXPECT_EQ(w.score->coins, 0);
    w.score->AddRewardedCoins(25);
    EXPECT_EQ(w.score->coins, 25);
    EXPECT_EQ(w.score->coinsRewardPerGame, 25);

    // The shorter second run must leave the best at 10; only the longer third one raises it, to
    // 12.25.
    for (const auto& [run, best] :
         std::vector<std::pair<float, float>>{{10.0f, 10.0f}, {4.5f, 10.0f}, {12.25f, 12.25f}}) {
        w.score->SetDistance(run);
        w.score->SaveGameResultScore();
        EXPECT_FLOAT_EQ(w.score->bestDistance, best);
    }
    // The expected text uses the culture's own formatter, so the test does not fix how 12.25 is
    // rounded to one decimal.
    EXPECT_EQ(w.ui->distanceText->text, Culture::FormatF1(12.25f) + " m");
}

TEST_F(ScoreManagerTest, TheComboQuestUnlocksAPlayableHero) {
    WorldOptions o;
    o.saved = Ready("ID_ChristmasDeer", {"ID_ChristmasDeer"});
    GameWorld w(WithScreens(o));
    ASSERT_EQ(w.characters->CurrentCharacterID, "ID_ChristmasDeer");
    w.gm->StartGame();
    ASSERT_EQ(w.score->openQuests().size(), 1u);
    // Every hit needs a new car, as a repeated one would not count. The twentieth hit is the one
    // that completes the quest, so nineteen must leave the hero locked and the popup hidden.
    for (int hit = 1; hit <= 19; ++hit) {
        w.score->AddComboByBrokeCar(Car(w, 1));
    }
    EXPECT_FALSE(w.gm->isCharacterUnlockedByID("ID_Cookie"));
    EXPECT_FALSE(w.popup->activeSelf());
    w.score->AddComboByBrokeCar(Car(w, 1));
    EXPECT_TRUE(w.gm->isCharacterUnlockedByID("ID_Cookie"));
    EXPECT_TRUE(w.popup->activeSelf());
    EXPECT_TRUE(w.score->openQuests().empty());
    EXPECT_EQ(w.gm->GetGamesLeftByCharacterID("ID_Cookie"), 10) << "playable at once";
    EXPECT_EQ(w.ReadSave()->UnlockedCharactersID.size(), 1u)
        << "the unlock waits for the end of the run";

    // Lets the combo window close before the run ends. The save is read again only after GameOver,
    // when the unlock must have been written.
    w.Seconds(2.1f);
    w.gm->GameOver();
    const GeneralGameData saved = *w.ReadSave();
    EXPECT_EQ(saved.UnlockedCharactersID.back(), "ID_Cookie");
    bool hasEntry = false;
    // The unlocked ID alone is not enough: the save must also hold the hero's entry with its ten
    // games.
    for (const auto& e : saved.CharacterFeaturesList) {
        hasEntry = hasEntry || (e.CharacterID == "ID_Cookie" && e.GamesLeft == 10);
    }
    EXPECT_TRUE(hasEntry);
    w.Seconds(1.6f);
    w.gm->PrepareGame();

    w.characters->SetCurrentCharacterByID("ID_Cookie");
    w.gm->StartGame();
    EXPECT_EQ(w.gm->GameState(), GameState::Playing) << "the won hero can be played";
    w.gm->GameOver();
    w.Seconds(1.6f);
    w.gm->PrepareGame();
    // Goes back to the hero that had the quest at the start, so the empty list can only come from
    // the reward being unlocked already.
    w.characters->SetCurrentCharacterByID("ID_ChristmasDeer");
    w.gm->StartGame();
    EXPECT_TRUE(w.score->openQuests().empty()) << "no quest once the hero is unlocked";
}

}  // namespace
}  // namespace vm
