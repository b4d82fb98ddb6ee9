/*
 * Checks how the game-over map turns a run's distance into a leg between two milestones, a
 * percentage, a marker position and a line of text. MapWorld builds a small scene by hand and
 * keeps raw pointers into it. Milestones, if a test wants them, go in before Show, which sets the
 * score's distance and activates the map afresh so that it measures the run. The results are then
 * read back from the controller, the two end images, the label and the marker's place on the
 * screen.
 */
#include "ui/MapGameOverController.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "level/LevelGenerator.h"
#include "platform/culture.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "scoring/ScoreManager.h"
#include "ui/TextFieldParameters.h"

namespace vm {
namespace {

// The tests compare icons as shared pointers, so an expected icon has to be the very object given
// to the world; another sprite of the same name would not match.
SpritePtr Icon(const char* name) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    return s;
}

// A map 800 canvas units wide on a 540×960 screen (canvas scale 0.5): its ends at screen x 70
// and 470, the marker inside the map panel, raised 50 units above the way.
struct MapWorld {
    MapWorld() {
        Culture::Set("en");
        Screen::SetSize(540, 960);
        score = scene.CreateObject("Score").AddComponent<ScoreManager>();
        GameObject& levelObject = scene.CreateObject("Level");
        levelObject.SetActive(false);
        level = levelObject.AddComponent<LevelGenerator>();
        levelObject.SetActive(true);  // registers the instance; no frame runs, so no rows
        GameObject& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectTransform>();
        mapObject = &Point("Map", &canvas.transform(), {0, 0});
        mapObject->GetComponent<RectTransform>()->sizeDelta = {800, 100};
        // The map stays inactive while it is put together, so its first activation comes from
        // Show, when the controller's fields and the run's distance are already set.
        mapObject->SetActive(false);
        start = &Point("Start", &mapObject->transform(), {-400, 0});
        start->AddComponent<Image>();
        end = &Point("End", &mapObject->transform(), {400, 0});
        end->AddComponent<Image>();
        // An x of -123 falls at screen x 208.5, which no test expects, so a marker that was never
        // moved cannot pass by chance.
        marker = &Point("GrandMa", &mapObject->transform(), {-123, 50});
        GameObject& label = Point("Progress", &mapObject->transform(), {0, -80});
        text = label.AddComponent<Text>();
        label.AddComponent<TextFieldParameters>()->TextForLocalizationValue =
            "{PercentProgress}% of the way";
        map = mapObject->AddComponent<MapGameOverController>();
        map->MapHouseIcon = house;
        map->startWayPoint = start;
        map->endWayPoint = end;
        map->grandMaPoint = marker;
        map->progressText = text;
    }
    GameObject& Point(const char* name, Transform* parent, Vector2 at) {
        GameObject& go = scene.CreateObject(name, parent);
        auto* rt = go.AddComponent<RectTransform>();
        rt->anchoredPosition = at;
        rt->sizeDelta = {40, 40};
        return go;
    }
    // Pairs each distance with the icon of the same index, so at most three distances fit. The
    // tests pass them in rising order.
    void Milestones(const std::vector<float>& distances) {
        for (size_t i = 0; i < distances.size(); ++i) {
            level->ListOfExtraGrasswalks.push_back({distances[i], {}, icons[i]});
        }
    }
    // Shows the map for a run that ended at `distance`.
    void Show(float distance) {
        // The distance is set first because activation is what makes the map read it. Switching
        // the map off beforehand makes a second Show in the same world a real activation too.
        score->distance = distance;
        mapObject->SetActive(false);
        mapObject->SetActive(true);
    }
    // Takes the marker's own origin through its parents to screen pixels, so the canvas scale
    // counts: an anchored x of 400 is 200 pixels right of the centre at 270.
    float MarkerX() const {
        return marker->GetComponent<RectTransform>()->localToScreen().Apply({0, 0}).x;
    }
    const SpritePtr& StartIcon() const { return start->GetComponent<Image>()->sprite; }
    const SpritePtr& EndIcon() const { return end->GetComponent<Image>()->sprite; }

