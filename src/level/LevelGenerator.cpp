#include "level/LevelGenerator.h"

#include "scoring/CharacterManager.h"

namespace vm {

Ref<LevelGenerator> LevelGenerator::instance_;

VM_REFLECT(LevelGenerator) {
    b.Operation("ResetLevel", &Self::ResetLevel);
    b.Operation("RefreshLevelByNewLocation", &Self::RefreshLevelByNewLocation);
    b.Property("managerIsLoaded", &Self::isLoaded);
    b.Property("builtLocationName", &Self::builtLocationName);
    b.Property("levelBuildCount", &Self::levelBuildCount);
}

void LevelGenerator::Awake() {
    managerIsLoaded = false;
    instance_ = this;
}

void LevelGenerator::OnDestroy() {
    if (instance_ == this) {
        instance_.reset();
    }
}

void LevelGenerator::Start() {
    BuildLevel();
    managerIsLoaded = true;
}

void LevelGenerator::BuildLevel() {
    CharacterManager* cm = CharacterManager::instance();
    builtLocation_ = cm ? cm->CurrentLocationName : std::string("Basic");
    ++builds_;
}

void LevelGenerator::ResetLevel() {
    BuildLevel();
}

void LevelGenerator::RefreshLevelByNewLocation() {
    ResetLevel();
}

}  // namespace vm
