// The engine never includes game code, and game code reaches the engine only through
// src/platform: a stray include would compile fine today and tie the layers together for good.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kGameDirs = {"core",   "save",  "flow", "scoring", "level",
                                            "actors", "world", "ui",   "capture", "services"};

// Every `#include "dir/..."` of the sources below `folder`, as "file: include".
std::vector<std::string> IncludesInto(const fs::path& folder,
                                      const std::vector<std::string>& dirs) {
    std::vector<std::string> hits;
    if (!fs::exists(folder)) {
        return hits;
    }
    const std::regex include(R"re(^\s*#\s*include\s*"([^/"]+)/)re");
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") {
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (std::regex_search(line, m, include) &&
                std::find(dirs.begin(), dirs.end(), m[1].str()) != dirs.end()) {
                hits.push_back(entry.path().string() + ": " + line);
            }
        }
    }
    return hits;
}

TEST(Layering, GameCodeIncludesOnlyPlatformHeaders) {
    const fs::path src = fs::path(VM_SOURCE_DIR) / "src";
    for (const std::string& dir : kGameDirs) {
        for (const std::string& hit : IncludesInto(src / dir, {"engine", "app"})) {
            ADD_FAILURE() << hit;
        }
    }
}

TEST(Layering, EngineNeverIncludesGameCode) {
    const fs::path src = fs::path(VM_SOURCE_DIR) / "src";
    std::vector<std::string> forbidden = kGameDirs;
    forbidden.push_back("app");
    for (const char* layer : {"engine", "platform"}) {
        for (const std::string& hit : IncludesInto(src / layer, forbidden)) {
            ADD_FAILURE() << hit;
        }
    }
}

// The public headers are what the game sees; one of them pulling in an engine header would hand
// the game the engine's internals through the back door.
TEST(Layering, PlatformHeadersNeverIncludeEngineOnes) {
    const fs::path src = fs::path(VM_SOURCE_DIR) / "src";
    for (const std::string& hit : IncludesInto(src / "platform", {"engine"})) {
        ADD_FAILURE() << hit;
    }
}

// The shared vocabulary sits below every subsystem, so it may lean on the engine's public
// headers only.
TEST(Layering, CoreIncludesOnlyPlatformHeaders) {
    const fs::path src = fs::path(VM_SOURCE_DIR) / "src";
    std::vector<std::string> forbidden = kGameDirs;
    forbidden.erase(std::find(forbidden.begin(), forbidden.end(), "core"));
    forbidden.push_back("engine");
    forbidden.push_back("app");
    for (const std::string& hit : IncludesInto(src / "core", forbidden)) {
        ADD_FAILURE() << hit;
    }
}

// Every `#include "..."` of the sources below `folder` whose path starts with one of `prefixes`.
std::vector<std::string> IncludesStartingWith(const fs::path& folder,
                                              const std::vector<std::string>& prefixes) {
    std::vector<std::string> hits;
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") {
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) {
                continue;
            }
            for (const std::string& prefix : prefixes) {
                if (m[1].str().rfind(prefix, 0) == 0) {
                    hits.push_back(entry.path().string() + ": " + line);
                }
            }
        }
    }
    return hits;
}

// The renderer draws the batches the UI paints, and the UI lays out text with the glyph atlas;
// what they share lives in engine/gfx, so that neither grows into the other. engine/gfx itself
// stays below both.
TEST(Layering, RenderAndUiShareOnlyGfx) {
    const fs::path engine = fs::path(VM_SOURCE_DIR) / "src" / "engine";
    struct Rule {
        const char* folder;
        std::vector<std::string> forbidden;
    };
    for (const Rule& rule : std::vector<Rule>{{"render", {"engine/ui/"}},
                                              {"ui", {"engine/render/"}},
                                              {"gfx", {"engine/render/", "engine/ui/"}}}) {
        ASSERT_TRUE(fs::exists(engine / rule.folder)) << rule.folder;
        for (const std::string& hit : IncludesStartingWith(engine / rule.folder, rule.forbidden)) {
            ADD_FAILURE() << hit;
        }
    }
}

// The folders below the interface announce what happened (core/RunEvents.h) and the interface
// listens: a screen's header included from below would let a manager drive a screen again.
// Only the small label component the level and the pictures fill in stays shared.
TEST(Layering, LowerFoldersNeverIncludeTheScreens) {
    const fs::path src = fs::path(VM_SOURCE_DIR) / "src";
    for (const char* dir :
         {"core", "save", "flow", "scoring", "level", "actors", "world", "capture", "services"}) {
        for (const std::string& hit : IncludesStartingWith(src / dir, {"ui/"})) {
            if (hit.find("\"ui/TextFieldParameters.h\"") == std::string::npos) {
                ADD_FAILURE() << hit;
            }
        }
    }
}

// A call guarded by a compile-time probe of our own code compiles away silently when the callee
// is missing or renamed, and the feature is gone without a word. Calls name what exists; what is
// still to come is declared on its owner and says so in the log.
TEST(Layering, NoCompileTimeProbesOfOurOwnCode) {
    const fs::path src = fs::path(VM_SOURCE_DIR) / "src";
    std::string projectDirs = "core|engine|platform|app";
    for (const std::string& dir : kGameDirs) {
        projectDirs += "|" + dir;
    }
    const std::vector<std::regex> probes = {
        std::regex(R"(if\s+constexpr\s*\(\s*requires\b)"),
        std::regex(R"re(__has_include\s*\(\s*")re"),
        std::regex(R"(__has_include\s*\(\s*<\s*()" + projectDirs + R"()/)"),
    };
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") {
            continue;
        }
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        for (const std::regex& probe : probes) {
            std::smatch m;
            if (std::regex_search(text, m, probe)) {
                const auto line = std::count(text.begin(), text.begin() + m.position(0), '\n') + 1;
                ADD_FAILURE() << entry.path().string() << ":" << line << ": " << m.str(0);
            }
        }
    }
}

}  // namespace
