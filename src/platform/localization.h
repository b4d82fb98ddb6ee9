#pragma once
// Languages and string tables. The game's texts live in content/locales/<code>.json, one file per
// language, with the list of languages in content/locales/locales.json (see the README there).
// Initialization reads them and reports done on the next frame, the way phone localization
// systems finish their asynchronous start; until a locale is selected by the game, the device's
// language is used when it is available, else English.
//
// Labels are bound to a table entry through a LocalizedString and a LocalizeStringEvent, which
// hands the text to whatever shows it and hands it again whenever the language changes.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect.h"
#include "platform/scene.h"

namespace vm {

struct Locale {
    std::string code;         // "en", "ru"
    std::string displayName;  // "English (en)", "Russian (ru)"

    bool operator==(const Locale&) const = default;
};

// The start of the localization system. Polled each frame by whoever waits for it.
class LocalizationInitialization {
  public:
    bool isDone() const;

  private:
    friend class Localization;
    bool started_ = false;
    int64_t startFrame_ = 0;
};

using StringTable = std::map<std::string, std::string, std::less<>>;

class Localization {
  public:
    // The folder that holds locales/ (the game's content folder). Set by the application at
    // start-up before anything asks for a string; changing it starts over.
    static void SetContentDirectory(const std::filesystem::path& contentDirectory);
    static const std::filesystem::path& ContentDirectory();

    // Starts initialization on first use: the tables are read at once, the operation reports
    // done from the next frame on.
    static const LocalizationInitialization& InitializationOperation();

    // These start initialization too. In the order of locales.json.
    static const std::vector<Locale>& AvailableLocales();
    // nullptr when there is no such locale.
    static const Locale* FindLocaleByDisplayName(std::string_view displayName);
    static const Locale* FindLocaleByCode(std::string_view code);

    // The locale in effect (an empty code when no locale exists at all).
    static const Locale& SelectedLocale();
    // Raises SelectedLocaleChanged when the locale really changes. A locale that is not
    // available is refused (false).
    static bool SetSelectedLocale(const Locale& locale);
    static Event<const Locale&>& SelectedLocaleChanged();

    // The entry in the selected language, else in English, else the key itself.
    static std::string GetLocalizedString(std::string_view table, std::string_view key);
    // True when the selected language or English has the entry.
    static bool HasEntry(std::string_view table, std::string_view key);

    // A snapshot of one table in the selected language, English entries filling the gaps.
    static StringTable GetStringTable(std::string_view table);

    // Forgets locales, tables, selection and initialization (tests).
    static void ResetForTesting();

  private:
    static void EnsureStarted();
};

// Upper-case for display: Latin (with the Latin-1 letters) and Cyrillic, including Ё/ё and the
// other Cyrillic letters outside а-я. Other characters, and bytes that are not valid UTF-8, are
// kept as they are.
std::string ToUpperUtf8(std::string_view text);

// A reference to one table entry, as content writes it: {"table": "...", "key": "..."}.
struct LocalizedString {
    VM_RECORD(LocalizedString)

    std::string table;
    std::string key;

    bool IsEmpty() const { return table.empty() || key.empty(); }
    std::string GetLocalizedString() const { return Localization::GetLocalizedString(table, key); }
};

// Keeps a label in the selected language: while enabled it hands the entry's text to
// OnUpdateString subscribers and, if set, to the `target` component's `targetMember` (a string
// field or property such as a text widget's "text"), at once and after every language change.
class LocalizeStringEvent : public Behaviour {
    VM_COMPONENT(LocalizeStringEvent, Behaviour)

  public:
    LocalizedString stringReference;
    Ref<Component> target;
    std::string targetMember = "text";

    // The string-changed event.
    Event<const std::string&> OnUpdateString;

    // Looks the entry up again and hands it out.
    void RefreshString();
    void SetTable(const std::string& table);
    void SetEntry(const std::string& key);
    void SetStringReference(const LocalizedString& reference);

    // The last text handed out.
    const std::string& currentText() const { return currentText_; }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void Deliver(const std::string& text);
    std::string currentText_;
    // Kept between deliveries, so that a label switched on again in play hands its text over
    // in the room the last one took.
    Json value_ = Json(std::string());
    std::string delivered_;
};

}  // namespace vm
