#pragma once
// The overlay of the result picture: the new-record line, or the distance line, filled from
// the score at the moment the picture is taken.

#include <string_view>

#include "platform/scene.h"
#include "platform/ui.h"

namespace vm {

class ScreenShotUIController : public Behaviour {
    VM_COMPONENT(ScreenShotUIController, Behaviour)

  public:
    // Labels with templates (TextFieldParameters) holding "{BestDistance}" and "{Distance}".
    Ref<Text> recordText;
    Ref<Text> distanceText;

    // Shows the record line when the run reached the best distance (an equal one counts),
    // else the distance line.
    void PrepareScreenShotUI();
    void SetRecordText(float pBestDistance);
    void SetDistanceText(float pDistance);
    void RefreshRecordText();

  private:
    static void Fill(Text* label, std::string_view placeholder, float value);

    float bestDistanceRecord = 0;
    float currentDistance = 0;
};

}  // namespace vm
