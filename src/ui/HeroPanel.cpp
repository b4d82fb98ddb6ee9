/*
 * Fills the panel's widgets from a hero's catalogue entry, its allowance record and the account's
 * balances. ShowHero picks one of three layouts (coming soon, playable, locked) and, for a
 * playable hero under limited games, has RefreshGamesLeft copy the allowance into the panel's
 * fields. ShowTimeToNextGame counts down from those copies, so they must have been refreshed for
 * the same hero first. A widget that is not assigned is skipped.
 */
#include "ui/HeroPanel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "flow/GameManager.h"
#include "platform/culture.h"
#include "platform/localization.h"
#include "save/CharacterFeaturesToPlay.h"
#include "scoring/CharacterManager.h"
#include "scoring/CharacterParameters.h"
#include "scoring/LocationsParameters.h"
#include "scoring/ScoreManager.h"
#include "ui/TextFieldParameters.h"

namespace vm {

namespace {

constexpr const char* kLocationTable = "LocationNames";

void SetActive(GameObject* object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

// Takes either an object or a component; for a component it is the game object carrying it that is
// switched, so a label disappears together with its children.
template <class T>
void SetActive(const Ref<T>& ref, bool active) {
    if constexpr (std::is_same_v<T, GameObject>) {
        SetActive(ref.get(), active);
    } else if (T* c = ref.get()) {
        c->gameObject().SetActive(active);
    }
}

void SetInteractable(const Ref<GameObject>& object, bool interactable) {
    if (GameObject* go = object.get()) {
        if (auto* button = go->GetComponent<Button>()) {
            button->interactable = interactable;
        }
    }
}

void SetText(const Ref<Text>& label, std::string text) {
    if (Text* t = label.get()) {
        t->text = std::move(text);
    }
}

// The hero's allowance record, or none.
CharacterFeaturesToPlay* FeaturesOf(const CharacterParameters* p) {
    GameManager* gm = GameManager::instance();
    return p && gm ? gm->GetCharacterFeaturesToPlayByCharacterID(p->characterID) : nullptr;
}

}  // namespace

void HeroPanel::FindLocationColours(Scene& scene, CharacterManager& catalogue) {
    if (GameManager* gm = GameManager::instance()) {
        locationsParameters = gm->GetComponent<LocationsParameters>();
    }
    // The colours may sit with the catalogue rather than with the game manager.
    if (!locationsParameters) {
        locationsParameters = catalogue.GetComponent<LocationsParameters>();
    }
    // The widest search comes last. If it finds nothing either, ShowHero leaves the location
    // label's colour alone.
    if (!locationsParameters) {
        locationsParameters = scene.FindObjectOfType<LocationsParameters>();
    }
}

void HeroPanel::ShowHero(const CharacterParameters* p) {
    GameManager* gm = GameManager::instance();
    if (!p || !gm) {
        return;
    }
    if (Text* name = characterNameText.get();
        name && name->text != p->characterNameLocalizedValue) {
        name->text = p->characterNameLocalizedValue;
    }

    const std::string location =
        p->locationName.empty() ? CharacterManager::kDefaultLocation : p->locationName;
    if (Text* label = locationNameText.get()) {
        const std::string key = "Key_" + location;
        // A label with a binding gets its text through it, and the binding is pointed anew only
        // when table or key differ. Without one, the text is looked up once, here.
        if (auto* binding = label->GetComponent<LocalizeStringEvent>()) {
            if (binding->stringReference.table != kLocationTable ||
                binding->stringReference.key != key) {
                binding->SetStringReference({kLocationTable, key});
            }
        } else {
            label->text = Localization::GetLocalizedString(kLocationTable, key);
        }
        if (const LocationsParameters* locations = locationsParameters.get()) {
            // A location without an entry keeps the colour the label had before.
            if (const LocationElement* e = locations->FindLocation(location)) {
                label->color = e->LocationTextColor;
            }
        }
    }

    const bool unlocked = gm->isCharacterUnlockedByID(p->characterID);
    // The three labels go back to the ordinary state first, because the branches below only set
    // the exceptions; otherwise a secret hero's hidden name would stay hidden for the next hero.
    SetActive(secretCharacterText, false);
    SetActive(comingSoonText, false);
    SetActive(characterNameText, true);

    // Tested before free and unlocked, so a hero marked coming soon shows neither button even if
    // the player already has it.
    if (p->isComingSoon) {
        SetActive(comingSoonText, true);
        SetActive(btnPlay, false);
        SetActive(btnUnlock, false);
        SetActive(priceCoin, false);
        SetActive(pricePower, false);
        SetActive(lifeIconObject, false);
    } else if (p->isFree || unlocked) {
        SetActive(priceCoin, false);
        SetActive(pricePower, false);
        SetActive(btnUnlock, false);
        SetActive(btnPlay, true);
        // Enabled again before the games are checked, since the previous hero may have left the
        // button disabled.
        SetInteractable(btnPlay, true);
        if (gm->UseLimitCharacterGames) {
            SetActive(lifeIconObject, true);
            // Must come before the test below, which reads the count it fills in. A hero without
            // an allowance record counts as 0 games and cannot be played.
            RefreshGamesLeft(p);
            if (currentCharacterGamesLeft <= 0) {
                SetInteractable(btnPlay, false);
            }
        } else {
            SetActive(lifeIconObject, false);
        }
    } else {
        SetActive(lifeIconObject, false);
        SetActive(btnPlay, false);
        SetActive(btnUnlock, true);
        SetText(priceCoinText, Culture::FormatInteger(p->priceCoin));
        SetText(pricePowerScoreText, Culture::FormatInteger(p->priceScore));
        // A price of zero is hidden: a hero costing 500 coins and 0 score shows the coin price
        // alone.
        SetActive(priceCoin, p->priceCoin != 0);
        SetActive(pricePower, p->priceScore != 0);
        const ScoreManager* sm = ScoreManager::instance();
        // Both balances must cover their price, and an exact match is enough. Without a score
        // manager nothing is affordable.
        const bool affordable = sm && sm->coins >= p->priceCoin && sm->score >= p->priceScore;
        SetInteractable(btnUnlock, affordable);
        // A locked secret hero overrides what was just set: its name, prices and buy button are
        // hidden again. Once unlocked it takes the playable branch and shows its name.
        if (p->isSecretCharacter) {
            SetActive(characterNameText, false);
            SetActive(secretCharacterText, true);
            SetActive(btnPlay, false);
            SetActive(btnUnlock, false);
            SetActive(priceCoin, false);
            SetActive(pricePower, false);
        }
    }
    if (!gm->UseLimitCharacterGames) {
        SetActive(lifeIconObject, false);
    }
}

void HeroPanel::ShowBalances() {
    if (const ScoreManager* sm = ScoreManager::instance()) {
        SetText(scoreText, Culture::FormatInteger(sm->score));
        SetText(coinText, Culture::FormatInteger(sm->coins));
    }
}

void HeroPanel::RefreshGamesLeft(const CharacterParameters* p) {
    // Cleared first, so a missing hero or record leaves 0 of 0 games, which ShowTimeToNextGame
    // treats as full and hides the countdown.
    currentCharacterMaximumGames = 0;
    currentCharacterGamesLeft = 0;
    currentCharacterMinutesToAddGame = p ? p->MinutesToAddGame : 0;
    const CharacterFeaturesToPlay* f = FeaturesOf(p);
    if (!f) {
        SetGamesLeftText(0);
        return;
    }
    currentCharacterGamesLeft = f->GamesLeft;
    currentCharacterMaximumGames = f->MaximumGames;
    currentCharacterTimePlayToAddGame = f->TimePlayToAddGame;
    SetGamesLeftText(f->GamesLeft);
}

void HeroPanel::SetGamesLeftText(int pGamesLeft) {
    Text* label = gamesLeftText.get();
    if (!label) {
        return;
    }
    const std::string n = Culture::FormatInteger(pGamesLeft);
    // With a template only its placeholder is filled, keeping the words around the number; a plain
    // label shows the bare number.
    if (auto* fields = label->GetComponent<TextFieldParameters>()) {
        fields->Fill("{GamesLeft}", n);
    } else {
        label->text = n;
    }
}

void HeroPanel::ShowTimeToNextGame(const CharacterParameters* hero) {
    if (currentCharacterGamesLeft >= currentCharacterMaximumGames) {
        SetActive(timeToAddGameText, false);
        return;
    }
    // Both clock readings are divided down to seconds before they are subtracted.
    const double now = static_cast<double>(GameManager::GetCurrentTimeInSecond()) / 10000000.0;
    const double began = static_cast<double>(currentCharacterTimePlayToAddGame) / 10000000.0;
    // Held inside int before the cast: a foreign save may hold any clock reading.
    const double seconds =
        std::clamp(std::trunc(now - began), static_cast<double>(std::numeric_limits<int>::min()),
                   static_cast<double>(std::numeric_limits<int>::max()));
    // Widened to 64 bits before multiplying, so a long period or an extreme clock reading cannot
    // overflow. With a 30 minute period and 100 seconds gone, 1800 - 100 leaves 1700.
    const int64_t remaining =
        static_cast<int64_t>(currentCharacterMinutesToAddGame) * 60 - static_cast<int64_t>(seconds);
    // Due, or more than one period away (the clock was set back): the refill pulls the start
    // back to now, and the countdown reads one period.
    if (remaining <= 0 || remaining > static_cast<int64_t>(currentCharacterMinutesToAddGame) * 60) {
        if (GameManager* gm = GameManager::instance()) {
            gm->ProcessAddingGamesToCharacters(true);
        }
        // The refill may have changed the record, so the copies are read again. The countdown text
        // is not written in this call; a later one works from the new values.
        RefreshGamesLeft(hero);
        return;
    }
    // 1700 seconds reads 28:20. Minutes are not split into hours, so 5400 seconds reads 90:00.
    SetText(timeToAddGameText, Culture::FormatInteger(remaining / 60) + ":" +
                                   Culture::FormatTwoDigits(remaining % 60));
    // Shown after the text is set, so a label that was hidden does not reappear with an old time.
    SetActive(timeToAddGameText, true);
}

}  // namespace vm
