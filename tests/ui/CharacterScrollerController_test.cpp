/*
 * Runs the hero-select carousel in a small game world and checks where the heroes stand, which one
 * is centred, what the panel shows and what reaches the save file. A test builds a Carousel,
 * optionally editing the hero templates first, then drags with injected pointer input or calls the
 * controller directly, lets frames pass so that snapping and labels settle, and reads the result.
 * The tests fall into three groups: the straight row, the circle, and the panel with its prices,
 * games and purchases. Input, time scale and clock are reached through static calls rather than
 * through the fixture, so the order of injecting, running a frame and checking matters.
 */
#include "ui/CharacterScrollerController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../flow/game_world.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "scoring/CharacterParameters.h"
#include "services/AnalyticsManager.h"
#include "ui/TextFieldParameters.h"

namespace vm {
namespace {

using test::GameWorld;
using test::HeroSpec;
using test::WorldOptions;

constexpr float kPi = 3.14159265f;

// The first hero is there whatever n is, so a count of 0 still gives one. Later heroes alternate
// by index: hero 1 is in "Christmas" with number 2, hero 2 in "Basic" with number 3. Tests that
// check the location or the saved number rely on this pattern.
std::vector<HeroSpec> Heroes(int n) {
    std::vector<HeroSpec> heroes = {{"ID_Superman", 1, "Basic", true}};
    for (int i = 1; i < n; ++i) {
        heroes.push_back({"ID_Hero" + std::to_string(i), i + 1, i % 2 ? "Christmas" : "Basic"});
    }
    return heroes;
}

// A game world with the hero-select screen built the way the shipped one is: the carousel with
// its container, the panel labels and the two buttons, switched on once configured.
struct Carousel {
    explicit Carousel(int heroes = 8, ScrollerStyle style = ScrollerStyle::Line,
                      std::function<void(GameWorld&)> before = {})
        : world(Options(heroes)) {
        // Runs after the world exists but before the screen does, so changes to templates or
        // unlocked heroes are already in place when the carousel is first switched on.
        if (before) {
            before(world);
        }
        // Input state is static, so a pointer left pressed by an earlier test would otherwise
        // carry over into this one.
        Input::Reset();
        world.scene.AddSystem(&input);
        GameObject& root = world.scene.CreateObject("CharacterSelect");
        // Kept inactive while the component is added and its fields are filled in, so the
        // controller does not come alive with the default style and empty references.
        root.SetActive(false);
        c = root.AddComponent<CharacterScrollerController>();
        c->scrollerStyle = style;
        // A drag of 300 pixels in ten frames travels 2.4 units: the next hero along the row.
        c->scrollSpeedFactor = 0.08f;
        c->characterContainer = &world.scene.CreateObject("Models", &root.transform()).transform();
        auto label = [&](const char* name) {
            return world.scene.CreateObject(name, &root.transform()).AddComponent<Text>();
        };
        auto group = [&](const char* name) {
            return &world.scene.CreateObject(name, &root.transform());
        };
        c->characterNameText = label("Name");
        c->secretCharacterText = label("Secret");
        c->comingSoonText = label("ComingSoon");
        c->locationNameText = label("Location");
        c->priceCoin = group("PriceCoin");
        c->priceCoinText = label("PriceCoinText");
        c->pricePower = group("PricePower");
        c->pricePowerScoreText = label("PricePowerText");
        c->scoreText = label("Score");
        c->coinText = label("Coins");
        c->gamesLeftText = label("GamesLeft");
        // The label holds a template, not a finished text: the controller fills in {GamesLeft},
        // which is why tests expect strings such as "Games: 10".
        c->gamesLeftText->gameObject().AddComponent<TextFieldParameters>()->SetTextForLocalization(
            "Games: {GamesLeft}");
        c->timeToAddGameText = label("NextGame");
        c->lifeIconObject = group("Life");
        c->btnPlay = group("Play");
        c->btnPlay->AddComponent<Button>();
        c->btnUnlock = group("Buy");
        c->btnUnlock->AddComponent<Button>();
        root.SetActive(true);
        // One frame with the screen on, so that a test starts from a carousel that is laid out and
        // a panel that is filled in.
        world.Frame();
    }
    ~Carousel() {
        // The scene was given a pointer to the input member, which is destroyed before world
        // because it is declared after it. Unregistering here keeps the scene from holding a dead
        // system while it is torn down.
        world.scene.RemoveSystem(&input);
        Input::Reset();
    }
    // Static because the constructor calls it while initialising world, before the rest of the
    // object exists.
    static WorldOptions Options(int heroes) {
        WorldOptions o;
        o.heroes = Heroes(heroes);
        return o;
    }
    CharacterParameters& Hero(int i) {
        return *world.templates[static_cast<size_t>(i)]->GetComponent<CharacterParameters>();
    }
    // The model in the carousel, not the template it came from. Layout tests read this one, while
    // the setup callbacks edit world.templates.
    Transform& Model(int i) { return c->characters()[static_cast<size_t>(i)]->transform(); }
    // Reads the object's own flag only, so the answer does not depend on whether its parents are
    // active.
    bool Shown(const Ref<GameObject>& o) { return o && o->activeSelf(); }
    bool Shown(const Ref<Text>& t) { return t && t->gameObject().activeSelf(); }
    // Works only for objects that carry a Button, here btnPlay and btnUnlock; the price groups
    // have none.
    bool Interactable(const Ref<GameObject>& o) { return o->GetComponent<Button>()->interactable; }
    // A drag across the screen at a steady pace, then the release.
    void Drag(float fromX, float toX, int steps = 10) {
        // The press gets a frame of its own, so the first move is measured from fromX and not from
        // wherever the pointer was before.
        Input::InjectPointer({fromX, 400}, true);
        world.Frame();
        // Positions are worked out from the start rather than added up, so the last step lands on
        // toX. Dragging from 400 to 100 in ten steps gives 370, 340 and so on, 30 pixels a frame.
        for (int i = 1; i <= steps; ++i) {
            Input::InjectPointer({fromX + (toX - fromX) * static_cast<float>(i) / steps, 400},
                                 true);
            world.Frame();
        }
        // Released at the last position, so this frame adds no travel and only ends the drag.
        Input::InjectPointer({toX, 400}, false);
        world.Frame();
    }

