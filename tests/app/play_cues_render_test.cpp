// What a player on a phone sees of the run, checked in rendered pictures of the shipped game on
// both grounds (Basic's stone and grass, Christmas's snow): the arrow at the hero's feet and the
// badge at the screen's edge that lead to the grandma are large and stand out from the ground
// under them, and the on-screen sticks' bases stay visible.

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game_process.h"

namespace {

namespace fs = std::filesystem;

// A save whose player owns the Christmas hero and has picked him, so runs are on snow.
constexpr const char* kChristmasSave =
    R"({"TotalBestDistance":42.5,"TotalScore":2000,"TotalCoins":400,)"
    R"("UnlockedCharactersSeqNumbers":null,"UnlockedCharactersID":["ID_ChristmasDeer"],)"
    R"("CharacterFeaturesList":[)"
    R"({"CharacterID":"ID_Superman","GamesLeft":10,"MaximumGames":10,"MinutesToAddGame":30,)"
    R"("TimePlayToAddGame":639012345678901234,"TimeLastGame":0},)"
    R"({"CharacterID":"ID_ChristmasDeer","GamesLeft":10,"MaximumGames":10,"MinutesToAddGame":30,)"
    R"("TimePlayToAddGame":639012345678901234,"TimeLastGame":0}],)"
    R"("SelectedCharacterSeqNumber":1,"SelectedCharacterID":"ID_ChristmasDeer",)"
    R"("ScoreFromInstallGame":2000,"CoinsFromInstallGame":400,"RewardCoinsFromInstallGame":0,)"
    R"("DistanceFromInstallGame":0,"TimeInSecondsOnLevelFromInstallGame":120.5,)"
    R"("NotNeedTraining":true,"CountPlayedGamesFromInstallGame":6})";

// The hero well to the grandma's left, so she is off the screen's right edge and more than 10
// units away; the world frozen by a pause; one picture with her alive (arrow and badge shown)
// and one with her dead (both hidden) of the same frozen frame.
constexpr const char* kScript =
    "frames 1\n"
    "wait-until GameManager.isLoadingPanelShown == false 5.5\n"
    "call GameManager.StartIntro\n"
    "call GameManager.StartGame\n"
    "call GameManager.CompleteTraining\n"
    "expect GameManager.GameState == Playing\n"
    "set PlayerController.position.x -8\n"
    "set PlayerController.position.z 9\n"
    "wait 1.5\n"
    "call GameManager.PauseGame\n"
    "frames 3\n"
    "expect GrandmaEdgeMarker.isShown == true\n"
    "screenshot alive.png\n"
    "set GrandMaController.isDead true\n"
    "frames 3\n"
    "screenshot gone.png\n";

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool Load(const fs::path& file) {
        int n = 0;
        unsigned char* data = stbi_load(file.c_str(), &width, &height, &n, 3);
        if (!data) {
            return false;
        }
        rgb.assign(data, data + static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        stbi_image_free(data);
        return true;
    }
    const unsigned char* At(int x, int y) const {
        return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                    3];
    }
    float Luma(int x, int y) const {
        const unsigned char* p = At(x, y);
        return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    }
};

int Difference(const Picture& a, const Picture& b, int x, int y) {
    const unsigned char* p = a.At(x, y);
    const unsigned char* q = b.At(x, y);
    return std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
}

// What appears in `shown` and not in `hidden` inside a window (pixels, origin top left): its
// bounding box and how strongly its rim stands out from the ground it covers.
struct Shape {
    int pixels = 0;
    int width = 0, height = 0;
    float rimContrast = 0;  // median difference, 0 to 255, in the band where it meets the ground
};

// The rim is a band a few pixels wide: a soft edge's outermost pixel is blended by design.
template <class Inside>
bool NearOutside(const Inside& in, int x, int y) {
    constexpr int kRim = 3;
    for (int dy = -kRim; dy <= kRim; ++dy) {
        for (int dx = -kRim; dx <= kRim; ++dx) {
            if (!in(x + dx, y + dy)) {
                return true;
            }
        }
    }
    return false;
}

Shape ShapeIn(const Picture& shown, const Picture& hidden, int x0, int y0, int x1, int y1) {
    constexpr int kThreshold = 12;
    auto in = [&](int x, int y) {
        return x >= x0 && y >= y0 && x < x1 && y < y1 &&
               Difference(shown, hidden, x, y) > kThreshold;
    };
    Shape s;
    int minX = x1, minY = y1, maxX = x0 - 1, maxY = y0 - 1;
    std::vector<int> rim;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!in(x, y)) {
                continue;
            }
            ++s.pixels;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            if (NearOutside(in, x, y)) {
                rim.push_back(Difference(shown, hidden, x, y));
            }
        }
    }
    if (s.pixels == 0) {
        return s;
    }
    s.width = maxX - minX + 1;
    s.height = maxY - minY + 1;
    std::nth_element(rim.begin(), rim.begin() + static_cast<long>(rim.size() / 2), rim.end());
    s.rimContrast = static_cast<float>(rim[rim.size() / 2]);
    return s;
}

