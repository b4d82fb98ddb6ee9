#pragma once
// One coin at a random spot of a small square around the generator, shown only in every n-th
// game since launch: a reward that is there in some runs and not in others.

#include "platform/scene.h"

namespace vm {

class CoinGeneratorController : public Behaviour {
    VM_COMPONENT(CoinGeneratorController, Behaviour)

  public:
    Ref<GameObject> prefabCoin;
    // Half the side of the square the coin lands in.
    float radiusForGenerate = 1;
    // The coin's height above the generator.
    float locationHeight = 1;
    // Show the coin in every n-th game; at least 1 (content below that is refused at load).
    int generateCoinEachGame = 1;

    // Places (or re-places) the coin and shows it only in the games it belongs to.
    void PrepareCoin();

    GameObject* coin() const { return generatedCoin.get(); }

  protected:
    void Start() override;

  private:
    Ref<GameObject> generatedCoin;
    // The coin's number among the things its row offers (-1: not on a generated row).
    int rowItem_ = -1;
};

}  // namespace vm
