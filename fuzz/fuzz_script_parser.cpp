// Feeds arbitrary text to the scenario-script runner as a script, on a small scene with a
// beacon to refer to. Every script either passes or fails with one line naming its line;
// nothing may throw, crash or leak. Each script gets a budget of frames, so `frames 1e9` ends
// as a failure instead of a timeout.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/content_loader.h"
#include "engine/script_runner.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace {

constexpr int kFrameBudget = 240;

constexpr const char* kScene = R"({"objects": [
  {"name": "Beacon", "transform": {"position": [1, 2, 3]},
   "components": [{"type": "Spinner", "fields": {"degreesPerSecond": 90}}],
   "children": [{"name": "Lamp", "components": [{"type": "Spinner"}]}]},
  {"name": "Hidden Thing", "active": false}
]})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vm::Log::SetEcho(false);
    vm::Log::Clear();
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    vm::Scene scene;
    std::string error;
    if (!vm::ContentLoader::Load(scene, {}, {"content/scene.json", kScene}, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();  // the fixed scene itself must load
    }
    int frames = 0;
    vm::ScriptHost host;
    host.runFrame = [&] {
        if (++frames > kFrameBudget) {
            throw std::runtime_error("frame budget spent");
        }
        scene.RunFrame(1.0f / 60.0f);
    };
    host.key = [](const std::string& name, bool, std::string& e) {
        if (name.empty()) {
            e = "key: empty name";
            return false;
        }
        return true;
    };
    host.pointer = [](vm::Vector2, vm::ScriptPointer, std::string&) { return true; };
    host.stick = [](vm::ScriptStick, std::optional<vm::Vector2>, std::string&) { return true; };
    host.gamepad = [](vm::ScriptGamepad, const std::string&, float, std::string&) { return true; };
    std::ostringstream out;
    vm::ScriptRunner runner(scene, host, out);
    const vm::ScriptResult result = runner.Run(script);
    if (result.passed != result.failure.empty() || result.failure.find('\n') != std::string::npos ||
        result.frames < 0 || result.frames > kFrameBudget) {
        std::abort();
    }
    return 0;
}
