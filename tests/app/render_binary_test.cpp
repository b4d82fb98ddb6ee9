// The executable rendering off-screen: --screenshot and the script's screenshot and press.

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game_process.h"

namespace {

namespace fs = std::filesystem;

using Outcome = vm::test::ProcessOutcome;

// Splices `args` into the shell command as it stands, so callers must put single quotes round the
// paths they pass. Error output is merged into `output`, which the tests both search and print on
// failure. The SDL driver is fixed here, but the caller picks the game's own mode: one test passes
// --headless.
Outcome RunOffscreen(const std::string& args) {
    // Mesa leaks a little when its driver unloads; the game's own leaks are checked headless.
    return vm::test::RunShell("ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen " +
                              vm::test::ShellQuote(VM_GAME_BINARY) + " " + args + " 2>&1");
}

class RenderGameBinary : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep apart tests that run at the same time in
        // separate processes.
        dir = fs::temp_directory_path() /
              ("vm-render-binary-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left; a missing directory is no
        // error here.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Checks for the 540x960 picture that runs without --size give. A failed ASSERT here returns
    // from this helper only, so the calling test goes on with its next statement.
    static void ExpectPortraitPng(const fs::path& file) {
        int w = 0, h = 0, n = 0;
        // The last argument forces three channels in the returned pixels; `n` gets the file's own
        // channel count.
        unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 3);
        ASSERT_NE(data, nullptr) << file;
        // EXPECT, not ASSERT, so that a wrong size still reaches the free below.
        EXPECT_EQ(w, 540);
        EXPECT_EQ(h, 960);
        stbi_image_free(data);
    }
    fs::path dir;
};

TEST_F(RenderGameBinary, OffscreenRunSavesTheLastFrame) {
    const fs::path shot = dir / "last.png";
    const Outcome o =
        RunOffscreen("--offscreen --frames 3 --seed 1 --data-dir '" + (dir / "data").string() +
                     "' --screenshot '" + shot.string() + "'");
    ASSERT_EQ(o.status, 0) << o.output;
    // The match stops before the object count, so a change to the scene's contents does not break
    // it.
    EXPECT_NE(o.output.find("offscreen: frames 3, objects "), std::string::npos) << o.output;
    ExpectPortraitPng(shot);

    // A taller phone's screen.
    const fs::path tall = dir / "tall.png";
    // Uses the same data directory as the run above, so this run starts from whatever that one
    // left there.
    const Outcome t =
        RunOffscreen("--offscreen --size 540x1170 --frames 2 --seed 1 --data-dir '" +
                     (dir / "data").string() + "' --screenshot '" + tall.string() + "'");
    ASSERT_EQ(t.status, 0) << t.output;
    int w = 0, h = 0, n = 0;
    // Reads the size from the header without decoding the pixels, so there is nothing to free.
    ASSERT_EQ(stbi_info(tall.c_str(), &w, &h, &n), 1);
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 1170);
}

// A window on a virtual display: --frames ends the run and the last frame is saved.
TEST_F(RenderGameBinary, WindowedRunEndsAfterItsFramesAndSavesTheLastOne) {
    if (vm::test::RunShell("command -v xvfb-run >/dev/null").status != 0) {
        GTEST_SKIP() << "xvfb-run is missing (scripts/install-deps installs it)";
    }
    const fs::path shot = dir / "window.png";
    // Doesn't go through RunOffscreen, which fixes the offscreen driver; this run needs x11.
    // `timeout` turns a hang into a non-zero status, -a picks a free display number, and the
    // 1024x1024 screen has room for a 540x960 window.
    const Outcome o = vm::test::RunShell(
        "ASAN_OPTIONS=detect_leaks=0 ALSOFT_DRIVERS=null SDL_VIDEODRIVER=x11 timeout 120 "
        "xvfb-run -a -s '-screen 0 1024x1024x24' " +
        vm::test::ShellQuote(VM_GAME_BINARY) + " --frames 20 --seed 1 --data-dir '" +
        (dir / "data").string() + "' --screenshot '" + shot.string() + "' 2>&1");
    ASSERT_EQ(o.status, 0) << o.output;
    ExpectPortraitPng(shot);
    std::ifstream log(dir / "data" / "state" / "log.txt");
    // If the log can't be opened this gives an empty string, and the search below then fails as a
    // normal expectation.
    const std::string lines(std::istreambuf_iterator<char>(log), {});
    EXPECT_NE(lines.find("Frame pacing: "), std::string::npos) << lines;
}

TEST_F(RenderGameBinary, ScriptScreenshotGoesToTheDataDirectory) {
    const fs::path script = dir / "shot.vms";
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before the game starts.
    std::ofstream(script) << "frames 2\nscreenshot shots/first.png\n";
    const Outcome o = RunOffscreen("--offscreen --seed 1 --data-dir '" + (dir / "data").string() +
                                   "' --script '" + script.string() + "'");
    ASSERT_EQ(o.status, 0) << o.output;
    // Relative to the data directory, wherever below --data-dir that lives.
    fs::path found;
    for (const auto& e : fs::recursive_directory_iterator(dir / "data")) {
        // The parent folder is checked too, so the picture counts only if the script's `shots/`
        // part was kept.
        if (e.path().filename() == "first.png" && e.path().parent_path().filename() == "shots") {
            found = e.path();
        }
    }
    ASSERT_FALSE(found.empty()) << o.output;
    ExpectPortraitPng(found);
}

}  // namespace

