#pragma once
// The progress map of the game-over panel: the grandma's marker between the milestone she passed
// last (or home) and the next one, the two milestones' icons at the ends, and the percentage of
// that leg she walked.

#include <memory>

#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace vm {

class MapGameOverController : public Behaviour {
    VM_COMPONENT(MapGameOverController, Behaviour)

  public:
    SpritePtr MapHouseIcon;
    Ref<GameObject> startWayPoint;
    Ref<GameObject> endWayPoint;
    Ref<GameObject> grandMaPoint;
    Ref<Text> progressText;

    // Icons, marker and percentage for the run that just ended.
    void SetPositionToGrandMaPoint();
    void RefreshProgressText();

    float percent() const { return progressPercent; }

  protected:
    void OnEnable() override;

  private:
    float progressPercent = 0;
};

}  // namespace vm
