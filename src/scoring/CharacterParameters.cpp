/*
 * Exposes a hero's settings to reflection and keeps the two names shown to players in upper case.
 * The plain name is converted once in Awake, the localized one each time it is set.
 */
#include "scoring/CharacterParameters.h"

#include "platform/localization.h"

namespace vm {

// The localized name appears twice: as raw state, and as a property whose setter converts the
// case.
VM_REFLECT(CharacterParameters) {
    b.Field("characterSequenceNumber", &Self::characterSequenceNumber);
    b.Field("characterName", &Self::characterName);
    b.Field("characterID", &Self::characterID);
    b.Field("priceCoin", &Self::priceCoin);
    b.Field("priceScore", &Self::priceScore);
    b.Field("isFree", &Self::isFree);
    b.Field("isComingSoon", &Self::isComingSoon);
    b.Field("isSecretCharacter", &Self::isSecretCharacter);
    b.Field("locationName", &Self::locationName);
    b.Field("additionalLocationLayersList", &Self::additionalLocationLayersList);
    b.Field("characterScrollerAnimator", &Self::characterScrollerAnimator);
    b.State("characterNameLocalizedValue", &Self::characterNameLocalizedValue);
    b.Field("MaximumGames", &Self::MaximumGames);
    b.Field("MinutesToAddGame", &Self::MinutesToAddGame);
    b.Field("AddPowerScoreRatio", &Self::AddPowerScoreRatio);
    b.Property("characterNameLocalized", &Self::characterNameLocalized,
               &Self::setCharacterNameLocalized);
}

// Until this has run, characterName still has the case it was given.
void CharacterParameters::Awake() {
    characterName = ToUpperUtf8(characterName);
}

void CharacterParameters::setCharacterNameLocalized(const std::string& value) {
    characterNameLocalizedValue = ToUpperUtf8(value);
}

}  // namespace vm
