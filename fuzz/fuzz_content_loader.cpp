// Feeds arbitrary text to the content loader: the input is the scene file, then templates "A",
// "B", "C", ... each after a line "---". A load either succeeds (and the scene then runs a
// frame) or fails with one line naming a file; nothing may throw, crash or leak.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content_loader.h"
#include "platform/log.h"
#include "platform/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vm::Log::SetEcho(false);
    vm::Log::Clear();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        const size_t sep = input.find("\n---\n", at);
        parts.emplace_back(input.substr(at, sep == std::string_view::npos ? sep : sep - at));
        if (sep == std::string_view::npos || parts.size() > 8) {
            break;
        }
        at = sep + 5;
    }
    std::vector<vm::ContentFile> templates;
    for (size_t i = 1; i < parts.size(); ++i) {
        templates.push_back(
            {"content/templates/" + std::string(1, static_cast<char>('A' + i - 1)) + ".json",
             parts[i]});
    }
    vm::Scene scene;
    std::string error;
    if (vm::ContentLoader::Load(scene, templates, {"content/scene.json", parts[0]}, error)) {
        scene.RunFrame(1.0f / 60.0f);
    } else if (error.empty() || error.find('\n') != std::string::npos ||
               error.rfind("content/", 0) != 0) {
        std::abort();
    }
    return 0;
}