    GameWorld world;
    InputSystem input;
    CharacterScrollerController* c = nullptr;
};

TEST(CharacterScrollerLine, ScaleAndStepForwardByDistanceFromTheCentre) {
    struct Case {
        float offCentre, scale, forward;
    };
    Carousel k;
    // Both values fall off linearly over 1.5 units, half the spacing of 3, and stay flat beyond.
    // At 0.75 the hero is halfway: 100 + 50 × 0.5 = 125 in scale and 2 × 0.5 = 1 forward. The
    // negative case shows that the side does not matter.
    for (const Case& e : {Case{0, 150, 2}, Case{0.75f, 125, 1}, Case{-0.75f, 125, 1},
                          Case{1.5f, 100, 0}, Case{4, 100, 0}}) {
        SCOPED_TRACE(e.offCentre);
        Transform& tf = k.Model(0);
        tf.setLocalPosition({e.offCentre, 0.3f, 0});
        k.c->MoveAndScale(tf, {0, 0, 0});
        EXPECT_NEAR(tf.localScale().x, e.scale, 1e-3);
        EXPECT_NEAR(tf.localPosition().z, e.forward, 1e-4);
        EXPECT_FLOAT_EQ(tf.localPosition().y, 0.3f) << "height is never touched";
    }
}

TEST(CharacterScrollerLine, ADragLeftBringsTheNextHeroAndSnapsItToTheCentre) {
    Carousel k;
    ASSERT_EQ(k.c->characters().size(), 8u);
    EXPECT_EQ(k.c->centredCharacter(), k.c->characters()[0].get());
    EXPECT_FLOAT_EQ(k.Model(1).localPosition().x, -3.0f) << "later heroes lie towards -x";
    // Slow travel below the threshold moves nothing.
    Input::InjectPointer({300, 400}, true);
    k.world.Frame();
    Input::InjectPointer({296, 400}, true);
    k.world.Frame();
    EXPECT_FLOAT_EQ(k.Model(0).localPosition().x, 0.0f);
    Input::InjectPointer({300, 400}, false);
    k.world.Frame();
    EXPECT_FALSE(k.c->isSnapping()) << "a tap without a drag never snaps";

    // Each frame moves the row 30 / 10 × 0.08 = 0.24 units towards +x, 2.4 in all. Hero 1 goes
    // from -3 to -0.6 while hero 0 ends at 2.4, so hero 1 is the nearest and the snap covers the
    // last 0.6.
    k.Drag(400, 100);
    EXPECT_TRUE(k.c->isSnapping());
    k.world.Seconds(0.5f);
    EXPECT_FALSE(k.c->isSnapping());
    GameObject* centred = k.c->centredCharacter();
    ASSERT_NE(centred, nullptr);
    EXPECT_NE(centred, k.c->characters()[0].get());
    EXPECT_NEAR(centred->transform().localPosition().x, 0.0f, 1e-4) << "ends on the hero";
    EXPECT_NEAR(centred->transform().localScale().x, 150.0f, 1e-2);
}

TEST(CharacterScrollerLine, ADragThatTakesNoGameTimeMovesAFiniteStep) {
    Carousel k;
    // With the time scale at 0 the frame's game time is 0, and a step found by dividing the travel
    // by it would be infinite or not a number. The scale is global, so it is put back before the
    // checks.
    Time::setTimeScale(0.0f);
    Input::InjectPointer({300, 400}, true);
    k.world.Frame();
    Input::InjectPointer({260, 400}, true);
    k.world.Frame();
    Time::setTimeScale(1.0f);
    const float x = k.Model(0).localPosition().x;
    EXPECT_TRUE(std::isfinite(x));
    // 40 pixels of travel as one frame's: 40 / 10 × the speed factor, towards +x.
    EXPECT_NEAR(x, 40.0f / 10.0f * k.c->scrollSpeedFactor, 1e-5);
}

TEST(CharacterScrollerCircle, NearestHeroAndSnapTargetByAngle) {
    struct Case {
        float angle;
        int index;
        float target;
    };
    Carousel k(8, ScrollerStyle::Circle);
    // Eight heroes stand π/4 ≈ 0.785 apart, so the border between heroes 0 and 1 is at about
    // 0.393: 0.4 belongs to hero 1 and 0.35 to hero 0. The angle just below 2π rounds to an eighth
    // place, which must wrap round to hero 0 instead of indexing past the end.
    for (const Case& e : {Case{0.4f, 1, kPi / 4}, Case{0.35f, 0, 0},
                          Case{std::nextafter(CharacterScrollerController::kTwoPi, 0.0f), 0, 0}}) {
        SCOPED_TRACE(e.angle);
        k.c->SetAngle(e.angle);
        EXPECT_EQ(k.c->FindCharacterNearestToCenterCircleVer(),
                  k.c->characters()[static_cast<size_t>(e.index)].get());
        EXPECT_NEAR(k.c->CircleSnapTarget(e.angle), e.target, 1e-5);
    }
    // The hero at the carousel's angle stands straight ahead, at full size.
    k.c->SetAngle(kPi / 4);
    EXPECT_NEAR(k.Model(1).localPosition().x, 0, 1e-3);
    EXPECT_NEAR(k.Model(1).localPosition().z, -100, 1e-3);
    EXPECT_NEAR(k.Model(1).localScale().x, 150, 1e-2);
    // Hero 0 is now a whole space away from the front, so it is back at the smallest scale.
    EXPECT_NEAR(k.Model(0).localScale().x, 100, 1e-2);
}

TEST(CharacterScrollerCircle, SnapConvergesOntoTheHeroForAnyCountAndFrameTime) {
    for (int heroes : {1, 2, 3, 8, 40}) {
        Carousel k(heroes, ScrollerStyle::Circle);
        const float space = CharacterScrollerController::kTwoPi / static_cast<float>(heroes);
        // The frame times run from very short to half a second. Long ones show up a step that
        // overshoots, short ones a step too small to arrive within the 600 frames below.
        for (float dt : {1.0f / 240, 1.0f / 60, 0.1f, 0.5f}) {
            // Just short of half a space past the last hero, so the nearest hero is the first
            // one across the 0/2π seam.
            for (float start : {space * 0.45f, CharacterScrollerController::kTwoPi - space * 0.45f,
                                CharacterScrollerController::kTwoPi - 0.001f}) {
                SCOPED_TRACE(testing::Message()
                             << heroes << " heroes, dt " << dt << ", from " << start);
                const float target = k.c->CircleSnapTarget(start);
                float a = start;
                float worst = 0;
                for (int frame = 0; frame < 600; ++frame) {
                    a = k.c->CircleSnapStep(a, target, dt);
                    // The remainder gives the signed shortest way round, between -π and π. With
                    // the target at 0 and the angle at 6.28, a plain difference would report
                    // nearly a full turn although the two are only about 0.003 apart.
                    const float error = std::fabs(std::remainder(target - a, 6.2831855f));
                    worst = std::max(worst, error);
                }
                EXPECT_NEAR(std::remainder(target - a, 6.2831855f), 0, 1e-3);
                // Both outer starts lie 0.45 of a space from their target, so the limit of half a
                // space leaves little room for the error to grow on the way.
                EXPECT_LE(worst, space * 0.5f + 1e-4) << "never swings past the target";
                EXPECT_GE(a, 0.0f);
                EXPECT_LE(a, CharacterScrollerController::kTwoPi);
            }
        }
    }
}

TEST(CharacterScrollerCircle, AReleaseSnapsExactlyOntoTheNearestHero) {
    Carousel k(8, ScrollerStyle::Circle);
    // 0.54 of a space a frame: ten frames end 5.4 spaces round, short of hero 5.
    k.c->scrollSpeedFactor = 0.9f;
    k.Drag(100, 400);
    EXPECT_TRUE(k.c->isSnapping());
    k.world.Seconds(1.0f);
    EXPECT_FALSE(k.c->isSnapping());
    // The hero is derived from the angle that was reached: an angle of 3.927 divided by π/4 gives
    // 5. The modulo folds an angle just under 2π, which rounds to 8, back to hero 0.
    const int index = static_cast<int>(std::lround(k.c->angle() / (kPi / 4))) % 8;
    // Without this, a drag that did nothing would pass the remaining checks with the carousel
    // still resting on hero 0.
    EXPECT_NE(index, 0) << "the drag moved to another hero";
    EXPECT_EQ(k.c->centredCharacter(), k.c->characters()[static_cast<size_t>(index)].get());
    // Much tighter than the 1e-3 allowed for the stepping alone, so the snap has to finish on the
    // hero's own angle and not merely close to it.
    EXPECT_NEAR(std::remainder(k.c->angle() - index * kPi / 4, 6.2831855f), 0, 1e-6);
    EXPECT_NEAR(k.Model(index).localPosition().x, 0, 1e-3);
}

TEST(CharacterScrollerPanel, A500CoinHeroIsBoughtWithExactly500Coins) {
    Carousel k(8, ScrollerStyle::Line, [](GameWorld& w) {
        // Set on the template before the screen opens. Hero 1 is used because one standard drag
        // brings it to the centre.
        auto* p = w.templates[1]->GetComponent<CharacterParameters>();
        p->priceCoin = 500;
        p->priceScore = 0;
    });
    k.Drag(400, 100);
    k.world.Seconds(0.5f);
    // Buying acts on the centred hero, so the rest of the test means nothing unless the snap has
    // ended on this one.
    ASSERT_EQ(k.c->centredCharacter(), k.c->characters()[1].get());
    k.world.score->coins = 499;
    // Coins are changed behind the screen's back, so a frame has to pass before the buttons
    // reflect the new balance.
    k.world.Frame();
    EXPECT_TRUE(k.Shown(k.c->btnUnlock));
    EXPECT_FALSE(k.Shown(k.c->btnPlay));
    EXPECT_TRUE(k.Shown(k.c->priceCoin));
    EXPECT_FALSE(k.Shown(k.c->pricePower)) << "no score price, no score group";
    EXPECT_EQ(k.c->priceCoinText->text, "500");
    EXPECT_FALSE(k.Interactable(k.c->btnUnlock));
    // Called directly, past the disabled button, to show that the method checks the balance
    // itself.
    k.c->UnlockCharacter();
    EXPECT_EQ(k.world.score->coins, 499) << "too few coins buys nothing";

    k.world.score->coins = 500;
    k.world.Frame();
    EXPECT_TRUE(k.Interactable(k.c->btnUnlock));
    k.c->UnlockCharacter();
    // No frame runs from the purchase to the end of the test, so coins, labels, buttons and the
    // save file must all be up to date when UnlockCharacter returns.
    EXPECT_EQ(k.world.score->coins, 0);
    EXPECT_EQ(k.c->coinText->text, "0");
    EXPECT_TRUE(k.world.gm->isCharacterUnlockedByID("ID_Hero1"));
    EXPECT_EQ(k.world.gm->GetGamesLeftByCharacterID("ID_Hero1"), 10);
    const auto saved = k.world.ReadSave();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->TotalCoins, 0);
    EXPECT_NE(std::find(saved->UnlockedCharactersID.begin(), saved->UnlockedCharactersID.end(),
                        std::optional<std::string>("ID_Hero1")),
              saved->UnlockedCharactersID.end());
    EXPECT_TRUE(k.Shown(k.c->btnPlay)) << "bought: now it plays";
    EXPECT_FALSE(k.Shown(k.c->btnUnlock));
    EXPECT_EQ(k.c->gamesLeftText->text, "Games: 10");
    EXPECT_TRUE(Log::Contains("unlock character ID_Hero1 for 500 coins"));
}

TEST(CharacterScrollerPanel, APurchaseReportsTheBalancesBeforeItAndTheCountsAfterIt) {
    Carousel k(8, ScrollerStyle::Line, [](GameWorld& w) {
        auto* p = w.templates[1]->GetComponent<CharacterParameters>();
        p->priceCoin = 100;
        p->priceScore = 50;
        w.scene.CreateObject("Analytics").AddComponent<AnalyticsManager>();
    });
    k.Drag(400, 100);
    k.world.Seconds(0.5f);
    ASSERT_EQ(k.c->centredCharacter(), k.c->characters()[1].get());
    // Both balances are above the prices of 100 and 50, leaving 30 and 20. The report must say 130
    // and 70, so a reading taken after the payment would be caught.
    k.world.score->coins = 130;
    k.world.score->score = 70;
    k.world.Frame();
    k.c->UnlockCharacter();
    // A second try on the hero now owned sends nothing more.
    k.c->UnlockCharacter();
    k.world.Seconds(0.5f);
    // The whole file is compared, so a second event from the repeated call would fail the test as
    // surely as a wrong field. The count of 1 covers the hero just bought and leaves out the free
    // first hero.
    EXPECT_EQ(test::ReadFileText(Paths::DataDirectory() / "analytics.jsonl"),
              "{\"event\":\"event_unlock_character\",\"params\":{\"Character\":\"ID_Hero1\","
              "\"PriceCoin\":100,\"PriceScore\":50,\"CoinOnAccount\":130,\"ScoreOnAccount\":70,"
              "\"CountOpenCharacters\":1,\"CountOpenCharactersOnLocation\":1}}\n");
}

TEST(CharacterScrollerPanel, SecretAndComingSoonHeroesShowOnlyTheirText) {
    Carousel k(8, ScrollerStyle::Line, [](GameWorld& w) {
        auto* secret = w.templates[1]->GetComponent<CharacterParameters>();
        secret->isSecretCharacter = true;
        secret->priceCoin = 10;
        w.templates[2]->GetComponent<CharacterParameters>()->isComingSoon = true;
        w.templates[2]->GetComponent<CharacterParameters>()->isFree = true;
    });
    // Far more than the secret hero's price of 10, so a refused purchase can only be due to its
    // being secret.
    k.world.score->coins = 1000;
    k.Drag(400, 100);
    k.world.Seconds(0.5f);
    ASSERT_EQ(k.c->centredCharacter(), k.c->characters()[1].get());
    EXPECT_TRUE(k.Shown(k.c->secretCharacterText));
    for (bool shown :
         {k.Shown(k.c->characterNameText), k.Shown(k.c->btnPlay), k.Shown(k.c->btnUnlock),
          k.Shown(k.c->priceCoin), k.Shown(k.c->pricePower), k.Shown(k.c->lifeIconObject)}) {
        EXPECT_FALSE(shown);
    }
    k.c->UnlockCharacter();
    EXPECT_EQ(k.world.score->coins, 1000) << "a secret hero is won, never bought";

    k.Drag(400, 100);
    k.world.Seconds(0.5f);
    ASSERT_EQ(k.c->centredCharacter(), k.c->characters()[2].get());
    EXPECT_TRUE(k.Shown(k.c->comingSoonText));
    // A hero coming soon keeps its name on show, unlike the secret hero above, whose name is
    // hidden.
    EXPECT_TRUE(k.Shown(k.c->characterNameText));
    EXPECT_FALSE(k.Shown(k.c->btnPlay)) << "even a free hero that is not out yet";
    EXPECT_FALSE(k.Shown(k.c->btnUnlock));
}

TEST(CharacterScrollerPanel, SelectingSavesTheHeroAndMovesToItsLocation) {
    Carousel k(8, ScrollerStyle::Line, [](GameWorld& w) {
        // Hero 1 gets both an entry in the unlocked list and a record of its games, so that it can
        // be played without going through a purchase.
        w.gm->AddUnlockedCharacterByID("ID_Hero1", false);
        w.gm->AddCharactersFeaturesToListByCharacterID("ID_Hero1");
    });
    k.Drag(400, 100);
    k.world.Seconds(0.5f);
    ASSERT_EQ(k.c->centredCharacter(), k.c->characters()[1].get());
    EXPECT_TRUE(k.Interactable(k.c->btnPlay));
    k.c->SelectCharacter();
    EXPECT_EQ(k.world.characters->CurrentCharacterID, "ID_Hero1");
    // The index counts from 0, while the number saved below is the one given to the hero in
    // Heroes, where hero 1 has 2.
    EXPECT_EQ(k.world.characters->CurrentCharacterIndex, 1);
    EXPECT_EQ(k.world.characters->CurrentLocationName, "Christmas");
    const auto saved = k.world.ReadSave();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->SelectedCharacterID, std::optional<std::string>("ID_Hero1"));
    EXPECT_EQ(saved->SelectedCharacterSeqNumber, 2);
}

