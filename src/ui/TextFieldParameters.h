#pragma once
// The localized template of a label whose text the code composes ("Best: {Distance} m"). The
// label's LocalizeStringEvent hands the template of the current language to TextForLocalization;
// the code fills a copy and never changes the template itself.
//
// A label filled through Fill keeps the values it was given and is filled again whenever a new
// template arrives, so a language change rewrites it at once. Code that composes more than one
// filled template into a label listens to TemplateChanged instead.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene.h"

namespace vm {

class TextFieldParameters : public Behaviour {
    VM_COMPONENT(TextFieldParameters, Behaviour)

  public:
    std::string TextForLocalizationValue;

    // The localization notification's target: stores the template.
    void SetTextForLocalization(const std::string& pValue);
    const std::string& TextForLocalization() const { return TextForLocalizationValue; }

    // The template with every occurrence of `placeholder` replaced by `value`.
    std::string Filled(std::string_view placeholder, std::string_view value) const;
    static std::string ReplaceAll(std::string text, std::string_view placeholder,
                                  std::string_view value);

    // Writes the filled template into the label on this object (a UI text, else a 3D text) and
    // keeps `value` for the next template. Placeholders not given again keep their last value;
    // a value the label already shows writes nothing.
    void Fill(std::string_view placeholder, std::string_view value);

    // Raised after a new template was stored.
    Event<> TemplateChanged;

  private:
    void WriteLabel();
    std::vector<std::pair<std::string, std::string>> values_;
};

}  // namespace vm
