/*
 * Decides which line the result picture's overlay shows and fills it. PrepareScreenShotUI compares
 * the run's distance with the best one, hides the label that does not apply, stores both values
 * and then writes and shows the other. The stored best distance lets the record line be written
 * again later without asking the score manager.
 */
#include "capture/ScreenShotUIController.h"

#include "platform/culture.h"
#include "scoring/ScoreManager.h"
#include "ui/TextFieldParameters.h"

namespace vm {

VM_REFLECT(ScreenShotUIController) {
    b.Field("recordText", &Self::recordText);
    b.Field("distanceText", &Self::distanceText);
    b.State("bestDistanceRecord", &Self::bestDistanceRecord);
    b.State("currentDistance", &Self::currentDistance);
    b.Operation("PrepareScreenShotUI", &Self::PrepareScreenShotUI);
    b.Operation("SetRecordText", &Self::SetRecordText);
    b.Operation("SetDistanceText", &Self::SetDistanceText);
    b.Operation("RefreshRecordText", &Self::RefreshRecordText);
}

namespace {
void ShowLabel(const Ref<Text>& label, bool shown) {
    if (Text* l = label.get()) {
        l->gameObject().SetActive(shown);
    }
}
}  // namespace

void ScreenShotUIController::PrepareScreenShotUI() {
    const ScoreManager* score = ScoreManager::instance();
    const float distance = score ? score->distance : 0.0f;
    const float best = score ? score->bestDistance : 0.0f;
    // A run of 80 against a best of 120 shows the distance line; 120 against 120 shows the record.
    // Without a score manager both are 0, which also takes the record branch.
    if (distance >= best) {
        ShowLabel(distanceText, false);
        bestDistanceRecord = currentDistance = distance;
        SetRecordText(distance);
        ShowLabel(recordText, true);
    } else {
        ShowLabel(recordText, false);
        bestDistanceRecord = best;
        currentDistance = distance;
        SetDistanceText(distance);
        ShowLabel(distanceText, true);
    }
}

void ScreenShotUIController::Fill(Text* label, std::string_view placeholder, float value) {
    if (!label) {
        return;
    }
    const std::string text = Culture::FormatF1(value);
    // A label with a template gets only its placeholder filled; a plain label has its whole text
    // replaced by the number.
    if (TextFieldParameters* params = label->GetComponent<TextFieldParameters>()) {
        params->Fill(placeholder, text);
    } else {
        label->text = text;
    }
}

void ScreenShotUIController::SetRecordText(float pBestDistance) {
    Fill(recordText.get(), "{BestDistance}", pBestDistance);
}

void ScreenShotUIController::SetDistanceText(float pDistance) {
    Fill(distanceText.get(), "{Distance}", pDistance);
}

void ScreenShotUIController::RefreshRecordText() {
    SetRecordText(bestDistanceRecord);
}

}  // namespace vm