TEST(CharacterScrollerPanel, AHeroOutOfGamesCountsDownToItsNextGame) {
    Carousel k(8, ScrollerStyle::Line, [](GameWorld& w) {
        CharacterFeaturesToPlay* f = w.gm->GetCharacterFeaturesToPlayByCharacterID("ID_Superman");
        f->GamesLeft = 0;
        f->MinutesToAddGame = 30;
        // The wait began 65 seconds ago, so 30:00 less 1:05 leaves the 28:55 checked below.
        f->TimePlayToAddGame = Clock::NowTicks() - 65 * Clock::TicksPerSecond;
        w.templates[0]->GetComponent<CharacterParameters>()->MinutesToAddGame = 30;
    });
    EXPECT_TRUE(k.Shown(k.c->lifeIconObject));
    EXPECT_EQ(k.c->gamesLeftText->text, "Games: 0");
    EXPECT_FALSE(k.Interactable(k.c->btnPlay));
    EXPECT_TRUE(k.Shown(k.c->timeToAddGameText));
    EXPECT_EQ(k.c->timeToAddGameText->text, "28:55");
    // Exactly the time still shown, 1735 seconds, so the game falls due on the next frame and not
    // a moment earlier.
    Clock::AdvanceMinutes(28.0 + 55.0 / 60.0);
    k.world.Frame();
    EXPECT_EQ(k.c->gamesLeftText->text, "Games: 1") << "due: the game is added at once";
    k.world.Frame();
    EXPECT_TRUE(k.Interactable(k.c->btnPlay));
    const auto saved = k.world.ReadSave();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->CharacterFeaturesList[0].GamesLeft, 1) << "and saved";
}

