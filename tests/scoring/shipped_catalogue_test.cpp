// What the game's code relies on in the shipped scene: the manager object's components, the
// heroes the fallback and the quest name, the locations and their label colours.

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
#include "ui/UIManager.h"

namespace vm {
namespace {

class ShippedScene : public test::ShippedSceneFixture {};

TEST_F(ShippedScene, TheManagerObjectCarriesTheManagers) {
    GameManager* gm = GameManager::instance();
    ASSERT_NE(gm, nullptr);
    GameObject& manager = gm->gameObject();
    EXPECT_NE(manager.GetComponent<ScoreManager>(), nullptr);
    EXPECT_NE(manager.GetComponent<LevelGenerator>(), nullptr);
    EXPECT_NE(manager.GetComponent<GameSettingsManager>(), nullptr);
    EXPECT_NE(manager.GetComponent<SaveDataSerial>(), nullptr);
    EXPECT_EQ(gm->primaryAdsManager.get(), manager.GetComponent<PrimaryAdsManager>());
    EXPECT_EQ(gm->fallbackAdsManager.get(), manager.GetComponent<FallbackAdsManager>());
    ASSERT_NE(UIManager::instance(), nullptr);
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
    for (const Expect& e :
         {Expect{"ID_Superman", "Basic", true}, Expect{"ID_ChristmasDeer", "Christmas", false},
          Expect{"ID_Cookie", "Christmas", false}}) {
        SCOPED_TRACE(e.id);
        const CharacterParameters* p = cm->GetCharacterParametersByCharacterID(e.id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->locationName, e.location);
        EXPECT_EQ(p->isFree, e.isFree);
        EXPECT_GT(p->MaximumGames, 0);
        EXPECT_GT(p->MinutesToAddGame, 0);
    }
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
    Localization::SetSelectedLocale(*en);
    gm->RefreshLocalizedUI();
    EXPECT_EQ(sm->comboTextLocalized->text, "Combo");

    Localization::SetSelectedLocale(*ru);
    EXPECT_FALSE(sm->comboText->gameObject().activeSelf()) << "the combo label stays hidden";
    gm->RefreshLocalizedUI();
    EXPECT_EQ(sm->comboTextLocalized->text, "Комбо");
    EXPECT_FALSE(sm->comboText->gameObject().activeSelf());

    const Ref<GameObject> skin = scene.FindObjectOfType<PlayerController>()->CurrentSkin;
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->GetComponent<CharacterParameters>()->characterNameLocalized(), "СУПЕР КУЛАК");
    Localization::SetSelectedLocale(*en);
    EXPECT_EQ(skin->GetComponent<CharacterParameters>()->characterNameLocalized(), "SUPER PUNCHER");
}

}  // namespace
}  // namespace vm
