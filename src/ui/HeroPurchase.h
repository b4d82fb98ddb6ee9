#pragma once
// What the hero panel's buttons do to the player's record: playing a hero saves the choice and
// switches the game to it (its skin, its location's level); buying one takes its prices from
// the account, unlocks it with its play allowance, saves, and reports the unlock.

namespace vm {

class CharacterParameters;

class HeroPurchase {
  public:
    // The hero at that catalogue index becomes the current one, saved.
    static void Select(const CharacterParameters& hero, int catalogueIndex);
    // Buys the hero when it is on sale, not yet the player's and the account can pay; true
    // when it was bought.
    static bool Buy(const CharacterParameters& hero);
};

}  // namespace vm
