#pragma once
// The newspaper front page of the game-over screen: a dated title and an article phrase picked
// at random beside the run's pictures, and a caption with the run's distance and score.
//
// The title's date pattern and month names come from the newspaper table of the language in
// effect when the title is written, and a language change rewrites the title at once.

#include <cstdint>
#include <string>

#include "platform/localization.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace vm {

class NewsPaperScreenshotController : public Behaviour {
    VM_COMPONENT(NewsPaperScreenshotController, Behaviour)

  public:
    static constexpr const char* kPhraseTable = "NewsPaperPhrase";
    static constexpr const char* kTitleFormatKey = "Key_Newspaper_TitleDateTimeFormat";

    // The name of the newspaper table.
    std::string localizedTableNewspaperPhrase = kPhraseTable;
    Ref<Text> textTitleDateTime;
    // Carries the LocalizeStringEvent that shows the phrase.
    Ref<GameObject> objectArticleText;
    // Optional: a label whose template holds "{Distance}" and "{Score}".
    Ref<Text> textCaption;
    // When the page was prepared: local-clock ticks, 0 before the first game over.
    std::int64_t TodayNewsPaper = 0;

    // Picks the phrase and dates the page; called before the game-over screen shows it.
    void PrepareNewsPaper();
    // Rewrites the title line from the page's date in the current language.
    void RefreshNewsPaperDateTime();

    int currentPhraseNumber() const { return currentPhraseNumber_; }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    // The newspaper table of the current language, fetched again when the language changed.
    const StringTable& CurrentStringTable();
    void FillCaption();

    int countNewspaperPhrase = 4;
    StringTable currentStringTable;
    std::string currentStringTableLocale;
    bool hasStringTable_ = false;
    int currentPhraseNumber_ = 0;
};

}  // namespace vm
