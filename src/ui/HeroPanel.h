#pragma once
// The panel under the hero carousel, for the hero in the centre: its name, its location in the
// location's colour, coming soon or secret, free or its prices with the buy button (usable when
// the account can pay), the account's balances, and for a hero the player has, the games left,
// the countdown to the next one and the play button (usable while a game is left).

#include <cstdint>

#include "platform/scene.h"
#include "platform/ui.h"

namespace vm {

class CharacterManager;
class CharacterParameters;
class LocationsParameters;

class HeroPanel {
  public:
    Ref<GameObject> priceCoin;
    Ref<Text> priceCoinText;
    Ref<GameObject> pricePower;
    Ref<Text> pricePowerScoreText;
    Ref<Text> characterNameText;
    Ref<Text> comingSoonText;
    Ref<Text> secretCharacterText;
    // Carries a LocalizeStringEvent that is pointed at the hero's location.
    Ref<Text> locationNameText;
    Ref<GameObject> btnPlay;
    Ref<GameObject> btnUnlock;
    Ref<Text> scoreText;
    Ref<Text> coinText;
    // Carries a TextFieldParameters whose template holds "{GamesLeft}".
    Ref<Text> gamesLeftText;
    Ref<Text> timeToAddGameText;
    Ref<GameObject> lifeIconObject;

    void SetGamesLeftText(int pGamesLeft);

  protected:
    // The location colours: beside the game manager, else beside the catalogue, else anywhere.
    void FindLocationColours(Scene& scene, CharacterManager& catalogue);
    // Everything the panel shows of this hero (none: the panel is left as it is).
    void ShowHero(const CharacterParameters* hero);
    void ShowBalances();
    // The hero's games left and refill clock, read from its allowance.
    void RefreshGamesLeft(const CharacterParameters* hero);
    // The countdown to the hero's next game; a game that is due is added (and saved) at once.
    void ShowTimeToNextGame(const CharacterParameters* hero);

    int currentCharacterGamesLeft = 0;
    int currentCharacterMaximumGames = 0;
    int64_t currentCharacterTimePlayToAddGame = 0;
    int currentCharacterMinutesToAddGame = 0;
    Ref<LocationsParameters> locationsParameters;
};

}  // namespace vm
