#pragma once
// A test fixture holding the shipped content, loaded as the game loads it and run one frame,
// with a fresh temporary data folder so nothing of the player's own files is touched.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/content_loader.h"
#include "platform/localization.h"
#include "platform/scene.h"
#include "platform/storage.h"

namespace vm::test {

class ShippedSceneFixture : public testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "vm-shipped-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        Paths::Configure(root_);
        Localization::ResetForTesting();
        Localization::SetContentDirectory(fs::path(VM_SOURCE_DIR) / "content");
        std::string error;
        ASSERT_TRUE(ContentLoader::LoadDirectory(scene, VM_SOURCE_DIR "/content", error)) << error;
        scene.RunFrame(1.0f / 60.0f);
    }
    void TearDown() override {
        Paths::Configure(std::nullopt);
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path root_;
    Scene scene;
};

}  // namespace vm::test
