/*
 * Checks how a label's template, with placeholders in braces, becomes the text on show. The
 * template arrives through SetTextForLocalization, a localization binding or the plain field.
 * Filled only returns the result, while Fill writes it to the label beside the component and
 * remembers the value, so a new template or a later Fill can build the text again. A last test
 * covers the popup controller that switches its own object off.
 */
#include "ui/TextFieldParameters.h"

#include <gtest/gtest.h>

#include "platform/localization.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "ui/PopupMessageInGameController.h"

namespace vm {
namespace {

TEST(TextFieldParametersTest, ReplacesEveryOccurrenceAndKeepsTheTemplate) {
    struct Case {
        const char* text;
        const char* placeholder;
        const char* value;
        const char* filled;
    };
    const Case cases[] = {
        {"Best: {Distance} m", "{Distance}", "12.5", "Best: 12.5 m"},
        {"{Distance} / {Distance}", "{Distance}", "3.0", "3.0 / 3.0"},
        {"No placeholder", "{Distance}", "1", "No placeholder"},
        // A value that holds the placeholder is not expanded again.
        {"{GamesLeft}!", "{GamesLeft}", "{GamesLeft}{GamesLeft}", "{GamesLeft}{GamesLeft}!"},
        {"", "{Distance}", "1", ""},
    };
    // One component serves all the cases, so each new template also has to replace the one before
    // it.
    Scene scene;
    auto* params = scene.CreateObject("Label").AddComponent<TextFieldParameters>();
    for (const Case& c : cases) {
        params->SetTextForLocalization(c.text);
        EXPECT_EQ(params->Filled(c.placeholder, c.value), c.filled) << c.text;
        // Filling leaves the template with its placeholders; otherwise a second fill would find
        // nothing to replace.
        EXPECT_EQ(params->TextForLocalizationValue, c.text);
    }
}

// The label's localization binding hands the template over through the reflected property, and
// a filled label is filled again in the new language at once.
TEST(TextFieldParametersTest, FilledLabelsFollowTheLanguage) {
    Localization::SetContentDirectory(VM_SOURCE_DIR "/content");
    ASSERT_TRUE(Localization::SetSelectedLocale(*Localization::FindLocaleByCode("en")));
    Scene scene;
    GameObject& labelObject = scene.CreateObject("Label");
    // The object is inactive until the binding has its string and target, so activation delivers
    // the template exactly once, as the count of 1 below confirms.
    labelObject.SetActive(false);
    auto* label = labelObject.AddComponent<Text>();
    auto* params = labelObject.AddComponent<TextFieldParameters>();
    auto* binding = labelObject.AddComponent<LocalizeStringEvent>();
    binding->stringReference = LocalizedString{"UI", "Key_BestDistance"};
    binding->target = params;
    // The binding finds its target by this name, so renaming the reflected property means changing
    // the string here as well.
    binding->targetMember = "TextForLocalization";
    int changes = 0;
    params->TemplateChanged.Subscribe(&changes, [&] { ++changes; });
    labelObject.SetActive(true);
    EXPECT_EQ(params->TextForLocalizationValue, "Best: {Distance} m");
    EXPECT_EQ(changes, 1);

    params->Fill("{Distance}", "72.5");
    EXPECT_EQ(label->text, "Best: 72.5 m");
    // Nothing calls Fill after this switch: the new template arrives through the binding and the
    // remembered 72.5 goes into it. The count reaches 2, one for each template, so Fill itself
    // raised no change.
    ASSERT_TRUE(Localization::SetSelectedLocale(*Localization::FindLocaleByCode("ru")));
    EXPECT_EQ(label->text, "Рекорд: 72.5 м");
    EXPECT_EQ(params->TextForLocalizationValue, "Рекорд: {Distance} м");
    EXPECT_EQ(changes, 2);
    // The selected locale is shared by the whole process, so English is put back for whatever runs
    // next.
    Localization::SetSelectedLocale(*Localization::FindLocaleByCode("en"));
}

TEST(TextFieldParametersTest, FillsAThreeDimensionalLabelToo) {
    Scene scene;
    GameObject& labelObject = scene.CreateObject("Marker");
    auto* mesh = labelObject.AddComponent<TextMesh>();
    auto* params = labelObject.AddComponent<TextFieldParameters>();
    params->TextForLocalizationValue = "{TimeToEnd} / {GamesLeft}";
    params->Fill("{TimeToEnd}", "4.5");
    // The second fill must keep the first value, so the text is built from the template with both
    // values and not from the last placeholder alone.
    params->Fill("{GamesLeft}", "3");
    EXPECT_EQ(mesh->text, "4.5 / 3");
    // The label no longer holds {TimeToEnd} at this point, so 4.4 can only get in by starting from
    // the template again, and the 3 has to survive that.
    params->Fill("{TimeToEnd}", "4.4");
    EXPECT_EQ(mesh->text, "4.4 / 3");
}

TEST(PopupMessageInGameControllerTest, ClosingSwitchesThePopupOff) {
    Scene scene;
    GameObject& popup = scene.CreateObject("Popup");
    auto* controller = popup.AddComponent<PopupMessageInGameController>();
    // The operation must also be found by its name as text. The lookup is only checked for a
    // result; the call below goes straight to the method.
    const OperationInfo* op = controller->type().FindOperation("HidePopupMessage");
    ASSERT_NE(op, nullptr);
    controller->HidePopupMessage();
    EXPECT_FALSE(popup.activeSelf());
}

}  // namespace
}  // namespace vm