// The clock set forward refills, then set back: the next game is one period away, not the
// time the clock went back on top of it.
TEST(CharacterScrollerPanel, AClockSetBackLeavesTheNextGameOnePeriodAway) {
    Carousel k(8, ScrollerStyle::Line, [](GameWorld& w) {
        CharacterFeaturesToPlay* f = w.gm->GetCharacterFeaturesToPlayByCharacterID("ID_Superman");
        f->GamesLeft = 5;
        f->MinutesToAddGame = 30;
        f->TimePlayToAddGame = Clock::NowTicks();
        w.templates[0]->GetComponent<CharacterParameters>()->MinutesToAddGame = 30;
    });
    // Four whole periods of 30 minutes fit into 130, with 10 minutes over: 5 + 4 = 9 games, and 20
    // minutes to the next.
    Clock::AdvanceMinutes(130);
    k.world.Frame(2);
    EXPECT_EQ(k.c->gamesLeftText->text, "Games: 9");
    EXPECT_EQ(k.c->timeToAddGameText->text, "20:00");
    // The next game was due 150 minutes after the start, so back at the start a plain difference
    // would show 150:00. The wait must be cut to one period, and the games already given stay.
    Clock::AdvanceMinutes(-130);
    k.world.Frame(2);
    EXPECT_EQ(k.c->gamesLeftText->text, "Games: 9");
    EXPECT_EQ(k.c->timeToAddGameText->text, "30:00");
}

