// Loading the content from its folder: the scene file and every template file, with sound
// clips and images named below the same folder. Kept apart from the parser so that the parser
// builds alone (the fuzz target links it without audio or rendering).

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/content_loader.h"
#include "platform/audio.h"
#include "platform/rendering.h"
#include "platform/storage.h"

namespace vm {

bool ContentLoader::LoadDirectory(Scene& scene, const std::filesystem::path& dir,
                                  std::string& error, ContentStats* stats) {
    std::filesystem::path base = dir.lexically_normal();
    if (base.filename().empty()) {
        base = base.parent_path();
    }
    const std::string shown = base.filename().string();
    std::string readError;
    const auto sceneText = ReadFile(dir / "scene.json", readError);
    if (!sceneText) {
        error = shown + "/scene.json: " + readError;
        return false;
    }
    std::vector<ContentFile> templates;
    std::error_code ec;
    const std::filesystem::path templateDir = dir / "templates";
    if (std::filesystem::is_directory(templateDir, ec)) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(templateDir, ec)) {
            if (entry.path().extension() == ".json" && entry.is_regular_file(ec)) {
                files.push_back(entry.path());
            }
        }
        if (ec) {
            error = shown + "/templates: " + ec.message();
            return false;
        }
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            const auto text = ReadFile(f, readError);
            const std::string name = shown + "/templates/" + f.filename().string();
            if (!text) {
                error = name + ": " + readError;
                return false;
            }
            templates.push_back({name, *text});
        }
    }
    // Sound clips and images (map icons and the like) are named below the folder the content
    // comes from.
    const std::string clipRoot = dir.string();
    if (AudioClip::contentRoot() != clipRoot) {
        AudioClip::SetContentRoot(clipRoot);
    }
    Sprite::SetContentFolder(clipRoot);
    return Load(scene, templates, {shown + "/scene.json", *sceneText}, error, stats);
}

}  // namespace vm
