// The share of the game-over picture on the shipped scene, through the popup and the share panel
// the player sees: what each outcome says, in both languages, and what lands in the pictures
// folder.
#include "services/ShareManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "../flow/game_world.h"
#include "../shipped_scene.h"
#include "engine/services/local_services.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/services.h"
#include "ui/PopupMessageInGameController.h"
#include "ui/UIManager.h"

namespace vm {
namespace {

class ShareTest : public test::ShippedSceneFixture {
  public:
    void SetUp() override {
        Clock::SetFixedForTesting(test::kNow);
        Clock::SetOffsetMinutes(0);
        Services::ResetForTesting();
        ShippedSceneFixture::SetUp();
        Frames(3);  // localization reports ready on a later frame
        share = ShareManager::instance();
        ui = UIManager::instance();
        ASSERT_TRUE(share && ui);
        popup = scene.Find("/Canvas/PopupMessage");
        sharePanel = scene.Find("/Canvas/SharePanel");
        GameObject* text = scene.Find("/Canvas/PopupMessage/Card/Text");
        ASSERT_TRUE(popup && sharePanel && text);
        label = text->GetComponent<Text>();
        ASSERT_NE(label, nullptr);
        English();
        file = Paths::CacheDirectory() / "VantryMobbelShare.png";
    }
    void TearDown() override {
        SetAtomicWriteFaultForTesting(AtomicWriteFault::None);
        Clock::SetFixedForTesting(std::nullopt);
        Services::ResetForTesting();
        ShippedSceneFixture::TearDown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            scene.RunFrame(1.0f / 60.0f);
        }
    }
    static void English() {
        Localization::SetSelectedLocale(*Localization::FindLocaleByCode("en"));
    }
    static void Russian() {
        Localization::SetSelectedLocale(*Localization::FindLocaleByCode("ru"));
    }
    // A 4x2 picture of one colour on the page, as a game over leaves it.
    void Picture(Color colour) {
        auto texture = std::make_shared<Texture2D>(4, 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                texture->SetPixel(x, y, colour);
            }
        }
        share->screenshotImageWithUI->sprite = Sprite::Create(texture, {0, 0, 4, 2});
    }
    // The share button, and the frame in which the sheet answers.
    void PressShare() {
        ui->ShowScreenshotSharePanel();
        Frames(1);
    }
    std::vector<std::filesystem::path> Pictures() const {
        std::vector<std::filesystem::path> out;
        const std::filesystem::path folder = root_ / "pictures";
        if (std::filesystem::is_directory(folder)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                out.push_back(entry.path());
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string Folder() const { return (root_ / "pictures").string(); }
    const std::filesystem::path& Root() const { return root_; }

    ShareManager* share = nullptr;
    UIManager* ui = nullptr;
    GameObject* popup = nullptr;
    GameObject* sharePanel = nullptr;
    Text* label = nullptr;
    std::filesystem::path file;  // the shared file, in the test's own cache folder
};

// The popup's own text (a new hero) used to overwrite whatever the share put there.
TEST_F(ShareTest, TheSavedPictureIsNamedInThePopupInTheLanguageOfTheMoment) {
    auto* controller = popup->GetComponent<PopupMessageInGameController>();
    Image* icon = scene.Find("/Canvas/PopupMessage/Card/Icon")->GetComponent<Image>();
    ASSERT_TRUE(controller && icon && controller->messageIcon);
    const std::shared_ptr<Sprite> heroIcon = icon->sprite;
    Picture({1, 0, 0, 1});
    ui->ShowScreenshotSharePanel();
    EXPECT_TRUE(sharePanel->activeSelf()) << "the share is under way";
    Frames(1);
    EXPECT_FALSE(sharePanel->activeSelf());
    ASSERT_TRUE(popup->activeSelf());
    EXPECT_EQ(label->text, "Picture saved to " + Folder());
    EXPECT_EQ(icon->sprite, controller->messageIcon);
    const std::string first = test::ReadFileText(file);
    EXPECT_EQ(first.substr(1, 3), "PNG");
    auto pictures = Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].filename(), "VantryMobbelShare-2024-03-05-140709.png");
    EXPECT_EQ(test::ReadFileText(pictures[0]), first);
    EXPECT_TRUE(Log::Contains("Share result: Shared, selected app: " + pictures[0].string()));

    // A language change while it is up says the same in the new language.
    Russian();
    EXPECT_EQ(label->text, "Картинка сохранена в " + Folder());

    // Closed, the popup has its own text again for the next hero that comes.
    controller->HidePopupMessage();
    popup->SetActive(true);
    EXPECT_EQ(label->text, "Открыт новый герой!");
    EXPECT_EQ(icon->sprite, heroIcon);
    English();
    EXPECT_EQ(label->text, "New hero unlocked!");
    popup->SetActive(false);

