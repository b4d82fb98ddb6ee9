#pragma once
// One hero of the catalogue, on the hero's template: identity, prices, availability, location,
// play allowance settings and score strength.

#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/scene.h"

namespace vm {

class CharacterParameters : public Behaviour {
    VM_COMPONENT(CharacterParameters, Behaviour)

  public:
    int characterSequenceNumber = 0;
    std::string characterName;
    std::string characterID;
    int priceCoin = 0;
    int priceScore = 0;
    bool isFree = false;
    bool isComingSoon = false;
    bool isSecretCharacter = false;
    // Empty means "Basic".
    std::string locationName;
    std::vector<std::string> additionalLocationLayersList;
    // The hero's poses in the carousel; none gives the carousel's own.
    Ref<AnimatorController> characterScrollerAnimator;
    std::string characterNameLocalizedValue;
    int MaximumGames = 10;
    int MinutesToAddGame = 30;
    float AddPowerScoreRatio = 1.0f;

    // The localized display name; stored upper-cased, whatever case it arrives in.
    const std::string& characterNameLocalized() const { return characterNameLocalizedValue; }
    void setCharacterNameLocalized(const std::string& value);

  protected:
    void Awake() override;
};

}  // namespace vm
