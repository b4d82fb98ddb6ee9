// What the game's code relies on in the shipped scene: the manager object's components, the
// heroes the fallback and the quest name, the locations and their label colours; and what makes
// the catalogue worth browsing: every kind of hero in both locations, named in both languages,
// each bringing dressing the level has, shown by the hero-select screen.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>

#include "../shipped_scene.h"
#include "actors/PlayerController.h"
#include "engine/content_loader.h"
#include "flow/GameManager.h"
#include "flow/GameSettingsManager.h"
#include "flow/SaveDataSerial.h"
#include "level/LevelGenerator.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "scoring/CharacterManager.h"
#include "scoring/LocationsParameters.h"
#include "scoring/ScoreManager.h"
#include "services/FallbackAdsManager.h"
#include "services/PrimaryAdsManager.h"
#include "ui/CharacterScrollerController.h"
#include "ui/UIManager.h"

namespace vm {
namespace {

// Gives these tests their own suite name; the loaded scene they search comes from the base
// fixture.
class ShippedScene : public test::ShippedSceneFixture {};

TEST_F(ShippedScene, TheManagerObjectCarriesTheManagers) {
    GameManager* gm = GameManager::instance();
    ASSERT_NE(gm, nullptr);
    // The managers are expected on one object, so each is looked up on the object that holds
    // GameManager. Moving one to another object in the scene fails here even if the rest of the
    // game could still find it.
    GameObject& manager = gm->gameObject();
    EXPECT_NE(manager.GetComponent<ScoreManager>(), nullptr);
    EXPECT_NE(manager.GetComponent<LevelGenerator>(), nullptr);
    EXPECT_NE(manager.GetComponent<GameSettingsManager>(), nullptr);
    EXPECT_NE(manager.GetComponent<SaveDataSerial>(), nullptr);
    // The two ads references are set in the scene data, so they are compared with the components
    // on this same object and not just tested for being set.
    EXPECT_EQ(gm->primaryAdsManager.get(), manager.GetComponent<PrimaryAdsManager>());
    EXPECT_EQ(gm->fallbackAdsManager.get(), manager.GetComponent<FallbackAdsManager>());
    ASSERT_NE(UIManager::instance(), nullptr);
    // These references are wired in the scene as well, and an unset one converts to false.
    for (const Ref<GameObject>& panel :
         {UIManager::instance()->panelTraining, UIManager::instance()->popupMessageInGame,
          UIManager::instance()->panelGameOver, gm->panelLoading, gm->ScreenshotCamera}) {
        EXPECT_TRUE(panel);
    }
    EXPECT_EQ(gm->GameState(), GameState::Prepare);
    EXPECT_EQ(gm->GetGamesLeftByCharacterID("ID_Superman"), 10) << "the free hero can play";
}

TEST_F(ShippedScene, TheCatalogueHasTheHeroesTheCodeNames) {
    CharacterManager* cm = CharacterManager::instance();
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(cm->CurrentCharacterID, "ID_Superman");
    struct Expect {
        const char* id;
        const char* location;
        bool isFree;
    };
    // The three ids are named directly in code, so renaming one in the scene would break the
    // fallback or the quest. Only ID_Superman is free, which gives a new player a hero to start
    // with.
    for (const Expect& e :
         {Expect{"ID_Superman", "Basic", true}, Expect{"ID_ChristmasDeer", "Christmas", false},
          Expect{"ID_Cookie", "Christmas", false}}) {
        SCOPED_TRACE(e.id);
        const CharacterParameters* p = cm->GetCharacterParametersByCharacterID(e.id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->locationName, e.location);
        EXPECT_EQ(p->isFree, e.isFree);
        // Both limits must be above zero: a hero with no maximum could hold no games, and the wait
        // for another game is counted in minutes.
        EXPECT_GT(p->MaximumGames, 0);
        EXPECT_GT(p->MinutesToAddGame, 0);
    }
    // Inserting into a set reports false for a value already there, which is how duplicates show
    // up. Ids and numbers must both be unique because heroes are looked up by either one, and a
    // shared value would make the answer depend on list order.
    std::set<std::string> ids;
    std::set<int> numbers;
    for (const CharacterElement& e : cm->characters) {
        const CharacterParameters* p = CharacterManager::ParametersOf(e);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(ids.insert(p->characterID).second) << "duplicate " << p->characterID;
        EXPECT_TRUE(numbers.insert(p->characterSequenceNumber).second);
        EXPECT_TRUE(Localization::HasEntry("CharacterNames", p->characterID));
    }
    EXPECT_EQ(cm->GetIDCharacterBySequenceNumber(1), "ID_Superman") << "the number fallback";
}

TEST_F(ShippedScene, EveryHeroLocationHasALabelColourAndName) {
    const LocationsParameters* locations = scene.FindObjectOfType<LocationsParameters>();
    ASSERT_NE(locations, nullptr);
    for (const CharacterElement& e : CharacterManager::instance()->characters) {
        // A location name serves as two keys: it is used as it stands for the label colour and
        // with a prefix for the translated name, so Basic needs both a Basic entry and a Key_Basic
        // string. Renaming a location means changing both.
        const std::string location = CharacterManager::ParametersOf(e)->locationName;
        SCOPED_TRACE(location);
        EXPECT_NE(locations->FindLocation(location), nullptr);
        EXPECT_TRUE(Localization::HasEntry("LocationNames", "Key_" + location));
    }
}

TEST_F(ShippedScene, TheHiddenComboWordAndTheHeroNameFollowTheLanguage) {
    GameManager* gm = GameManager::instance();
    ScoreManager* sm = ScoreManager::instance();
    ASSERT_TRUE(sm->comboText && sm->comboTextLocalized);
    const Locale* ru = Localization::FindLocaleByCode("ru");
    const Locale* en = Localization::FindLocaleByCode("en");
    ASSERT_TRUE(ru && en);
    // Selecting a locale is followed by RefreshLocalizedUI before the combo word is read, because
    // the test expects the label text to be right only after that call.
    Localization::SetSelectedLocale(*en);
    gm->RefreshLocalizedUI();
    EXPECT_EQ(sm->comboTextLocalized->text, "Combo");

    Localization::SetSelectedLocale(*ru);
    // The label is checked after the locale change and again after the refresh, since either step
    // could switch it on while setting its text.
    EXPECT_FALSE(sm->comboText->gameObject().activeSelf()) << "the combo label stays hidden";
    gm->RefreshLocalizedUI();
    EXPECT_EQ(sm->comboTextLocalized->text, "Комбо");
    EXPECT_FALSE(sm->comboText->gameObject().activeSelf());

    const Ref<GameObject> skin = scene.FindObjectOfType<PlayerController>()->CurrentSkin;
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->GetComponent<CharacterParameters>()->characterNameLocalized(), "СУПЕР КУЛАК");
    // No refresh follows this change, so the hero's name has to follow the locale by itself,
    // unlike the combo word above.
    Localization::SetSelectedLocale(*en);
    EXPECT_EQ(skin->GetComponent<CharacterParameters>()->characterNameLocalized(), "SUPER PUNCHER");
}

TEST_F(ShippedScene, TheCatalogueOffersEveryKindOfHeroInBothLocations) {
    CharacterManager* cm = CharacterManager::instance();
    ASSERT_GE(cm->characters.size(), 8u);
    std::set<std::string> locations;
    // The counters add up booleans, one step per hero that matches. The groups can overlap: a
    // secret hero that is also coming soon raises both of those counts.
    int free = 0, priced = 0, secret = 0, comingSoon = 0;
    // The dressing a hero may bring: the start platform's layers and the milestone rows'.
    std::set<std::string> layers;
    // Gathers the names of the direct children under a root's LocationAdditionLayers. A failed
    // assertion leaves only this lambda, so the test goes on with the names found so far.
    auto collect = [&](const GameObject* root) {
        ASSERT_NE(root, nullptr);
        const Transform* t = root->transform().Find("LocationAdditionLayers");
        ASSERT_NE(t, nullptr) << root->name();
        for (const Transform* child : t->children()) {
            layers.insert(child->gameObject().name());
        }
    };
    // The start platform stands in the scene, while the two milestones exist only as templates, so
    // they need a different lookup.
    collect(scene.Find("/StartPlatform"));
    collect(scene.FindTemplate("MilestoneFlags"));
    collect(scene.FindTemplate("MilestoneFountain"));
    const Locale* ru = Localization::FindLocaleByCode("ru");
    const Locale* en = Localization::FindLocaleByCode("en");
    ASSERT_TRUE(ru && en);
    for (const CharacterElement& e : cm->characters) {
        const CharacterParameters* p = CharacterManager::ParametersOf(e);
        SCOPED_TRACE(p->characterID);
        locations.insert(p->locationName);
        // A free hero marked as coming soon is left out, because a player could not use it yet.
        free += p->isFree && !p->isComingSoon;
        secret += p->isSecretCharacter;
        comingSoon += p->isComingSoon;
        // A hero counts as priced only if it can really be bought, so free, secret and coming-soon
        // heroes are excluded and at least one price must be above zero. A score price of 500 with
        // a coin price of 0 counts; two zeros do not.
        priced += !p->isFree && !p->isSecretCharacter && !p->isComingSoon &&
                  (p->priceCoin > 0 || p->priceScore > 0);
        // Layers are matched by exact name, so a misspelt one would bring no dressing; here it
        // fails with the hero's id in the trace.
        for (const std::string& layer : p->additionalLocationLayersList) {
            EXPECT_TRUE(layers.contains(layer)) << "no dressing named " << layer;
        }
        // Each name is read under both locales, because a lookup answers for the selected locale
        // only. The English name must differ from the id, or the player would see the raw key, and
        // the Russian one must differ from the English.
        Localization::SetSelectedLocale(*en);
        const std::string english =
            Localization::GetLocalizedString("CharacterNames", p->characterID);
        Localization::SetSelectedLocale(*ru);
        const std::string russian =
            Localization::GetLocalizedString("CharacterNames", p->characterID);
        EXPECT_NE(english, p->characterID);
        EXPECT_NE(russian, english) << "named in Russian too";
        EXPECT_NE(e.prefabCharacter->GetComponent<Animator>(), nullptr);
    }
    // The loop leaves Russian selected, and the locale is set through a static call and not held
    // by the scene, so English is put back.
    Localization::SetSelectedLocale(*en);
    // The sets must be equal, so a hero in a third location fails just as an unused location does.
    EXPECT_EQ(locations, (std::set<std::string>{"Basic", "Christmas"}));
    EXPECT_GE(free, 1);
    EXPECT_GE(priced, 3);
    EXPECT_GE(secret, 1);
    EXPECT_GE(comingSoon, 1);
    EXPECT_TRUE(cm->GetCharacterParametersByCharacterID("ID_Cookie")->isSecretCharacter)
        << "won in the quest, so not sold";
}

TEST_F(ShippedScene, TheHeroSelectScreenWaitsClosedWithEveryPartInPlace) {
    GameObject* screen = scene.Find("/Canvas/CharacterSelect");
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->activeSelf());
    // The screen is still inactive, so the search has to include inactive objects to find the
    // controller.
    auto* c = screen->GetComponentInChildren<CharacterScrollerController>(true);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->characters().empty()) << "the models are made when it first opens";
    // The references have different types, so each is turned into a bool to fit in one list. A
    // part added to the controller needs its own entry here to be covered.
    for (bool set : {bool(c->characterScrollerCamera),
                     bool(c->characterContainer),
                     bool(c->priceCoin),
                     bool(c->priceCoinText),
                     bool(c->pricePower),
                     bool(c->pricePowerScoreText),
                     bool(c->characterNameText),
                     bool(c->comingSoonText),
                     bool(c->secretCharacterText),
                     bool(c->locationNameText),
                     bool(c->btnPlay),
                     bool(c->btnUnlock),
                     bool(c->scoreText),
                     bool(c->coinText),
                     bool(c->gamesLeftText),
                     bool(c->timeToAddGameText),
                     bool(c->lifeIconObject),
                     bool(c->basicAnimator),
                     bool(c->LockedCharacterMaterial),
                     bool(c->SecretCharacterMaterial)}) {
        EXPECT_TRUE(set);
    }
    // Returns the operation names wired to a button's click, in the order they are stored.
    auto calls = [](const Ref<GameObject>& button) {
        std::vector<std::string> out;
        for (const PersistentCall& call : button->GetComponent<Button>()->onClick.calls) {
            out.push_back(call.operation);
        }
        return out;
    };
    // Unlocking must be the button's only call, whereas the play button may have more after
    // SelectCharacter. The emptiness check comes first so that reading element 0 is valid.
    EXPECT_EQ(calls(c->btnUnlock), std::vector<std::string>{"UnlockCharacter"});
    ASSERT_FALSE(calls(c->btnPlay).empty());
    EXPECT_EQ(calls(c->btnPlay)[0], "SelectCharacter");

    screen->SetActive(true);
    // The models are made when the screen opens, so it is activated and given one frame before
    // they are counted. There must be one model for each hero in the catalogue.
    scene.RunFrame(1.0f / 60.0f);
    ASSERT_EQ(c->characters().size(), CharacterManager::instance()->characters.size());
    const int layer = Scene::NameToLayer("CharacterSelectUI");
    // The layer number is used in the mask test below, so a name that is not a known layer has to
    // stop the test here.
    ASSERT_GE(layer, 0);
    EXPECT_EQ(c->characters()[0]->layer(), layer);
    EXPECT_FALSE(Camera::main()->cullingMask.Contains(layer)) << "the game camera never sees them";
    // The screen opens on the current hero, ID_Superman, whose name is expected in English. That
    // hero is free, so the play button is showing.
    EXPECT_EQ(c->characterNameText->text, "SUPER PUNCHER");
    EXPECT_TRUE(c->btnPlay->activeSelf());
}

}  // namespace
}  // namespace vm
