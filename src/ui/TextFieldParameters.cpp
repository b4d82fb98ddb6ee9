/*
 * Keeps a label's template apart from the values put into it. Fill remembers each placeholder's
 * latest value and WriteLabel rebuilds the text from the untouched template, so a new template can
 * be filled without asking the caller again.
 */
#include "ui/TextFieldParameters.h"

#include "platform/rendering.h"
#include "platform/ui.h"

namespace vm {

VM_REFLECT(TextFieldParameters) {
    b.Field("TextForLocalizationValue", &Self::TextForLocalizationValue);
    b.Property("TextForLocalization", &Self::TextForLocalization, &Self::SetTextForLocalization);
}

void TextFieldParameters::SetTextForLocalization(const std::string& pValue) {
    TextForLocalizationValue = pValue;
    // A label that was never given a value through Fill is left to the code that composes it.
    if (!values_.empty()) {
        WriteLabel();
    }
    // Raised last, so listeners already read the new template.
    TemplateChanged.Invoke();
}

std::string TextFieldParameters::ReplaceAll(std::string text, std::string_view placeholder,
                                            std::string_view value) {
    // An empty placeholder matches at every position, and the loop below would not end.
    if (placeholder.empty()) {
        return text;
    }
    // The search resumes behind the inserted value, so a value containing its own placeholder
    // isn't expanded again.
    for (size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

std::string TextFieldParameters::Filled(std::string_view placeholder,
                                        std::string_view value) const {
    return ReplaceAll(TextForLocalizationValue, placeholder, value);
}

void TextFieldParameters::Fill(std::string_view placeholder, std::string_view value) {
    bool known = false;
    bool changed = false;
    for (auto& [name, last] : values_) {
        if (name == placeholder) {
            changed = changed || last != value;
            last = value;
            known = true;
        }
    }
    // Countdowns fill the same value many frames running: the label already shows it.
    if (known && !changed) {
        return;
    }
    if (!known) {
        values_.emplace_back(placeholder, value);
    }
    WriteLabel();
}

void TextFieldParameters::WriteLabel() {
    std::string text = TextForLocalizationValue;
    for (const auto& [name, value] : values_) {
        text = ReplaceAll(std::move(text), name, value);
    }
    if (Text* label = GetComponent<Text>()) {
        label->text = text;
    } else if (TextMesh* mesh = GetComponent<TextMesh>()) {
        mesh->text = text;
    }
}

}  // namespace vm
