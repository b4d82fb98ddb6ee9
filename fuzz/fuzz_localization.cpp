// Feeds arbitrary text to the localization tables: the input is locales.json, then en.json,
// then ru.json, each after a line "---". Whatever the files hold, every locale can be selected,
// every entry looked up and upper-cased; nothing may throw, crash or leak.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/localization.h"
#include "platform/log.h"

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vm-fuzz-locales-" + std::to_string(getpid()));
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vm::Log::SetEcho(false);
    vm::Log::Clear();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const char* names[] = {"locales.json", "en.json", "ru.json"};
    const std::filesystem::path locales = Folder() / "locales";
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    std::filesystem::create_directories(locales);
    std::vector<std::string> tables = {""};
    size_t at = 0;
    for (const char* name : names) {
        const size_t sep = input.find("\n---\n", at);
        const std::string_view part =
            at > input.size() ? std::string_view() : input.substr(at, sep - at);
        std::ofstream(locales / name, std::ios::binary)
            .write(part.data(), static_cast<std::streamsize>(part.size()));
        // The tables the files name, to look every one of them up.
        if (const vm::Json j = vm::Json::parse(part, nullptr, false); j.is_object()) {
            for (const auto& [table, entries] : j.items()) {
                tables.push_back(table);
            }
        }
        at = sep == std::string_view::npos ? input.size() + 1 : sep + 5;
    }

    vm::Localization::SetContentDirectory(Folder());
    const std::vector<vm::Locale> available = vm::Localization::AvailableLocales();
    for (const vm::Locale& locale : available) {
        if (!vm::Localization::SetSelectedLocale(locale) ||
            vm::Localization::FindLocaleByDisplayName(locale.displayName) == nullptr ||
            vm::Localization::FindLocaleByCode(locale.code) == nullptr) {
            std::abort();
        }
        for (const std::string& table : tables) {
            for (const auto& [key, text] : vm::Localization::GetStringTable(table)) {
                if (vm::Localization::GetLocalizedString(table, key) != text ||
                    !vm::Localization::HasEntry(table, key)) {
                    std::abort();
                }
                (void)vm::ToUpperUtf8(text);
            }
        }
    }
    (void)vm::ToUpperUtf8(input);
    vm::Localization::ResetForTesting();
    return 0;
}
