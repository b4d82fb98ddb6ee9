/*
 * Loads the locale list and each locale's string tables from JSON on first use, then answers text
 * lookups in the selected language with English as the fallback. The state sits in one
 * function-local static, and the queries call EnsureStarted first, so whichever comes first
 * triggers the read. Loading logs bad files or entries and carries on with what remains, so a
 * lookup still returns something, in the worst case the key itself. Changing the language only
 * swaps the selected locale and raises the changed event, since the tables of every listed locale
 * are already in memory.
 */
#include "platform/localization.h"

#include <algorithm>
#include <map>

#include "platform/culture.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "platform/time.h"

namespace vm {

namespace {

using Table = StringTable;
using Tables = std::map<std::string, Table, std::less<>>;

struct State {
    // Survives ResetForTesting, as do the handlers in `changed`; the other fields are rebuilt by
    // the next load.
    std::filesystem::path contentDirectory;
    LocalizationInitialization initialization;
    std::vector<Locale> locales;
    // Locale code, then table name, then key. The transparent comparator lets Lookup search with a
    // string_view without building a string.
    std::map<std::string, Tables, std::less<>> tablesByCode;
    Locale selected;
    Event<const Locale&> changed;
};

State& S() {
    static State state;
    return state;
}

constexpr std::string_view kFallbackCode = "en";

// A code names a file, so it must never be able to leave the locales folder.
bool IsSafeCode(std::string_view code) {
    // The code becomes "<code>.json" under the locales folder, so dots and slashes are refused:
    // "pt-BR" passes, "../en" fails on its first character.
    if (code.empty() || code.size() > 16) {
        return false;
    }
    for (char c : code) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::optional<Json> ReadJson(const std::filesystem::path& file) {
    std::string error;
    const std::optional<std::string> text = ReadFile(file, error, FileCaps::kStringTable);
    if (!text) {
        Log::Error("Localization: " + error);
        return std::nullopt;
    }
    if (text->find('\0') != std::string::npos) {
        Log::Error("Localization: " + file.string() + " holds NUL bytes");
        return std::nullopt;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // check turns into a logged nullopt.
    Json j = Json::parse(*text, nullptr, false);
    if (j.is_discarded()) {
        Log::Error("Localization: " + file.string() + " is not valid JSON");
        return std::nullopt;
    }
    return j;
}

// Keeps whatever is well formed: a bad table or entry is logged and skipped, and an unreadable
// file gives an empty result. The locale then stays selectable and its lookups fall through to
// English.
Tables ReadTables(const std::filesystem::path& file) {
    Tables tables;
    std::optional<Json> j = ReadJson(file);
    if (!j) {
        return tables;
    }
    if (!j->is_object()) {
        Log::Error("Localization: " + file.string() + " must hold an object of tables");
        return tables;
    }
    for (const auto& [tableName, entries] : j->items()) {
        if (!entries.is_object()) {
            Log::Error("Localization: " + file.string() + ": table " + tableName +
                       " must be an object of entries");
            continue;
        }
        Table& table = tables[tableName];
        for (const auto& [key, text] : entries.items()) {
            if (!text.is_string()) {
                Log::Error("Localization: " + file.string() + ": " + tableName + "." + key +
                           " must be a string");
                continue;
            }
            table[key] = text.get<std::string>();
        }
    }
    return tables;
}

std::vector<Locale> ReadLocaleList(const std::filesystem::path& folder) {
    std::vector<Locale> out;
    const std::filesystem::path list = folder / "locales.json";
    std::error_code ec;
    if (!std::filesystem::exists(list, ec)) {
        Log::Error("Localization: no locale list at " + list.string());
        return out;
    }
    std::optional<Json> j = ReadJson(list);
    if (!j) {
        return out;
    }
    // Points into `j`, which has to outlive the loop below.
    const Json* items = j->is_object() && j->contains("locales") ? &(*j)["locales"] : nullptr;
    if (!items || !items->is_array()) {
        Log::Error("Localization: " + list.string() + " must hold {\"locales\": [...]}");
        return out;
    }
    for (const Json& item : *items) {
        if (!item.is_object() || !item.contains("code") || !item["code"].is_string() ||
            !item.contains("name") || !item["name"].is_string()) {
            Log::Error("Localization: " + list.string() +
                       ": every locale needs a string code and name");
            continue;
        }
        const std::string code = item["code"].get<std::string>();
        if (!IsSafeCode(code)) {
            Log::Error("Localization: " + list.string() + ": refused locale code \"" + code + "\"");
            continue;
        }
        // The display name carries the code, so name "English" with code "en" becomes "English
        // (en)". FindLocaleByDisplayName matches only that full form.
        out.push_back(Locale{code, item["name"].get<std::string>() + " (" + code + ")"});
    }
    return out;
}

// Runs from EnsureStarted after started_ is set. The list must be filled before the initial locale
// is picked, because FindLocaleByCode searches it. With no locales at all, `selected` keeps its
// default value and lookups end up returning keys.
void ReadEverything() {
    State& s = S();
    const std::filesystem::path folder = s.contentDirectory / "locales";
    if (s.contentDirectory.empty()) {
        Log::Error("Localization: no content folder was set");
    } else {
        s.locales = ReadLocaleList(folder);
    }
    for (const Locale& locale : s.locales) {
        s.tablesByCode[locale.code] = ReadTables(folder / (locale.code + ".json"));
    }
    // The device's language when we have it, else English, else whatever comes first.
    const Locale* initial = Localization::FindLocaleByCode(Culture::Language());
    if (!initial) {
        initial = Localization::FindLocaleByCode(kFallbackCode);
    }
    if (!initial && !s.locales.empty()) {
        initial = &s.locales.front();
    }
    if (initial) {
        // Stored as a copy, so it doesn't depend on the list's storage. The changed event isn't
        // raised for this first choice.
        s.selected = *initial;
    }
}

// Returns null when the code, table or key is missing. The pointer leads into the loaded tables
// and dies when ResetForTesting clears them.
const std::string* Lookup(std::string_view code, std::string_view table, std::string_view key) {
    const State& s = S();
    auto byCode = s.tablesByCode.find(code);
    if (byCode == s.tablesByCode.end()) {
        return nullptr;
    }
    auto t = byCode->second.find(table);
    if (t == byCode->second.end()) {
        return nullptr;
    }
    auto e = t->second.find(key);
    return e == t->second.end() ? nullptr : &e->second;
}

}  // namespace

void Localization::EnsureStarted() {
    State& s = S();
    if (s.initialization.started_) {
        return;
    }
    // Set before reading, because ReadEverything calls FindLocaleByCode, which comes back here;
    // with the flag still false that would recurse without end.
    s.initialization.started_ = true;
    s.initialization.startFrame_ = Time::frameCount();
    ReadEverything();
}

bool LocalizationInitialization::isDone() const {
    // Done from the frame after the start; a clock that was reset means a new scene ran.
    return started_ && Time::frameCount() != startFrame_;
}

void Localization::SetContentDirectory(const std::filesystem::path& contentDirectory) {
    // Drops everything loaded from the previous folder, so the next query reads again from the new
    // one.
    ResetForTesting();
    S().contentDirectory = contentDirectory;
}

const std::filesystem::path& Localization::ContentDirectory() {
    return S().contentDirectory;
}

const LocalizationInitialization& Localization::InitializationOperation() {
    EnsureStarted();
    return S().initialization;
}

const std::vector<Locale>& Localization::AvailableLocales() {
    EnsureStarted();
    return S().locales;
}

const Locale* Localization::FindLocaleByDisplayName(std::string_view displayName) {
    EnsureStarted();
    for (const Locale& l : S().locales) {
        if (l.displayName == displayName) {
            return &l;
        }
    }
    return nullptr;
}

// The result points into the locale list and is invalid after a reset. If a code is listed twice,
// the first entry wins.
const Locale* Localization::FindLocaleByCode(std::string_view code) {
    EnsureStarted();
    for (const Locale& l : S().locales) {
        if (l.code == code) {
            return &l;
        }
    }
    return nullptr;
}

const Locale& Localization::SelectedLocale() {
    EnsureStarted();
    return S().selected;
}

bool Localization::SetSelectedLocale(const Locale& locale) {
    EnsureStarted();
    // Only the code has to match; the listed entry is what gets stored, whatever display name the
    // caller passed.
    const Locale* known = FindLocaleByCode(locale.code);
    if (!known) {
        Log::Error("Localization: no locale \"" + locale.displayName + "\"");
        return false;
    }
    State& s = S();
    // Choosing the current locale again succeeds without raising the event.
    if (s.selected == *known) {
        return true;
    }
    s.selected = *known;
    // A copy: handlers may reset or reload the system.
    const Locale now = s.selected;
    s.changed.Invoke(now);
    return true;
}

// Does not start loading, so handlers can subscribe before the content folder is set, and they
// stay subscribed through a reset.
Event<const Locale&>& Localization::SelectedLocaleChanged() {
    return S().changed;
}

// Tries the selected language, then English, then returns the key. An entry whose text is empty
// still counts as found and is returned as it is.
std::string Localization::GetLocalizedString(std::string_view table, std::string_view key) {
    EnsureStarted();
    if (const std::string* text = Lookup(S().selected.code, table, key)) {
        return *text;
    }
    if (const std::string* text = Lookup(kFallbackCode, table, key)) {
        return *text;
    }
    return std::string(key);
}

// Tells a real entry apart from the key that GetLocalizedString hands back when nothing matches.
bool Localization::HasEntry(std::string_view table, std::string_view key) {
    EnsureStarted();
    return Lookup(S().selected.code, table, key) || Lookup(kFallbackCode, table, key);
}

StringTable Localization::GetStringTable(std::string_view table) {
    EnsureStarted();
    StringTable out;
    const State& s = S();
    // The selected language must come first. If it has only "play" and English has "play" and
    // "quit", the result takes "play" from the selected language and "quit" from English. When
    // English is selected, the second pass adds nothing.
    for (std::string_view code : {std::string_view(s.selected.code), kFallbackCode}) {
        auto byCode = s.tablesByCode.find(code);
        if (byCode == s.tablesByCode.end()) {
            continue;
        }
        if (auto t = byCode->second.find(table); t != byCode->second.end()) {
            // insert keeps what the selected language already gave.
            out.insert(t->second.begin(), t->second.end());
        }
    }
    return out;
}

// Clearing the started flag makes the next query load again from the same content folder. Pointers
// and references to locales obtained earlier must not be used afterwards.
void Localization::ResetForTesting() {
    State& s = S();
    s.initialization = LocalizationInitialization{};
    s.locales.clear();
    s.tablesByCode.clear();
    s.selected = Locale{};
}

}  // namespace vm
