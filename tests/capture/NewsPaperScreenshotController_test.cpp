// The newspaper page: its dated title in the current language, and the phrase it picks.
#include "capture/NewsPaperScreenshotController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "capture/DateTimePattern.h"
#include "platform/clock.h"
#include "platform/localization.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "scoring/ScoreManager.h"
#include "ui/TextFieldParameters.h"

namespace vm {
namespace {

// A newspaper page built by hand, with the clock fixed and English selected. The clock and the
// localization are global, so TearDown puts both back for the tests that follow.
class NewsPaperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clears what an earlier test may have left before the content folder and the language are
        // set.
        Localization::ResetForTesting();
        Localization::SetContentDirectory(std::filesystem::path(VM_SOURCE_DIR) / "content");
        Select("en");
        // A Thursday; the expected titles depend on this exact day.
        Clock::SetFixedForTesting(Clock::FromCalendar(2026, 12, 24, 21, 5, 0));

        score = scene.CreateObject("Manager").AddComponent<ScoreManager>();
        page = &scene.CreateObject("NewsPaper");
        page->SetActive(false);  // built hidden, as the game-over panel is
        title = scene.CreateObject("Title", &page->transform()).AddComponent<Text>();
        // A marker that tells a title never written from one that was written.
        title->text = "untouched";
        GameObject& headline = scene.CreateObject("Headline", &page->transform());
        article = headline.AddComponent<LocalizeStringEvent>();
        article->stringReference = {"NewsPaperPhrase", "Key_Phrase1"};
        article->target = headline.AddComponent<Text>();
        GameObject& captionObject = scene.CreateObject("Caption", &page->transform());
        caption = captionObject.AddComponent<Text>();
        // The placeholders are filled from the ScoreManager's values, the distance with one
        // decimal.
        captionObject.AddComponent<TextFieldParameters>()->SetTextForLocalization(
            "{Distance} m, {Score} points");

        news = page->AddComponent<NewsPaperScreenshotController>();
        news->textTitleDateTime = title;
        news->objectArticleText = &headline;
        news->textCaption = caption;
    }
    void TearDown() override {
        Clock::SetFixedForTesting(std::nullopt);
        Localization::ResetForTesting();
    }
    // A void function because ASSERT_TRUE returns without a value; when it fails, only this helper
    // is left.
    static void Select(const char* code) {
        ASSERT_TRUE(Localization::SetSelectedLocale(*Localization::FindLocaleByCode(code)));
    }
    // As the game-over screen does: prepare, then show.
    void Open() {
        news->PrepareNewsPaper();
        page->SetActive(true);
    }

    Scene scene;
    ScoreManager* score = nullptr;
    GameObject* page = nullptr;
    Text* title = nullptr;
    LocalizeStringEvent* article = nullptr;
    Text* caption = nullptr;
    NewsPaperScreenshotController* news = nullptr;
};

TEST_F(NewsPaperTest, TitleIsDatedInTheCurrentLanguageAndFollowsALanguageChange) {
    // Neither a direct refresh nor showing the page may write a date before PrepareNewsPaper has
    // run once.
    news->RefreshNewsPaperDateTime();
    page->SetActive(true);
    EXPECT_EQ(title->text, "untouched") << "no newspaper yet, nothing to date";
    page->SetActive(false);

    // 123.46 is shown rounded to one decimal, as 123.5.
    score->distance = 123.46f;
    score->scorePerGame = 870;
    Open();
    EXPECT_EQ(title->text, "Thursday, December 24, 2026");
    EXPECT_EQ(caption->text, "123.5 m, 870 points");

    // The open page follows the player's language, and the next one keeps it.
    Select("ru");
    // Nothing is called on news between the language change and this check, so the open page has
    // to update by itself.
    EXPECT_EQ(title->text, "Четверг, 24 декабря 2026 г.");
    page->SetActive(false);
    Open();
    EXPECT_EQ(title->text, "Четверг, 24 декабря 2026 г.");
    page->SetActive(false);
    // This time the language changes while the page is hidden, and the title is checked only after
    // the next opening.
    Select("en");
    Open();
    EXPECT_EQ(title->text, "Thursday, December 24, 2026");
}

TEST_F(NewsPaperTest, EveryGameOverPicksOneOfTheFourPhrases) {
    // A fixed seed repeats the same 200 picks on every run, so the check that all four phrases
    // turn up cannot fail by chance.
    Random::InitState(7);
    page->SetActive(true);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        news->PrepareNewsPaper();
        const int n = news->currentPhraseNumber();
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 4);
        seen.insert(n);
        ASSERT_EQ(article->stringReference.key, "Key_Phrase" + std::to_string(n));
        ASSERT_EQ(article->stringReference.table, "NewsPaperPhrase");
        // Checks the text as well as the key: a new key with the old phrase still showing would
        // otherwise pass.
        ASSERT_EQ(article->currentText(), Localization::GetLocalizedString(
                                              "NewsPaperPhrase", article->stringReference.key));
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST(DateTimePattern, WritesEachFieldAndPicksTheMonthFormByTheDay) {
    // Takes the Russian table out as a local value and resets the localization at once. This test
    // has no fixture to clean up after it, and the names must stay usable once the global state is
    // gone.
    const StringTable ru = [] {
        Localization::ResetForTesting();
        Localization::SetContentDirectory(std::filesystem::path(VM_SOURCE_DIR) / "content");
        Localization::SetSelectedLocale(*Localization::FindLocaleByCode("ru"));
        StringTable t = Localization::GetStringTable("NewsPaperPhrase");
        Localization::ResetForTesting();
        return t;
    }();
    const DateNames names = DateTimePattern::NamesFromTable(ru);
    // Going through the clock and back supplies the weekday, which the calendar arguments do not
    // give: 5 March 2026 is a Thursday.
    const CalendarTime t = Clock::ToCalendar(Clock::FromCalendar(2026, 3, 5, 21, 7, 9));
    struct Case {
        const char* pattern;
        const char* text;
    };
    // One letter writes the number bare and two pad it, so day 5 is 5 or 05. Hour 21 is 21 with HH
    // and 9 with h. A day number beside the month name calls for the genitive, марта instead of
    // март.
    const Case cases[] = {
        {"d MMMM yyyy", "5 марта 2026"},
        {"MMMM yyyy", "март 2026"},  // no day number: the nominative
        {"dd.MM.yy", "05.03.26"},
        {"HH:mm:ss", "21:07:09"},
        {"h:mm", "9:07"},
        {"dddd, d MMMM yyyy 'г.'", "Четверг, 5 марта 2026 г."},
        {"'d' \\M yyyy", "d M 2026"},  // quoted and escaped letters are text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTimePattern::Format(t, c.pattern, names), c.text) << c.pattern;
    }
}

}  // namespace
}  // namespace vm
