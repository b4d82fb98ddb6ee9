/*
 * Dates the newspaper page, picks its phrase and fills its caption. PrepareNewsPaper draws a
 * phrase number, hands the matching key to the article's text binding, stamps the page with the
 * current time and then writes title and caption. The stamp is kept, so a language change while
 * the component is enabled rewrites the title for the same moment. Title pattern and month names
 * share one cached string table, which is fetched again when the locale code differs.
 */
#include "capture/NewsPaperScreenshotController.h"

#include "capture/DateTimePattern.h"
#include "platform/clock.h"
#include "platform/culture.h"
#include "platform/random.h"
#include "scoring/ScoreManager.h"
#include "ui/TextFieldParameters.h"

namespace vm {

VM_REFLECT(NewsPaperScreenshotController) {
    b.Field("localizedTableNewspaperPhrase", &Self::localizedTableNewspaperPhrase);
    b.Field("textTitleDateTime", &Self::textTitleDateTime);
    b.Field("objectArticleText", &Self::objectArticleText);
    b.Field("textCaption", &Self::textCaption);
    b.State("TodayNewsPaper", &Self::TodayNewsPaper);
    b.State("countNewspaperPhrase", &Self::countNewspaperPhrase);
    b.Property("currentPhraseNumber", &Self::currentPhraseNumber);
    b.Operation("PrepareNewsPaper", &Self::PrepareNewsPaper);
    b.Operation("RefreshNewsPaperDateTime", &Self::RefreshNewsPaperDateTime);
}

void NewsPaperScreenshotController::OnEnable() {
    Localization::SelectedLocaleChanged().Subscribe(
        this, [this](const Locale&) { RefreshNewsPaperDateTime(); });
    // The language may have changed while the component was disabled and not subscribed.
    RefreshNewsPaperDateTime();
}

void NewsPaperScreenshotController::OnDisable() {
    // The handler captures this component, so it is removed under the same key it was added with.
    Localization::SelectedLocaleChanged().Unsubscribe(this);
}

const StringTable& NewsPaperScreenshotController::CurrentStringTable() {
    const std::string& locale = Localization::SelectedLocale().code;
    // The flag forces the first fetch even if the locale code equals the initial empty string.
    if (!hasStringTable_ || currentStringTableLocale != locale) {
        currentStringTable = Localization::GetStringTable(localizedTableNewspaperPhrase);
        currentStringTableLocale = locale;
        hasStringTable_ = true;
    }
    return currentStringTable;
}

void NewsPaperScreenshotController::PrepareNewsPaper() {
    CurrentStringTable();
    currentPhraseNumber_ = Random::Range(1, countNewspaperPhrase + 1);
    if (GameObject* article = objectArticleText.get()) {
        if (auto* binding = article->GetComponent<LocalizeStringEvent>()) {
            binding->SetTable(kPhraseTable);
            binding->SetEntry("Key_Phrase" + std::to_string(currentPhraseNumber_));
        }
    }
    // The date must be set before the refresh, which returns early while it is 0.
    TodayNewsPaper = Clock::NowTicks();
    RefreshNewsPaperDateTime();
    FillCaption();
}

void NewsPaperScreenshotController::RefreshNewsPaperDateTime() {
    Text* title = textTitleDateTime.get();
    if (TodayNewsPaper == 0 || !title) {
        return;
    }
    const StringTable& table = CurrentStringTable();
    const auto pattern = table.find(kTitleFormatKey);
    title->text = DateTimePattern::Format(
        Clock::ToCalendar(TodayNewsPaper),
        pattern == table.end() ? std::string("d MMMM yyyy") : pattern->second,
        DateTimePattern::NamesFromTable(table));
}

void NewsPaperScreenshotController::FillCaption() {
    Text* caption = textCaption.get();
    const ScoreManager* score = ScoreManager::instance();
    // Without a score manager the caption keeps the text it had.
    if (!caption || !score) {
        return;
    }
    if (TextFieldParameters* params = caption->GetComponent<TextFieldParameters>()) {
        params->Fill("{Distance}", Culture::FormatF1(score->distance));
        params->Fill("{Score}", Culture::FormatInteger(score->scorePerGame));
    }
}

}  // namespace vm
