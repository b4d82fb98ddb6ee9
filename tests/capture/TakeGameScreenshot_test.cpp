// The developer screenshot: its file name, and Q saving the next rendered frame as a PNG in the
// pictures folder.
#include "capture/TakeGameScreenshot.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/rendering.h"
#include "platform/storage.h"

namespace vm {
namespace {

TEST(TakeGameScreenshot, NamesTheFileAfterTheLocalDateAndTime) {
    EXPECT_EQ(TakeGameScreenshot::FileNameFor(Clock::FromCalendar(2024, 3, 5, 14, 7, 9)),
              "Screenshot2024_03_05-14_07_09.png");
    // A year below 1000 is padded to four digits, 987 becoming 0987, which keeps the names the
    // same length and in date order when sorted.
    EXPECT_EQ(TakeGameScreenshot::FileNameFor(Clock::FromCalendar(987, 12, 31, 0, 0, 0)),
              "Screenshot0987_12_31-00_00_00.png");
}

// Runs with the render tests (a GL context on the offscreen driver).
TEST(RenderTakeGameScreenshot, QSavesTheNextRenderedFrameInThePicturesFolder) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "vm-shot-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    // Moves the game's folders under the temporary root, so the picture does not land in the
    // user's own. The setting is global, as is the fixed clock, and both are undone at the end.
    Paths::Configure(root);
    // The file name comes from the clock, so fixing it makes the path checked below predictable.
    Clock::SetFixedForTesting(Clock::FromCalendar(2024, 3, 5, 14, 7, 9));
    {
        std::string error;
        std::unique_ptr<RenderSystem> rs = RenderSystem::CreateOffscreen(90, 160, error);
        ASSERT_TRUE(rs) << error;
        Scene scene;
        InputSystem input;
        scene.AddSystem(&input);
        scene.AddSystem(rs.get());
        auto* shot = scene.CreateObject("DeveloperScreenshot").AddComponent<TakeGameScreenshot>();
        scene.CreateObject("Camera").AddComponent<Camera>();
        scene.RunFrame(1.0f / 60.0f);
        // A frame without the key must save nothing.
        EXPECT_TRUE(shot->lastFile().empty());
        // The key is down for one frame and up for the next. The second frame leaves room for a
        // picture taken from the frame after the press.
        Input::InjectKey("Q", true);
        scene.RunFrame(1.0f / 60.0f);
        Input::InjectKey("Q", false);
        scene.RunFrame(1.0f / 60.0f);
        // The scene was given plain pointers to both systems. input is declared after scene and so
        // destroyed before it, which is why both are taken out while everything is still alive.
        scene.RemoveSystem(rs.get());
        scene.RemoveSystem(&input);
        const fs::path file = root / "pictures" / "Screenshot2024_03_05-14_07_09.png";
        EXPECT_EQ(shot->lastFile(), file.string());
        int w = 0, h = 0, n = 0;
        unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 3);
        ASSERT_NE(data, nullptr);
        // The picture has the size given to CreateOffscreen, 90 by 160.
        EXPECT_EQ(w, 90);
        EXPECT_EQ(h, 160);
        stbi_image_free(data);
    }
    Clock::SetFixedForTesting(std::nullopt);
    Paths::Configure(std::nullopt);
    fs::remove_all(root);
}

}  // namespace
}  // namespace vm