    // The second share sends the newer picture under the same name; its copy within the same
    // second gets a number. A folder below the home folder is shown as the player knows it.
    const char* home = getenv("HOME");
    const std::string savedHome = home ? home : "";
    setenv("HOME", root_.c_str(), 1);
    Picture({0, 0, 1, 1});
    PressShare();
    if (home) {
        setenv("HOME", savedHome.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    EXPECT_EQ(label->text, "Picture saved to ~/pictures");
    EXPECT_NE(test::ReadFileText(file), first);
    pictures = Pictures();
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].filename(), "VantryMobbelShare-2024-03-05-140709-2.png");
    EXPECT_EQ(test::ReadFileText(pictures[0]), test::ReadFileText(file));
    EXPECT_EQ(share->sharesStarted(), 2);
}

// Every way a share can go: the popup (or nothing, when the player called the share off) in
// place of the share panel, which never stays up saying a share is under way.
TEST_F(ShareTest, EachOutcomeClosesTheSharePanelAndSaysWhatHappenedInBothLanguages) {
    struct Case {
        const char* name;
        std::function<void(ShareTest&)> arrange;
        std::function<void()> undo;
        int sharesStarted;
        size_t picturesKept;
        std::string english;  // empty: no popup
        std::string russian;
    };
    const auto folder = [this] { return Folder(); };
    const std::vector<Case> cases = {
        {"shared with an application",
         [](ShareTest& t) {
             t.Picture({1, 0, 0, 1});
             LocalServices::Current().share = ShareSheetOutcome::PickApp;
         },
         [] { LocalServices::Current().share = ShareSheetOutcome::SaveCopy; }, 1, 0,
         "Result shared!", "Результат отправлен!"},
        {"called off by the player",
         [](ShareTest& t) {
             t.Picture({1, 0, 0, 1});
             LocalServices::Current().share = ShareSheetOutcome::Cancel;
         },
         [] { LocalServices::Current().share = ShareSheetOutcome::SaveCopy; }, 1, 0, "", ""},
        // A game over while the window was hidden, or a run that drew nothing.
        {"no picture", [](ShareTest& t) { t.share->screenshotImageWithUI->sprite = nullptr; },
         [] {}, 0, 0, "No picture of this run to share",
         "У этого забега нет снимка, делиться нечем"},
        {"the picture cannot be written",
         [](ShareTest& t) {
             t.Picture({1, 0, 0, 1});
             SetAtomicWriteFaultForTesting(AtomicWriteFault::OnWrite);
         },
         [] { SetAtomicWriteFaultForTesting(AtomicWriteFault::None); }, 0, 0,
         "The picture could not be written, so nothing was shared",
         "Картинку не удалось записать, ничего не отправлено"},
        {"the pictures folder is a file",
         [](ShareTest& t) {
             t.Picture({1, 0, 0, 1});
             std::ofstream(t.Root() / "pictures") << "not a folder";
         },
         [this] { std::filesystem::remove(root_ / "pictures"); }, 1, 0,
         "The picture could not be saved to " + folder(),
         "Не удалось сохранить картинку в " + folder()},
    };
    for (const bool russian : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (russian ? " (ru)" : " (en)"));
            russian ? Russian() : English();
            const int before = share->sharesStarted();
            c.arrange(*this);
            PressShare();
            c.undo();
            EXPECT_FALSE(sharePanel->activeSelf());
            EXPECT_EQ(share->sharesStarted() - before, c.sharesStarted);
            EXPECT_EQ(Pictures().size(), c.picturesKept);
            const std::string& want = russian ? c.russian : c.english;
            EXPECT_EQ(popup->activeSelf(), !want.empty());
            if (!want.empty()) {
                EXPECT_EQ(label->text, want);
            }
            popup->SetActive(false);
        }
    }
    EXPECT_TRUE(Log::Contains("Share result: NotShared, selected app: "));
    EXPECT_TRUE(Log::Contains("Share result: Shared, selected app: org.example.messenger"));
    EXPECT_TRUE(Log::Contains("Share result: Failed, selected app: "));
}

// What a failed write leaves behind: the last share's file, never sent again as this one's.
TEST_F(ShareTest, APictureThatCannotBeWrittenKeepsTheLastOneAndSendsNothing) {
    Picture({1, 0, 0, 1});
    PressShare();
    const std::string before = test::ReadFileText(file);
    popup->SetActive(false);

    Picture({0, 1, 0, 1});
    SetAtomicWriteFaultForTesting(AtomicWriteFault::OnWrite);
    ui->ShowScreenshotSharePanel();
    SetAtomicWriteFaultForTesting(AtomicWriteFault::None);
    EXPECT_FALSE(sharePanel->activeSelf());
    Frames(1);
    EXPECT_EQ(share->sharesStarted(), 1);
    EXPECT_EQ(Pictures().size(), 1u);
    EXPECT_EQ(test::ReadFileText(file), before);
    EXPECT_TRUE(popup->activeSelf());
}

}  // namespace
}  // namespace vm
