#pragma once
// Ends the game once a given number of runs have reached the game-over screen (--runs), so that
// soaks and memory checks cover a known amount of play whoever plays it.

#include "platform/scene.h"

namespace vm {

class GameApp;

class RunLimit final : public EngineSystem {
  public:
    RunLimit(GameApp& app, int runs) : app_(app), runs_(runs) {}

    void OnFrameEnd() override;

    int finished() const { return finished_; }

  private:
    GameApp& app_;
    int runs_;
    int finished_ = 0;
    bool inGameOver_ = false;
    double peakMb_ = 0;  // the highest resident figure known so far
};

}  // namespace vm
