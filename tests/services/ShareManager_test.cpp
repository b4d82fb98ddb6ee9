/*
 * Follows a screenshot from the image on the share panel to a PNG in the cache folder, a dated
 * copy in the pictures folder and a popup that tells the outcome. The tests put small pictures of
 * one colour on the image, share them directly or by opening the panel, and run one frame so that
 * the result can arrive. Files are compared byte for byte, which tells a new picture from an old
 * one.
 */
#include "services/ShareManager.h"

#include <gtest/gtest.h>

#include "platform/rendering.h"
#include "services_world.h"

namespace vm {
namespace {

using test::ServicesWorld;

// Adds to the services world the parts that sharing touches: an image to share, a text on the
// popup so the message can be read back, and a panel to open and close.
struct ShareFixture {
    ShareFixture() {
        GameObject& picture = s.w.scene.CreateObject("Picture");
        image = picture.AddComponent<Image>();
        s.share->screenshotImageWithUI = image;
        label = s.w.popup->AddComponent<Text>();
        sharePanel = &s.w.scene.CreateObject("SharePanel");
        s.w.ui->panelScreenshotShare = sharePanel;
    }
    // A 4x2 picture of one colour.
    void Show(Color colour) {
        auto texture = std::make_shared<Texture2D>(4, 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                texture->SetPixel(x, y, colour);
            }
        }
        image->sprite = Sprite::Create(texture, {0, 0, 4, 2});
    }
    std::vector<std::filesystem::path> Pictures() const {
        std::vector<std::filesystem::path> out;
        for (const auto& entry : std::filesystem::directory_iterator(Paths::PicturesDirectory())) {
            out.push_back(entry.path());
        }
        // A directory iterator gives its entries in no particular order, so they are sorted before
        // tests pick them by index.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Members are built in the order they are declared. The world has to come before the file path
    // below, which asks for the cache folder that the world sets up.
    ServicesWorld s;
    Image* image = nullptr;
    Text* label = nullptr;
    GameObject* sharePanel = nullptr;
    const std::filesystem::path file = Paths::CacheDirectory() / "VantryMobbelShare.png";
};

TEST(ShareManagerTest, SharingWritesThePictureAndKeepsADatedCopyInThePicturesFolder) {
    ShareFixture f;
    f.s.share->ShareScreenshot();  // no picture yet: nothing to share
    EXPECT_FALSE(FileExists(f.file));
    EXPECT_EQ(f.s.share->sharesStarted(), 0);

    f.Show({1, 0, 0, 1});
    f.s.w.ui->ShowScreenshotSharePanel();
    EXPECT_TRUE(f.sharePanel->activeSelf());
    f.s.w.Frame();
    // The popup with the outcome takes the share panel's place.
    EXPECT_FALSE(f.sharePanel->activeSelf());
    const std::string first = test::ReadFileText(f.file);
    // Bytes 1 to 3 of a PNG signature are the letters PNG.
    EXPECT_EQ(first.substr(1, 3), "PNG");
    EXPECT_EQ(Paths::PicturesDirectory(), f.s.w.root / "pictures");
    auto pictures = f.Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].filename(), "VantryMobbelShare-2024-03-05-140709.png");
    EXPECT_EQ(test::ReadFileText(pictures[0]), first);
    EXPECT_TRUE(f.s.w.popup->activeSelf());
    EXPECT_NE(f.label->text.find(pictures[0].string()), std::string::npos) << f.label->text;
    EXPECT_TRUE(Log::Contains("Share result: Shared, selected app: " + pictures[0].string()));

    // The second share sends the newer picture under the same name.
    f.Show({0, 0, 1, 1});
    f.s.share->ShareScreenshot();
    f.s.w.Frame();
    EXPECT_NE(test::ReadFileText(f.file), first);
    pictures = f.Pictures();
    ASSERT_EQ(pictures.size(), 2u);
    // Within the same second the copy gets a number.
    EXPECT_EQ(pictures[0].filename(), "VantryMobbelShare-2024-03-05-140709-2.png");
    EXPECT_EQ(test::ReadFileText(pictures[0]), test::ReadFileText(f.file));
}

TEST(ShareManagerTest, APictureThatCannotBeWrittenIsNotShared) {
    ShareFixture f;
    f.Show({1, 0, 0, 1});
    f.s.share->ShareScreenshot();
    f.s.w.Frame();
    const std::string before = test::ReadFileText(f.file);
    // Hides the popup of the first share, so that seeing it again below proves that the failure
    // raised it.
    f.s.w.popup->SetActive(false);

    f.Show({0, 1, 0, 1});
    // The picture is written while the panel is being opened, so the fault has to be armed just
    // around this call. The panel is closed again before a frame has run.
    SetAtomicWriteFaultForTesting(AtomicWriteFault::OnWrite);
    f.s.w.ui->ShowScreenshotSharePanel();
    SetAtomicWriteFaultForTesting(AtomicWriteFault::None);
    EXPECT_FALSE(f.sharePanel->activeSelf());
    f.s.w.Frame();
    EXPECT_EQ(f.s.share->sharesStarted(), 1);
    EXPECT_EQ(f.Pictures().size(), 1u);  // the old picture was not sent again
    // The failed write leaves the earlier file whole, so the check on the pictures folder matters:
    // that old picture must not go out in place of the new one.
    EXPECT_EQ(test::ReadFileText(f.file), before);
    EXPECT_TRUE(f.s.w.popup->activeSelf());
    EXPECT_EQ(f.label->text, Localization::GetLocalizedString("Services", "Key_Share_Failed"));
}

}  // namespace
}  // namespace vm
