#include "ui/HeroPurchase.h"

#include <string>

#include "flow/GameManager.h"
#include "platform/log.h"
#include "scoring/CharacterManager.h"
#include "scoring/CharacterParameters.h"
#include "scoring/ScoreManager.h"
#include "services/AnalyticsManager.h"
#include "ui/UIManager.h"

namespace vm {

void HeroPurchase::Select(const CharacterParameters& hero, int catalogueIndex) {
    CharacterManager* cm = CharacterManager::instance();
    GameManager* gm = GameManager::instance();
    if (!cm || !gm) {
        return;
    }
    cm->CurrentCharacterIndex = catalogueIndex;
    cm->CurrentCharacterSequenceNumber = hero.characterSequenceNumber;
    cm->CurrentCharacterID = hero.characterID;
    gm->_generalGameData.SelectedCharacterSeqNumber = cm->CurrentCharacterSequenceNumber;
    gm->_generalGameData.SelectedCharacterID = cm->CurrentCharacterID;
    gm->SaveGameData();
    // A copy: the selection rewrites the manager's own fields on the way.
    const std::string id = cm->CurrentCharacterID;
    cm->SetCurrentCharacterByID(id);
}

bool HeroPurchase::Buy(const CharacterParameters& hero) {
    GameManager* gm = GameManager::instance();
    ScoreManager* sm = ScoreManager::instance();
    if (!gm || !sm) {
        return false;
    }
    // Heroes not on sale here (not out yet, or won in a quest) are never bought, even when the
    // operation is reached without the hidden button.
    const bool onSale = !hero.isComingSoon && !hero.isSecretCharacter;
    if (onSale && !gm->isCharacterUnlockedByID(hero.characterID) && sm->coins >= hero.priceCoin &&
        sm->score >= hero.priceScore) {
        sm->coins -= hero.priceCoin;
        sm->score -= hero.priceScore;
        gm->AddUnlockedCharacterByID(hero.characterID, true);
        gm->AddCharactersFeaturesToListByCharacterID(hero.characterID);
        // The main screen's counts show the account too: they follow the purchase.
        sm->RefreshScore();
        if (UIManager* ui = UIManager::instance()) {
            ui->RefreshCoinText(sm->coins);
        }
        // What the unlock event reports: the balances before the purchase and the counts after it.
        const int coinsBefore = sm->coins + hero.priceCoin;
        const int scoreBefore = sm->score + hero.priceScore;
        const int open = gm->GetCountUnlockedCharacters();
        const int openHere = gm->GetCountUnlockedCharactersOnLocation(hero.locationName);
        Log::Message("hero choice: unlock character " + hero.characterID + " for " +
                     std::to_string(hero.priceCoin) + " coins and " +
                     std::to_string(hero.priceScore) + " score (account " +
                     std::to_string(coinsBefore) + " coins, " + std::to_string(scoreBefore) +
                     " score; " + std::to_string(open) + " open, " + std::to_string(openHere) +
                     " in " + hero.locationName + ")");
        if (AnalyticsManager* analytics = AnalyticsManager::instance()) {
            analytics->SendEventToAnalyticsUnlockCharacter(hero.characterID, hero.priceCoin,
                                                           hero.priceScore, coinsBefore,
                                                           scoreBefore, open, openHere);
        }
        return true;
    }
    return false;
}

}  // namespace vm
