#pragma once
// The newspaper front page of the game-over screen: a dated title and an article phrase beside
// the run's pictures.

#include "platform/scene.h"

namespace vm {

class NewsPaperScreenshotController : public Behaviour {
    VM_COMPONENT(NewsPaperScreenshotController, Behaviour)

  public:
    // Picks the phrase and dates the page; called before the game-over screen shows it.
    void PrepareNewsPaper();
    // Rewrites the title line from the page's date.
    void RefreshNewsPaperDateTime();
};

}  // namespace vm