    Scene scene;
    ScoreManager* score = nullptr;
    LevelGenerator* level = nullptr;
    GameObject* mapObject = nullptr;
    GameObject* start = nullptr;
    GameObject* end = nullptr;
    GameObject* marker = nullptr;
    Text* text = nullptr;
    MapGameOverController* map = nullptr;
    // Member initialisers run before the constructor's body, so the house already exists when the
    // body hands it to the controller.
    SpritePtr house = Icon("House");
    std::vector<SpritePtr> icons = {Icon("Park"), Icon("Shop"), Icon("Pharmacy")};
};

// At 175 m the leg runs from 100 to 250, so (175 - 100) / 150 gives 50%, and 70 + 0.5 * 400 puts
// the marker at 270.
TEST(MapGameOverControllerTest, PlacesTheGrandmaBetweenTheMilestonesAroundHer) {
    struct Case {
        float distance;
        int startIcon;  // -1 for the house
        int endIcon;
        float percent;
        float markerX;
        const char* text;
    };
    // Milestones at 100, 250 and 400 m; the map's ends at screen x 70 and 470.
    const std::vector<Case> cases = {
        {175, 0, 1, 50, 270, "50% of the way"},
        {40, -1, 0, 40, 230, "40% of the way"},
        {100, 0, 1, 0, 70, "0% of the way"},  // a milestone reached counts as passed
        {0, -1, 0, 0, 70, "0% of the way"},
        {399.9f, 1, 2, 99.9333f, 469.733f, "100% of the way"},
        // Past the last milestone the last leg shows as walked in full.
        {520, 1, 2, 100, 470, "100% of the way"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // A fresh world for each case keeps the marker and icons of the previous case from hiding
        // a missing update.
        MapWorld w;
        w.Milestones({100, 250, 400});
        w.Show(c.distance);
        EXPECT_EQ(w.StartIcon(), c.startIcon < 0 ? w.house : w.icons[c.startIcon]);
        EXPECT_EQ(w.EndIcon(), w.icons[c.endIcon]);
        EXPECT_NEAR(w.map->percent(), c.percent, 1e-3);
        EXPECT_NEAR(w.MarkerX(), c.markerX, 1e-2);
        // Only x follows the progress; the marker keeps the height it was given.
        EXPECT_FLOAT_EQ(w.marker->GetComponent<RectTransform>()->anchoredPosition.y, 50);
        // The label shows whole percents while percent() keeps the fraction: at 399.9 m the value
        // is 99.9333 and the text reads 100%.
        EXPECT_EQ(w.text->text, c.text);
    }
}

// With an empty list the leg is one metre long and starts at the house, so 0.25 m gives 25% and a
// marker at 70 + 0.25 * 400 = 170.
TEST(MapGameOverControllerTest, WithoutMilestonesAnyRunOfAMetreFillsTheMap) {
    MapWorld w;
    w.Show(0.25f);
    EXPECT_NEAR(w.map->percent(), 25, 1e-3);
    EXPECT_NEAR(w.MarkerX(), 170, 1e-2);
    // 37 m is far beyond the one-metre leg, and the share is capped at 100 so the marker stops at
    // the map's end.
    w.Show(37);
    EXPECT_EQ(w.StartIcon(), w.house);
    EXPECT_FLOAT_EQ(w.map->percent(), 100);
    EXPECT_NEAR(w.MarkerX(), 470, 1e-2);
    EXPECT_EQ(w.text->text, "100% of the way");
}

// Showing the map again after a longer run moves the marker on from where it stood.
TEST(MapGameOverControllerTest, EveryShowingMeasuresTheRunAgain) {
    MapWorld w;
    w.Milestones({100, 250});
    w.Show(175);
    EXPECT_NEAR(w.MarkerX(), 270, 1e-2);
    // This second run is the shorter one: the marker goes back from 270 to 230, and the leg
    // changes from the first two milestones to the house and the first milestone.
    w.Show(40);
    EXPECT_NEAR(w.MarkerX(), 230, 1e-2);
    EXPECT_EQ(w.StartIcon(), w.house);
    EXPECT_EQ(w.EndIcon(), w.icons[0]);
}

}  // namespace
}  // namespace vm
