// The graphics quality level through the real executable: chosen on the settings screen in one
// start, it is in effect and shown by the drop-down at the next, kept in the engine's own
// settings file while the game's settings file holds only the game's five keys.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "../app/game_process.h"

namespace {

namespace fs = std::filesystem;

class QualityLevelBinary : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vm-quality-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    vm::test::ProcessOutcome Start(const std::string& name, const std::string& script) {
        const fs::path file = dir / (name + ".vms");
        std::ofstream(file) << script;
        return vm::test::RunShell(
            vm::test::GameCommand({"--headless", "--seed", "1", "--data-dir",
                                   (dir / "game").string(), "--script", file.string()}) +
            " 2>&1");
    }
    nlohmann::json ReadJson(const fs::path& file) {
        std::ifstream in(file);
        return nlohmann::json::parse(in, nullptr, false);
    }

    fs::path dir;
};

constexpr const char* kStartUp =
    "frames 1\n"
    "wait-until GameManager.isLoadingPanelShown == false 5.5\n";

TEST_F(QualityLevelBinary, TheChosenLevelLastsToTheNextStart) {
    // First start: the default level; the player picks the lowest and leaves through Save.
    const vm::test::ProcessOutcome first =
        Start("first", std::string(kStartUp) +
                           "expect GameSettingsManager.engineQualityLevel == 2\n"
                           "press /Canvas/MenuUI/Settings\n"
                           "expect UIManager.qualitySettingsDropdown.value == 2\n"
                           "set UIManager.qualitySettingsDropdown.value 0\n"
                           "call UIManager.ChangeQualitySettingsDropdown\n"
                           "expect GameSettingsManager.engineQualityLevel == 0\n"
                           "press /Canvas/Settings/Card/Save\n");
    ASSERT_EQ(first.status, 0) << first.output;

    // Second start: the lowest level from the first frame, and the drop-down shows it.
    const vm::test::ProcessOutcome second =
        Start("second", std::string(kStartUp) +
                            "expect GameSettingsManager.engineQualityLevel == 0\n"
                            "press /Canvas/MenuUI/Settings\n"
                            "expect UIManager.qualitySettingsDropdown.value == 0\n");
    ASSERT_EQ(second.status, 0) << second.output;

    // Kept by the engine, apart from the game's five settings.
    const nlohmann::json engine = ReadJson(dir / "game" / "config" / "engine.json");
    ASSERT_TRUE(engine.is_object()) << engine;
    EXPECT_EQ(engine["ints"]["QualityLevel"], 0) << engine;
    const nlohmann::json game = ReadJson(dir / "game" / "config" / "settings.json");
    ASSERT_TRUE(game.is_object()) << game;
    for (const auto& [type, values] : game.items()) {
        for (const auto& [key, value] : values.items()) {
            EXPECT_TRUE(key == "MainCameraFOV" || key == "MainCameraAngle" || key == "LanguageID" ||
                        key == "MainSoundVolume" || key == "IsSoundMute")
                << key;
        }
    }
}

TEST_F(QualityLevelBinary, AStoredLevelOutsideTheLevelsIsBroughtIntoThem) {
    fs::create_directories(dir / "game" / "config");
    std::ofstream(dir / "game" / "config" / "engine.json") << R"({"ints": {"QualityLevel": -3}})";
    const vm::test::ProcessOutcome run = Start(
        "high", std::string(kStartUp) + "expect GameSettingsManager.engineQualityLevel == 0\n");
    EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
