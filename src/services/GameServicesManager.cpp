#include "services/GameServicesManager.h"

#include "core/NotBuiltYet.h"

namespace vm {

VM_REFLECT(GameServicesManager) {
    b.Operation("EnterToGameServices", &Self::EnterToGameServices);
    b.Operation("ShowLeaderboard", &Self::ShowLeaderboard);
    b.Operation("ShowAchievements", &Self::ShowAchievements);
}

namespace {
Ref<GameServicesManager> gInstance;
}  // namespace

GameServicesManager* GameServicesManager::instance() {
    return gInstance.get();
}

void GameServicesManager::Awake() {
    if (gInstance && gInstance != this) {
        gameObject().scene().Destroy(&gameObject());
        return;
    }
    gInstance = this;
    gameObject().dontDestroyOnLoad = true;
}

void GameServicesManager::OnDestroy() {
    if (gInstance == this) {
        gInstance.reset();
    }
}

void GameServicesManager::EnterToGameServices(bool) {
    LogNotBuiltYet("GameServicesManager.EnterToGameServices");
}

void GameServicesManager::ShowLeaderboard() {
    LogNotBuiltYet("GameServicesManager.ShowLeaderboard");
}

void GameServicesManager::ShowAchievements() {
    LogNotBuiltYet("GameServicesManager.ShowAchievements");
}

}  // namespace vm
