#pragma once
// A soak's guard against a simulation that blew up: after every frame, every object's local
// position, rotation and scale must be finite. The first bad one is logged with its object's
// path and ends the game with exit status 3 (--check-transforms).

#include <string>

#include "platform/scene.h"

namespace vm {

class GameApp;

class TransformCheck final : public EngineSystem {
  public:
    TransformCheck(GameApp& app, Scene& scene) : app_(app), scene_(scene) {}

    void OnFrameEnd() override;

    // The path of the first object of `scene` (templates included) whose transform is not
    // finite, with what is wrong ("/Car: position (nan, 0, 1)"); empty when all are.
    static std::string FindBadTransform(const Scene& scene);

    static constexpr int kExitStatus = 3;

  private:
    GameApp& app_;
    Scene& scene_;
    bool failed_ = false;
};

}  // namespace vm
