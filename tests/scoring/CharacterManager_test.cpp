/*
 * Checks hero selection, lookups and the single catalogue instance against a GameWorld, which
 * links the catalogue to a level and a player, and checks two parameter components in bare scenes.
 * Selecting a hero updates the current id, location, index, layers and score ratio, then rebuilds
 * the level and the player's skin, so the tests read all of these after a call. An id that matches
 * no hero falls back to ID_Superman, and when that hero is absent too the selection stays as it
 * was.
 */
#include "scoring/CharacterManager.h"

#include <gtest/gtest.h>

#include "../flow/game_world.h"
#include "scoring/LocationsParameters.h"

namespace vm {
namespace {

using test::GameWorld;
using test::HeroSpec;
using test::WorldOptions;

TEST(CharacterManagerTest, SelectionAndItsFallbacks) {
    struct Case {
        const char* name;
        std::string select;
        std::string id;
        std::string location;
        int index;
    };
    // The index is the position in the hero list, not the sequence number: ID_ChristmasDeer sits
    // at position 1 but answers to number 2.
    const std::vector<Case> cases = {
        {"known hero", "ID_ChristmasDeer", "ID_ChristmasDeer", "Christmas", 1},
        {"unknown id selects the fallback", "ID_Nobody", "ID_Superman", "Basic", 0},
        {"empty id selects the fallback", "", "ID_Superman", "Basic", 0},
        {"empty location is Basic", "ID_Plain", "ID_Plain", "Basic", 3},
    };
    WorldOptions o;
    o.heroes = test::DefaultHeroes();
    o.heroes[1].layers = {"Snow", "Garlands"};
    o.heroes[1].ratio = 1.5f;
    GameWorld w(o);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting each row from the deer makes the fallback visible: a call that did nothing
        // would leave ID_ChristmasDeer selected and fail the rows that expect ID_Superman.
        w.characters->SetCurrentCharacterByID("ID_ChristmasDeer");
        w.characters->SetCurrentCharacterByID(c.select);
        EXPECT_EQ(w.characters->CurrentCharacterID, c.id);
        EXPECT_EQ(w.characters->CurrentLocationName, c.location);
        EXPECT_EQ(w.characters->CurrentCharacterIndex, c.index);
        EXPECT_EQ(w.level->builtLocationName(), c.location);
        // Only the deer was given layers and a ratio, so the other rows must go back to no layers
        // and 1.0. Values left over from the deer selected just before would fail here.
        const bool deer = c.id == "ID_ChristmasDeer";
        EXPECT_EQ(w.characters->CurrentAdditionalLocationLayersList,
                  deer ? o.heroes[1].layers : std::vector<std::string>{});
        EXPECT_FLOAT_EQ(w.characters->CurrentCharacterAddPowerScoreRatio, deer ? 1.5f : 1.0f);
    }
}

TEST(CharacterManagerTest, WithoutTheFallbackHeroTheSelectionStays) {
    WorldOptions o;
    // Neither ID_Superman nor a hero numbered 1 is in this list, so the fallback by id and the one
    // by number both have nothing to select.
    o.heroes = {{"ID_ChristmasDeer", 2, "Christmas"}, {"ID_Cookie", 3, "Christmas"}};
    o.initial.SelectedCharacterID = "ID_Cookie";
    GameWorld w(o);
    ASSERT_EQ(w.characters->CurrentCharacterID, "ID_Cookie");
    w.characters->SetCurrentCharacterByID("ID_Nobody");
    EXPECT_EQ(w.characters->CurrentCharacterID, "ID_Cookie");
    // Number 2 moves the selection off ID_Cookie, so the call with 99 can be seen to keep the
    // latest hero and not return to the initial one.
    w.characters->SetCurrentCharacterBySequenceNumber_(2);
    EXPECT_EQ(w.characters->CurrentCharacterID, "ID_ChristmasDeer");
    w.characters->SetCurrentCharacterBySequenceNumber_(99);  // no hero 99 and no hero 1
    EXPECT_EQ(w.characters->CurrentCharacterID, "ID_ChristmasDeer");
}

TEST(CharacterManagerTest, ReselectingRebuildsTheLevelAndTheSkin) {
    GameWorld w;
    const int builds = w.level->levelBuildCount();
    // This handle keeps pointing at the first skin. It must read false after the reselect, with no
    // frame run in between.
    const Ref<GameObject> skin = w.player->CurrentSkin;
    ASSERT_TRUE(skin);
    w.characters->SetCurrentCharacterByID(w.characters->CurrentCharacterID);
    EXPECT_EQ(w.level->levelBuildCount(), builds + 1);
    EXPECT_TRUE(w.player->CurrentSkin);
    EXPECT_FALSE(skin) << "the old skin is gone";
    ASSERT_NE(w.player->CurrentSkin->GetComponent<CharacterParameters>(), nullptr);
    EXPECT_EQ(w.player->CurrentSkin->GetComponent<CharacterParameters>()->characterID,
              "ID_Superman");
}

TEST(CharacterManagerTest, LookupsBySequenceNumberAndId) {
    GameWorld w;
    EXPECT_EQ(w.characters->GetIDCharacterBySequenceNumber(2), "ID_ChristmasDeer");
    // A miss by number gives an empty string, while a miss by id gives a null pointer, so callers
    // need a different check for each.
    EXPECT_EQ(w.characters->GetIDCharacterBySequenceNumber(42), "");
    EXPECT_EQ(w.characters->GetCharacterParametersByCharacterID("ID_Gone"), nullptr);
    EXPECT_EQ(w.characters->GetCharacterParametersByCharacterID("id_superman"), nullptr)
        << "ids compare exactly";
    ASSERT_NE(w.characters->GetCharacterParametersByCharacterID("ID_Cookie"), nullptr);
}

TEST(CharacterManagerTest, ASecondCatalogueRemovesItself) {
    GameWorld w;
    GameObject& extra = w.scene.CreateObject("MoreCharacters");
    // The handle lets the test ask whether the component still exists after it has removed itself,
    // which a raw pointer could not answer.
    const Ref<CharacterManager> second = extra.AddComponent<CharacterManager>();
    EXPECT_EQ(CharacterManager::instance(), w.characters);
    EXPECT_FALSE(second);
}

TEST(CharacterParametersTest, NamesAreUpperCase) {
    Scene scene;
    GameObject& t = scene.CreateTemplate("Hero");
    // The name is set on the template and read from the instance, so the conversion has happened
    // by the time Instantiate returns. Cyrillic letters and ë take two bytes in UTF-8, so
    // upper-casing byte by byte as ASCII would leave them unchanged.
    t.AddComponent<CharacterParameters>()->characterName = "Дед Мороз & ëlf";
    GameObject& hero = scene.Instantiate(t);
    auto* p = hero.GetComponent<CharacterParameters>();
    EXPECT_EQ(p->characterName, "ДЕД МОРОЗ & ËLF");
    // The localized name goes through its own setter, which must convert too and must leave a name
    // that is already upper case as it is.
    for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
             {"cookie", "COOKIE"}, {"Ёлочка", "ЁЛОЧКА"}, {"SUPER", "SUPER"}}) {
        p->setCharacterNameLocalized(in);
        EXPECT_EQ(p->characterNameLocalized(), out);
    }
}

TEST(LocationsParametersTest, ColourByLocation) {
    Scene scene;
    auto* l = scene.CreateObject("Locations").AddComponent<LocationsParameters>();
    l->LocationsList = {{"Basic", Color{1, 0, 0, 1}}, {"Christmas", Color{0, 1, 0, 1}}};
    ASSERT_NE(l->FindLocation("Christmas"), nullptr);
    EXPECT_EQ(l->FindLocation("Christmas")->LocationTextColor, (Color{0, 1, 0, 1}));
    EXPECT_EQ(l->FindLocation("Moon"), nullptr);
}

}  // namespace
}  // namespace vm