// The share of directions round a stick's base in which the base's edge stands out from the
// ground just outside it (the rim or the face inside it differs by at least `minimum` in
// brightness).
float StickEdgeVisibility(const Picture& p, float cx, float cy, float radius, float minimum) {
    int visible = 0;
    int total = 0;
    for (int deg = 0; deg < 360; deg += 10) {
        const float a = static_cast<float>(deg) * 3.14159265f / 180.0f;
        auto sample = [&](float r) {
            const int x = static_cast<int>(std::lround(cx + r * std::cos(a)));
            const int y = static_cast<int>(std::lround(cy + r * std::sin(a)));
            return p.Luma(std::clamp(x, 0, p.width - 1), std::clamp(y, 0, p.height - 1));
        };
        const float outside = sample(radius + 6);
        const float contrast = std::max(std::fabs(sample(radius - 6) - outside),
                                        std::fabs(sample(radius - 25) - outside));
        ++total;
        visible += contrast >= minimum ? 1 : 0;
    }
    return static_cast<float>(visible) / static_cast<float>(total);
}

class RenderPlayCues : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("vm-play-cues-" + std::to_string(getpid()) + "-" + std::string(GetParam()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data" / "data");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Plays the script in the location and loads its two pictures.
    void Shoot(Picture& alive, Picture& gone) {
        if (std::string(GetParam()) == "Christmas") {
            std::ofstream(dir / "christmas.json") << kChristmasSave;
            const auto w = vm::test::RunShell(
                vm::test::GameCommand({"save", "write", (dir / "christmas.json").string(),
                                       (dir / "data" / "data" / "General.dat").string()}) +
                " 2>&1");
            ASSERT_EQ(w.status, 0) << w.output;
        }
        std::ofstream(dir / "cues.vms") << kScript;
        const auto o = vm::test::RunShell(
            "ASAN_OPTIONS=detect_leaks=0 ALSOFT_DRIVERS=null SDL_VIDEODRIVER=offscreen " +
            vm::test::GameCommand({"--offscreen", "--seed", "1", "--data-dir",
                                   (dir / "data").string(), "--script",
                                   (dir / "cues.vms").string()}) +
            " 2>&1");
        ASSERT_EQ(o.status, 0) << o.output;
        ASSERT_TRUE(alive.Load(dir / "data" / "data" / "alive.png")) << o.output;
        ASSERT_TRUE(gone.Load(dir / "data" / "data" / "gone.png")) << o.output;
        ASSERT_EQ(alive.width, 540);
        ASSERT_EQ(alive.height, 960);
    }

    fs::path dir;
};

TEST_P(RenderPlayCues, GrandmaMarkersAndStickBasesStandOutFromTheGround) {
    Picture alive, gone;
    ASSERT_NO_FATAL_FAILURE(Shoot(alive, gone));
    // The arrow lies beside the hero, who stands a little below the screen's middle; the badge
    // keeps to the right edge, above the sticks.
    const Shape arrow = ShapeIn(alive, gone, 150, 460, 436, 720);
    // At least 48 pixels of a 960-pixel screen both ways, as a thumb-sized mark on a phone.
    EXPECT_GE(std::min(arrow.width, arrow.height), 48) << arrow.width << "x" << arrow.height;
    EXPECT_GE(arrow.rimContrast, 80) << "the arrow's edge melts into the ground";
    const Shape badge = ShapeIn(alive, gone, 436, 200, 540, 600);
    EXPECT_GE(std::min(badge.width, badge.height), 48) << badge.width << "x" << badge.height;
    EXPECT_GE(badge.rimContrast, 80) << "the badge's edge melts into the ground";
    // The sticks' bases: 190 canvas units round (250, 270) from the bottom corners, half that in
    // pixels. A prop or a shadow of the row under the stick can cross a few of its directions
    // (the row's dressing depends on the seed); a base that melts into the ground fails nearly all.
    for (const float cx : {125.0f, 415.0f}) {
        EXPECT_GE(StickEdgeVisibility(alive, cx, 825, 95, 40), 0.8f) << "the stick at x " << cx;
    }
}

INSTANTIATE_TEST_SUITE_P(Grounds, RenderPlayCues, ::testing::Values("Basic", "Christmas"));

}  // namespace