// Browsing without choosing and closing the screen: it opens again on the hero that plays,
// in the middle of the row or the circle, not on the one last looked at.
TEST(CharacterScrollerPanel, OpensOnTheSelectedHeroNotTheLastOneViewed) {
    for (ScrollerStyle style : {ScrollerStyle::Line, ScrollerStyle::Circle}) {
        SCOPED_TRACE(static_cast<int>(style));
        Carousel k(8, style);
        GameObject& screen = k.c->gameObject();
        // Gives the place of the centred hero in the carousel. If none is centred the search runs
        // to the end and the result is the number of heroes, which matches no expected index.
        auto centred = [&] {
            const auto& models = k.c->characters();
            return static_cast<int>(
                std::find(models.begin(), models.end(), k.c->centredCharacter()) - models.begin());
        };
        ASSERT_EQ(centred(), 0);
        k.c->ShowNextCharacter();
        // Half a second lets the snap finish before the next step is asked for.
        k.world.Seconds(0.5f);
        k.c->ShowNextCharacter();
        k.world.Seconds(0.5f);
        ASSERT_EQ(centred(), 2);
        screen.SetActive(false);
        k.world.Frame();
        screen.SetActive(true);
        k.world.Frame();
        EXPECT_EQ(centred(), 0);
        if (style == ScrollerStyle::Line) {
            // Checked in world space against the centre point, while the spacing below is compared
            // in the row's own space.
            EXPECT_NEAR(k.Model(0).position().x, k.c->centerPoint.x, 1e-4f);
            EXPECT_NEAR(k.Model(2).localPosition().x,
                        k.Model(0).localPosition().x - 2 * k.c->characterSpace, 1e-4f);
            EXPECT_NEAR(k.Model(0).localScale().x, 150, 1e-3f);
            EXPECT_NEAR(k.Model(2).localScale().x, 100, 1e-3f);
            // The search by position must agree with the hero the controller remembers as centred;
            // resetting only one of the two would show here.
            EXPECT_EQ(k.c->FindCharacterNearestToCenter(), k.c->characters()[0].get());
        } else {
            EXPECT_NEAR(k.c->angle(), 0, 1e-5f);
            EXPECT_EQ(k.c->FindCharacterNearestToCenterCircleVer(), k.c->characters()[0].get());
        }

        // A hero chosen is the one it opens on from then on.
        k.c->ShowNextCharacter();
        k.world.Seconds(0.5f);
        k.c->SelectCharacter();
        k.c->ShowNextCharacter();
        k.world.Seconds(0.5f);
        // The hero in view is 2, the chosen one is 1 and the first is 0, so reopening on 1 can
        // only come from the choice.
        ASSERT_EQ(centred(), 2);
        screen.SetActive(false);
        k.world.Frame();
        screen.SetActive(true);
        k.world.Frame();
        EXPECT_EQ(centred(), 1);
    }
}

