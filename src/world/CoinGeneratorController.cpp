#include "world/CoinGeneratorController.h"

#include <algorithm>
#include <optional>

#include "flow/GameManager.h"
#include "level/LevelLineController.h"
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
    // On a generated row the coin is one of the row's things: drawn from the row's seed, and
    // left out when the row is built again after it was taken.
    LevelLineController* line = gameObject().GetComponentInParent<LevelLineController>();
    if (line && rowItem_ < 0) {
        rowItem_ = line->NextItem();
    }
    const int item = rowItem_;
    std::optional<Random::Scope> own;
    if (line && line->hasRandomSeed) {
        own.emplace(line->randomSeed ^ (0x9e3779b9u * static_cast<uint32_t>(item + 1)));
    }
    const float dx = Random::Range(-radiusForGenerate, radiusForGenerate);
    const float dz = Random::Range(-radiusForGenerate, radiusForGenerate);
    const Vector3 here = transform().position();
    const Vector3 spot(here.x + dx, here.y + locationHeight, here.z + dz);
    GameObject* coin = generatedCoin.get();
    if (coin) {
        coin->transform().setPosition(spot);
    } else if (GameObject* prefab = prefabCoin.get()) {
        coin = &gameObject().scene().Instantiate(*prefab, spot, IdentityRotation(), &transform());
        generatedCoin = coin;
    }
    if (coin) {
        // The load refuses a period below 1; one set from code still never divides by zero.
        const int each = std::max(1, generateCoinEachGame);
        const bool thisGame = GameManager::GameCount() % each == 0;
        const bool taken = line && line->WasTaken(item);
        coin->SetActive(thisGame && !taken);
        if (line && thisGame && !taken) {
            line->Offer(item, *coin);
        }
    }
}

}  // namespace vm
