/*
 * Keeps a single coin near the generator and decides per game whether it shows. Start calls
 * PrepareCoin, and a further call moves the same coin to a new random spot and decides again from
 * the game count.
 */
#include "world/CoinGeneratorController.h"

#include <algorithm>

#include "flow/GameManager.h"
#include "platform/random.h"

namespace vm {

VM_REFLECT(CoinGeneratorController) {
    b.Field("prefabCoin", &Self::prefabCoin);
    b.Field("radiusForGenerate", &Self::radiusForGenerate);
    b.Field("locationHeight", &Self::locationHeight);
    b.Field("generateCoinEachGame", &Self::generateCoinEachGame).AtLeast(1);
    b.State("generatedCoin", &Self::generatedCoin);
    b.Operation("PrepareCoin", &Self::PrepareCoin);
}

void CoinGeneratorController::Start() {
    PrepareCoin();
}

void CoinGeneratorController::PrepareCoin() {
    // Two separate draws fill a square, not a circle: with radius 1 at x 5 and z 5, both
    // coordinates fall between 4 and 6.
    const float dx = Random::Range(-radiusForGenerate, radiusForGenerate);
    const float dz = Random::Range(-radiusForGenerate, radiusForGenerate);
    const Vector3 here = transform().position();
    const Vector3 spot(here.x + dx, here.y + locationHeight, here.z + dz);
    GameObject* coin = generatedCoin.get();
    // A new coin is made only when none is left, so repeated calls do not pile them up. Without a
    // prefab nothing appears.
    if (coin) {
        coin->transform().setPosition(spot);
    } else if (GameObject* prefab = prefabCoin.get()) {
        coin = &gameObject().scene().Instantiate(*prefab, spot, IdentityRotation(), &transform());
        generatedCoin = coin;
    }
    if (coin) {
        // The load refuses a period below 1; one set from code still never divides by zero.
        const int each = std::max(1, generateCoinEachGame);
        // With a period of 3 the coin shows at counts 0, 3 and 6 and is hidden at 1, 2, 4 and 5.
        // This also brings back a coin collected earlier.
        coin->SetActive(GameManager::GameCount() % each == 0);
    }
}

}  // namespace vm