TEST(CharacterScrollerLine, ReleasingAfterADragTicksOnceEvenOnTheSameHero) {
    Carousel k;
    GameObject& speaker = k.world.scene.CreateObject("Speaker");
    // The tick is counted as a one-shot on this source. The clip is silent and lasts one second,
    // 22050 samples at 22050 a second, longer than the wait below.
    k.world.audio->audioSourceEffects = speaker.AddComponent<AudioSource>();
    k.world.audio->tickSound =
        std::make_shared<AudioClip>("tick", 22050, 1, std::vector<int16_t>(22050, 0));
    auto ticks = [&] { return k.world.audio->audioSourceEffects->oneShots().size(); };
    // Three steps of 10 pixels are worth at most 3 × 10 / 10 × 0.08 = 0.24 units, well short of
    // the 1.5 that would make another hero the nearest.
    k.Drag(300, 330, 3);  // not far enough to leave the first hero
    EXPECT_EQ(ticks(), 1u);
    k.world.Seconds(0.5f);
    EXPECT_EQ(k.c->centredCharacter(), k.c->characters()[0].get());
    // Still one tick after the snap has run out, so arriving on the hero adds no second one.
    EXPECT_EQ(ticks(), 1u);
}

TEST(CharacterScrollerLine, ADraggedHeroTurnsBackTheStraightWay) {
    Carousel k;
    Transform& hero = k.Model(0);
    EXPECT_TRUE(k.c->isCurrentCharacterUnlocked());
    k.world.Seconds(1.0f);
    EXPECT_NEAR(hero.localEulerAngles().y, 30, 1.5)
        << "an unlocked hero spins at 30 degrees a second";
    hero.setLocalEulerAngles({0, 350, 0});
    // Turning back runs at 180 degrees a second: 350 - 180 = 170 after one second. The short way,
    // 10 degrees up to 360, would already be finished by then.
    k.c->StopRotateCurrentCharacter(true);
    k.world.Seconds(1.0f);
    // No wrap-around: from 350 down through 175, not up through 360.
    EXPECT_NEAR(hero.localEulerAngles().y, 170, 3);
    k.world.Seconds(1.0f);
    // Only 170 degrees were left for a second worth 180, so the turn has to stop at 0 and not run
    // on past it.
    EXPECT_NEAR(hero.localEulerAngles().y, 0, 1e-3);
}

