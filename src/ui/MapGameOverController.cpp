/*
 * Turns the distance of the run into a position between two milestones. When the panel is enabled,
 * SetPositionToGrandMaPoint reads the distance from ScoreManager and the milestone list from
 * LevelGenerator, picks the leg the distance falls in, sets both end icons and slides the marker
 * between the two way points. The same fraction becomes progressPercent, which RefreshProgressText
 * then writes. Missing managers or objects are tolerated: the distance falls back to 0, the list
 * to an empty one, and unset points are skipped.
 */
#include "ui/MapGameOverController.h"

#include <algorithm>
#include <vector>

#include "level/LevelGenerator.h"
#include "platform/culture.h"
#include "scoring/ScoreManager.h"
#include "ui/TextFieldParameters.h"

namespace vm {

VM_REFLECT(MapGameOverController) {
    b.Field("MapHouseIcon", &Self::MapHouseIcon);
    b.Field("startWayPoint", &Self::startWayPoint);
    b.Field("endWayPoint", &Self::endWayPoint);
    b.Field("grandMaPoint", &Self::grandMaPoint);
    b.Field("progressText", &Self::progressText);
    b.State("progressPercent", &Self::progressPercent);
    b.Operation("SetPositionToGrandMaPoint", &Self::SetPositionToGrandMaPoint);
    b.Operation("RefreshProgressText", &Self::RefreshProgressText);
}

namespace {

// The pivot of a map point on screen (pixels), where the map measures its ends.
float ScreenX(const GameObject* point) {
    if (!point) {
        return 0;
    }
    if (const RectTransform* rt = point->GetComponent<RectTransform>()) {
        return rt->localToScreen().Apply({0, 0}).x;
    }
    return point->transform().position().x;
}

void ShowIcon(GameObject* point, const SpritePtr& icon) {
    if (!point) {
        return;
    }
    if (Image* image = point->GetComponent<Image>()) {
        image->sprite = icon;
    }
}

// Moves a UI point so that its pivot lands on screen x `x`, keeping its height.
void MoveToScreenX(GameObject& point, float x) {
    RectTransform* rt = point.GetComponent<RectTransform>();
    if (!rt) {
        Vector3 p = point.transform().position();
        p.x = x;
        point.transform().setPosition(p);
        return;
    }
    UIMatrix parentToScreen;
    if (const Transform* parent = point.transform().parent()) {
        if (const RectTransform* prt = parent->gameObject().GetComponent<RectTransform>()) {
            parentToScreen = prt->localToScreen();
        } else if (const Canvas* canvas = parent->gameObject().GetComponent<Canvas>()) {
            const float s = canvas->scaleFactor();
            parentToScreen.col0 = {s, 0};
            parentToScreen.col1 = {0, s};
        }
    }
    // The shift is known in pixels, but anchoredPosition counts in the parent's units. Mapping two
    // points back and subtracting them cancels the parent's own offset, so just the scaled step
    // remains.
    const float dx = x - ScreenX(&point);
    const UIMatrix toParent = parentToScreen.Inverse();
    const Vector2 step = toParent.Apply({dx, 0}) - toParent.Apply({0, 0});
    rt->anchoredPosition = rt->anchoredPosition + step;
}

}  // namespace

void MapGameOverController::OnEnable() {
    SetPositionToGrandMaPoint();
}

void MapGameOverController::SetPositionToGrandMaPoint() {
    const float startX = ScreenX(startWayPoint.get());
    const float endX = ScreenX(endWayPoint.get());
    const ScoreManager* score = ScoreManager::instance();
    const float d = score ? score->distance : 0.0f;
    // Gives the reference below something lasting to bind to when there is no level, without
    // copying the list.
    static const std::vector<ExtraGrassWalkData> kNone;
    const LevelGenerator* level = LevelGenerator::instance();
    const std::vector<ExtraGrassWalkData>& milestones =
        level ? level->ListOfExtraGrasswalks : kNone;

    // Home is the starting assumption; each milestone passed in the loop replaces this icon.
    ShowIcon(startWayPoint.get(), MapHouseIcon);
    float prev = 0;
    float next = 0;
    bool ahead = false;
    // Relies on the list being in ascending distance. With milestones at 100 and 250 and a
    // distance of 160, prev becomes 100 and next 250, so walked is 60 / 150 = 0.4 and the text
    // gets 40. A distance equal to a milestone counts as having passed it.
    for (const ExtraGrassWalkData& m : milestones) {
        if (d < m.DistanceForCreate) {
            ShowIcon(endWayPoint.get(), m.MapIcon);
            next = m.DistanceForCreate;
            ahead = true;
            break;
        }
        ShowIcon(startWayPoint.get(), m.MapIcon);
        prev = m.DistanceForCreate;
    }
    float walked = 0;  // the part of the leg behind her, 0 to 1 (or more with no milestones)
    if (ahead || milestones.empty()) {
        // Without milestones both ends are 0, and a span of 1 avoids dividing by zero.
        const float span = next - prev == 0 ? 1.0f : next - prev;
        walked = (d - prev) / span;
    } else {
        // Past the last milestone there is no next one: the map shows the last leg walked in
        // full, from the milestone before it (or home) to the last one.
        const size_t n = milestones.size();
        ShowIcon(startWayPoint.get(), n > 1 ? milestones[n - 2].MapIcon : MapHouseIcon);
        ShowIcon(endWayPoint.get(), milestones[n - 1].MapIcon);
        walked = 1;
    }
    progressPercent = std::min(walked * 100.0f, 100.0f);
    if (GameObject* marker = grandMaPoint.get()) {
        // The cap keeps the marker on the map when walked exceeds 1; it expects the end point to
        // lie right of the start.
        MoveToScreenX(*marker, std::min(startX + (endX - startX) * walked, endX));
    }
    RefreshProgressText();
}

void MapGameOverController::RefreshProgressText() {
    Text* label = progressText.get();
    if (!label) {
        return;
    }
    const std::string value = Culture::FormatF0(progressPercent);
    if (TextFieldParameters* params = label->GetComponent<TextFieldParameters>()) {
        params->Fill("{PercentProgress}", value);
    } else {
        label->text = value;
    }
}

}  // namespace vm
