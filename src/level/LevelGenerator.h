#pragma once
// The endless level. For now: the registration, the loaded flag and the location the level was
// last built for; the rows, their spawning and the death points come with the level layer.

#include <string>

#include "platform/scene.h"

namespace vm {

class LevelGenerator : public Behaviour {
    VM_COMPONENT(LevelGenerator, Behaviour)

  public:
    static LevelGenerator* instance() { return instance_.get(); }

    // True once the first start sequence has been built.
    bool managerIsLoaded = false;
    bool isLoaded() const { return managerIsLoaded; }

    // Rebuilds the level for a new run.
    void ResetLevel();
    // Re-dresses the level after the hero (and so maybe the location) changed.
    void RefreshLevelByNewLocation();

    const std::string& builtLocationName() const { return builtLocation_; }
    int levelBuildCount() const { return builds_; }

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void BuildLevel();

    static Ref<LevelGenerator> instance_;
    std::string builtLocation_;
    int builds_ = 0;
};

}  // namespace vm