namespace {

// Content with a canvas and a button bound to an operation, run headless through a script.
TEST_F(RenderGameBinary, ScriptPressesAButtonBoundInContent) {
    fs::create_directories(dir / "content" / "templates");
    // The spinner starts at 90, so the 30 expected by the script shows that the press ran SetSpeed
    // with its bound argument.
    std::ofstream(dir / "content" / "scene.json") << R"({"objects": [
      {"name": "Beacon", "components": [{"type": "Spinner", "fields": {"degreesPerSecond": 90}}]},
      {"name": "Canvas", "layer": "UI", "components": [{"type": "Canvas"}, {"type": "RectTransform"}],
       "children": [
        {"name": "Faster", "layer": "UI", "components": [
          {"type": "RectTransform", "fields": {"sizeDelta": [400, 200]}},
          {"type": "Image", "fields": {"color": "#3fa7f0", "cornerRadius": 40}},
          {"type": "Button", "fields": {"onClick": [
            {"target": "/Beacon:Spinner", "operation": "SetSpeed", "arguments": [30]}]}}]},
        {"name": "Locked", "layer": "UI", "components": [
          {"type": "RectTransform", "fields": {"anchoredPosition": [0, 400]}},
          {"type": "Image"},
          {"type": "Button", "fields": {"interactable": false}}]}
      ]}]})";
    const fs::path script = dir / "press.vms";
    // The last press is the script's sixth line and is meant to fail, since that button is not
    // interactable.
    std::ofstream(script) << "press /Canvas/Faster\n"
                             "expect Spinner.degreesPerSecond == 30\n"
                             "pointer 0.5 0.5 down\npointer 0.5 0.5 up\n"
                             "frames 1\n"
                             "press /Canvas/Locked\n";
    const Outcome o = RunOffscreen("--headless --seed 1 --data-dir '" + (dir / "data").string() +
                                   "' --content '" + (dir / "content").string() + "' --script '" +
                                   script.string() + "'");
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_NE(o.output.find("line 6"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("not interactable"), std::string::npos) << o.output;
}

}  // namespace

namespace {

// A game over drawn off screen, on a 9:16 and a 9:19.5 phone: the run's picture is the capture
// camera's part of the screen, and the share keeps it in the pictures folder and says where in
// the shipped popup.
TEST_F(RenderGameBinary, TheSharedPictureIsTheRunsAndThePopupSaysWhereItWent) {
    struct Size {
        // 0.4 of 960 is 384, and 0.4 of 1170 is 468.
        int width, height, pictureHeight;  // the camera takes 0.4 of the screen's height
    };
    for (const Size size : {Size{540, 960, 384}, Size{540, 1170, 468}}) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(name);
        // Each size gets its own data directory, so the second run's pictures folder can't hold
        // the first run's picture.
        const fs::path data = dir / ("data-" + name);
        const std::string folder = (data / "pictures").string();
        const fs::path script = dir / ("share-" + name + ".vms");
        // The popup's expected text contains the full folder path, so the script is built anew for
        // each size.
        std::ofstream(script)
            << "frames 1\n"
               "wait-until GameManager.isLoadingPanelShown == false 5.5\n"
               "call GameManager.StartIntro\n"
               "call GameManager.StartGame\n"
               "call GameManager.CompleteTraining\n"
               "wait 1\n"
               "call GameManager.GameOver\n"
               "wait-until GameManager.GameState == GameOver 3\n"
               "expect PhotoCapture.screenShotWidth == "
            << size.width << "\nexpect PhotoCapture.screenShotHeight == " << size.pictureHeight
            << "\npress /Canvas/GameOver/Result/Share\n"
               "frames 2\n"
               "expect ShareManager.sharesStarted == 1\n"
               "expect /Canvas/SharePanel.active == false\n"
               "expect /Canvas/PopupMessage/Card/Text:Text.text == \"Picture saved to "
            << folder << "\"\n";
        const Outcome o = RunOffscreen("--offscreen --size " + name + " --seed 1 --data-dir '" +
                                       data.string() + "' --script '" + script.string() + "'");
        // A failed ASSERT in this loop ends the whole test, so the remaining size is not run.
        ASSERT_EQ(o.status, 0) << o.output;
        fs::path kept;
        // The file's name isn't assumed: the last entry visited is taken, in whatever order the
        // directory lists them.
        for (const auto& e : fs::directory_iterator(folder)) {
            kept = e.path();
        }
        ASSERT_FALSE(kept.empty());
        int w = 0, h = 0, n = 0;
        unsigned char* rgb = stbi_load(kept.c_str(), &w, &h, &n, 3);
        ASSERT_NE(rgb, nullptr) << kept;
        EXPECT_EQ(w, size.width);
        EXPECT_EQ(h, size.pictureHeight);
        // A drawn scene, not a frame of one colour.
        int differing = 0;
        // Counts the pixels that differ from the top left one in at least one channel; each adds 1
        // at most.
        for (int i = 0; i < w * h; ++i) {
            differing +=
                rgb[3 * i] != rgb[0] || rgb[3 * i + 1] != rgb[1] || rgb[3 * i + 2] != rgb[2];
        }
        stbi_image_free(rgb);
        // For 540x384 that means more than 51840 of the 207360 pixels.
        EXPECT_GT(differing, w * h / 4);
    }
}

}  // namespace