TEST(CharacterScrollerPanel, LockedAndSecretHeroesArePaintedFlatAndBoughtOnesInTheirColours) {
    const MaterialPtr own = std::make_shared<Material>(Color{0.9f, 0.2f, 0.2f, 1});
    Carousel k(8, ScrollerStyle::Line, [&](GameWorld& w) {
        // Only the first three heroes get a mesh: one free, one locked and one made secret below.
        // Their shared material goes on the templates, so the carousel's models start out with it.
        for (int i : {0, 1, 2}) {
            GameObject& part =
                w.scene.CreateObject("Suit", &w.templates[static_cast<size_t>(i)]->transform());
            part.AddComponent<MeshFilter>();
            part.AddComponent<MeshRenderer>()->sharedMaterials = {own};
        }
        w.templates[2]->GetComponent<CharacterParameters>()->isSecretCharacter = true;
    });
    const MaterialPtr locked = std::make_shared<Material>(Color{0.1f, 0.1f, 0.3f, 1});
    const MaterialPtr secret = std::make_shared<Material>(Color{0.3f, 0.1f, 0.4f, 1});
    k.c->LockedCharacterMaterial = locked;
    k.c->SecretCharacterMaterial = secret;
    // Reads the material pointers of the carousel's model. Comparing them tests identity, so a
    // bought hero must get its own material back and not a copy of the same colour.
    auto look = [&](int i) {
        return k.c->characters()[static_cast<size_t>(i)]
            ->GetComponentInChildren<MeshRenderer>(true)
            ->sharedMaterials;
    };
    // The flat materials were assigned after the screen was built, so the models have to be
    // repainted before they are looked at.
    k.c->RefreshUnlockedCharacters();
    EXPECT_EQ(look(0), std::vector<MaterialPtr>{own}) << "free: its own colours";
    EXPECT_EQ(look(1), std::vector<MaterialPtr>{locked});
    EXPECT_EQ(look(2), std::vector<MaterialPtr>{secret});
    // Unlocked through the manager and not by a purchase on the screen, hence the explicit refresh
    // that follows.
    k.world.gm->AddUnlockedCharacterByID("ID_Hero1", false);
    k.world.gm->AddUnlockedCharacterByID("ID_Hero2", false);
    k.c->RefreshUnlockedCharacters();
    EXPECT_EQ(look(1), std::vector<MaterialPtr>{own});
    EXPECT_EQ(look(2), std::vector<MaterialPtr>{own}) << "a secret hero once won";
}

}  // namespace
}  // namespace vm
