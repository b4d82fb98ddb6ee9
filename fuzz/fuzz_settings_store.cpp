// Feeds arbitrary bytes to the settings store as its settings.json. A load either gives the
// file's values or an empty store (with the file kept aside); whatever loaded must save and
// load back to the same values. Nothing may throw, crash or leak.

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/storage.h"

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        const auto f = std::filesystem::temp_directory_path() /
                       ("vm-fuzz-settings-" + std::to_string(getpid()));
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

// The keys the input names, whatever their kind; a store only ever holds keys of its file.
std::vector<std::string> KeysNamed(const uint8_t* data, size_t size) {
    std::vector<std::string> keys;
    const nlohmann::json j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (!j.is_object()) {
        return keys;
    }
    for (const char* section : {"floats", "ints", "strings"}) {
        if (auto it = j.find(section); it != j.end() && it->is_object()) {
            for (const auto& [key, value] : it->items()) {
                keys.push_back(key);
            }
        }
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vm::Log::SetEcho(false);
    vm::Log::Clear();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    std::filesystem::create_directories(Folder());
    const std::filesystem::path file = Folder() / "settings.json";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    vm::SettingsStore store(file);
    store.Load();
    store.SetInt("FuzzProbe", 1);  // every store that accepted the file must write it back
    vm::SettingsStore again(file);
    if (!again.Load() || again.GetInt("FuzzProbe") != 1) {
        std::abort();
    }
    for (const std::string& key : KeysNamed(data, size)) {
        if (store.HasKey(key) != again.HasKey(key)) {
            std::abort();
        }
        const float a = store.GetFloat(key, -1.0f);
        const float b = again.GetFloat(key, -1.0f);
        if (!(a == b || (std::isnan(a) && std::isnan(b))) ||
            store.GetInt(key, -1) != again.GetInt(key, -1) ||
            store.GetString(key, "-") != again.GetString(key, "-")) {
            std::abort();
        }
    }
    return 0;
}
