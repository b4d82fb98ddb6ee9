#pragma once
// A developer aid: Q saves the next rendered frame, whole screen, as a PNG in the player's
// pictures folder, named after the local date and time (Screenshot2024_03_05-14_07_09.png).

#include <cstdint>
#include <string>

#include "platform/scene.h"
#include "platform/time.h"

namespace vm {

class TakeGameScreenshot : public Behaviour {
    VM_COMPONENT(TakeGameScreenshot, Behaviour)

  public:
    // "Screenshot" + yyyy_MM_dd-HH_mm_ss + ".png" for a local-clock reading.
    static std::string FileNameFor(std::int64_t localTicks);
    // The file the last capture wrote, empty before the first or when it failed.
    const std::string& lastFile() const { return lastFile_; }

  protected:
    void Update() override;

  private:
    Routine SaveAfterRendering(std::string path);
    std::string lastFile_;
};

}  // namespace vm
