// Labels in their boxes, without GL: wrapping keeps words whole, best fit shrinks a text until it
// fits, and the overflow check names the labels whose text still runs past its box.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/gfx/font.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/ui.h"

namespace vm {
namespace {

class UITextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Screen::SetSize(540, 960);
        canvas = &scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
    }

    Text& Label(const char* name, const std::string& text, Vector2 size, int fontSize,
                bool wrap = true) {
        GameObject& go = scene.CreateObject(name, &canvas->transform());
        auto* rt = go.AddComponent<RectTransform>();
        rt->sizeDelta = size;
        auto* t = go.AddComponent<Text>();
        t->text = text;
        t->fontSize = fontSize;
        t->wrap = wrap;
        t->alignment = TextAnchor::MiddleCenter;
        return *t;
    }

    Scene scene;
    GameObject* canvas = nullptr;
};

// The distinct baselines the glyphs stand on: one per line drawn.
size_t LinesDrawn(std::string_view text, const gfx::TextLayoutOptions& o) {
    std::vector<gfx::PlacedGlyph> glyphs;
    gfx::LayoutText(text, o, 1.0f, glyphs);
    std::vector<float> bottoms;
    for (const gfx::PlacedGlyph& g : glyphs) {
        bottoms.push_back(g.min.y);
    }
    // Glyphs of one line differ by less than half a line in where their bitmaps start.
    std::sort(bottoms.begin(), bottoms.end());
    size_t lines = bottoms.empty() ? 0 : 1;
    for (size_t i = 1; i < bottoms.size(); ++i) {
        lines += bottoms[i] - bottoms[i - 1] > o.pixelSize * 0.5f ? 1 : 0;
    }
    return lines;
}

TEST_F(UITextTest, WrappingBreaksAtSpacesAndNeverInsideAWord) {
    ASSERT_TRUE(gfx::FontAtlas::Get().ok());
    gfx::TextLayoutOptions o;
    o.pixelSize = 32;
    o.bold = true;
    o.wrap = true;
    o.boxHeight = 400;
    const float word = gfx::MeasureText("Продолжить", o, 1.0f).x;
    struct Case {
        const char* text;
        float boxWidth;
        size_t lines;
    };
    const Case cases[] = {
        // One long word in a box too narrow for it: whole, on one line, wider than the box.
        {"Продолжить", word * 0.6f, 1},
        // Two words, each fitting alone: two lines.
        {"Звук выключен", gfx::MeasureText("выключен", o, 1.0f).x + 4, 2},
        // A long word after a short one: the short one alone, then the long one whole.
        {"Я Продолжить", word * 0.6f, 2},
        // Room enough: one line.
        {"Звук выключен", 2000, 1},
    };
    for (const Case& c : cases) {
        o.boxWidth = c.boxWidth;
        EXPECT_EQ(LinesDrawn(c.text, o), c.lines) << c.text << " in " << c.boxWidth;
        const Vector2 size = gfx::MeasureText(c.text, o, 1.0f);
        const float oneLine = gfx::MeasureText("Я", o, 1.0f).y;
        EXPECT_NEAR(size.y, oneLine * static_cast<float>(c.lines), 1.0f) << c.text;
    }
    o.boxWidth = word * 0.6f;
    EXPECT_GT(gfx::MeasureText("Продолжить", o, 1.0f).x, o.boxWidth);
}

TEST_F(UITextTest, BestFitShrinksTheTextUntilItFitsItsBox) {
    ASSERT_TRUE(gfx::FontAtlas::Get().ok());
    // The pause panel's button: a long Russian word on a button made for "Resume".
    Text& resume = Label("Resume", "Продолжить", {378, 170}, 64);
    resume.fontStyle = FontStyle::Bold;
    EXPECT_TRUE(resume.overflowing());
    EXPECT_EQ(resume.drawnFontSize(), 64);

    resume.bestFit = true;
    resume.minFontSize = 30;
    EXPECT_FALSE(resume.overflowing());
    const int fitted = resume.drawnFontSize();
    EXPECT_LT(fitted, 64);
    EXPECT_GE(fitted, 30);
    // The largest size that fits: one more no longer does.
    resume.bestFit = false;
    resume.fontSize = fitted + 1;
    EXPECT_TRUE(resume.overflowing());

    // A text that fits keeps its size; one that fits at no size stops at the smallest and
    // still reports the overflow.
    Text& ok = Label("Ok", "OK", {378, 170}, 64);
    ok.bestFit = true;
    EXPECT_EQ(ok.drawnFontSize(), 64);
    EXPECT_FALSE(ok.overflowing());
    Text& long_ = Label("Long", "Достопримечательности", {120, 60}, 48);
    long_.bestFit = true;
    long_.minFontSize = 40;
    EXPECT_EQ(long_.drawnFontSize(), 40);
    EXPECT_TRUE(long_.overflowing());
}

TEST_F(UITextTest, TooManyLinesForTheBoxHeightOverflowToo) {
    ASSERT_TRUE(gfx::FontAtlas::Get().ok());
    Text& name = Label("Name", "РОЖДЕСТВЕНСКИЙ ОЛЕНЬ", {980, 100}, 80);
    name.fontStyle = FontStyle::Bold;
    EXPECT_TRUE(name.overflowing());  // two lines of 80 in a box 100 high
    name.bestFit = true;
    name.minFontSize = 40;
    EXPECT_FALSE(name.overflowing());
}

TEST_F(UITextTest, TheCanvasNamesEveryActiveLabelThatOverflowsAndLogsIt) {
    ASSERT_TRUE(gfx::FontAtlas::Get().ok());
    Log::Clear();
    Label("Fits", "Play", {400, 100}, 48);
    Label("TooWide", "Продолжить", {200, 100}, 48);
    Text& hidden = Label("Hidden", "Продолжить", {200, 100}, 48);
    hidden.gameObject().SetActive(false);
    Label("NoWrap", "Поделиться Настройки", {300, 100}, 48, false);
    Label("Empty", "", {1, 1}, 48);

    const std::vector<std::string> expected = {"/Canvas/TooWide", "/Canvas/NoWrap"};
    EXPECT_EQ(canvas->GetComponent<Canvas>()->overflowingLabels(), expected);
    EXPECT_TRUE(Log::Contains("text: /Canvas/TooWide runs past its box: \"Продолжить\""));

    canvas->SetActive(false);
    EXPECT_TRUE(canvas->GetComponent<Canvas>()->overflowingLabels().empty());
}

}  // namespace
}  // namespace vm
