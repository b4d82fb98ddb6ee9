// The game's pictures against references drawn before the renderer learnt to merge its draws:
// the main screen and a run in progress, off-screen, for the same seeds and frames. The software
// rasteriser differs by a level here and there and a merged draw rounds a position a little
// differently, so the pictures are compared in blocks of 6×6 pixels, each the mean of its
// pixels, with a tolerance: the mean difference stays small and only a few blocks may differ
// much (the clock on the main screen ticks on).

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game_process.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBlock = 6;

struct Picture {
    int width = 0, height = 0;
    std::vector<float> rgb;  // block means, rows from the top
};

// The picture at `path` in blocks of kBlock×kBlock pixels (or as it is, with `block` 1).
Picture Load(const fs::path& path, int block) {
    Picture p;
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!data) {
        return p;
    }
    p.width = w / block;
    p.height = h / block;
    p.rgb.assign(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3, 0.0f);
    for (int y = 0; y < p.height * block; ++y) {
        for (int x = 0; x < p.width * block; ++x) {
            const size_t from =
                (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
            const size_t to = (static_cast<size_t>(y / block) * static_cast<size_t>(p.width) +
                               static_cast<size_t>(x / block)) *
                              3;
            for (int c = 0; c < 3; ++c) {
                p.rgb[to + static_cast<size_t>(c)] +=
                    data[from + static_cast<size_t>(c)] / static_cast<float>(block * block);
            }
        }
    }
    stbi_image_free(data);
    return p;
}

struct Difference {
    double mean = 0;       // levels per channel
    double farBlocks = 0;  // share of blocks with a channel more than 32 levels off
};

Difference Compare(const Picture& a, const Picture& b) {
    Difference d;
    const size_t blocks = a.rgb.size() / 3;
    for (size_t i = 0; i < blocks; ++i) {
        float worst = 0;
        for (size_t c = 0; c < 3; ++c) {
            const float diff = std::abs(a.rgb[i * 3 + c] - b.rgb[i * 3 + c]);
            d.mean += diff;
            worst = std::max(worst, diff);
        }
        d.farBlocks += worst > 32 ? 1 : 0;
    }
    d.mean /= static_cast<double>(std::max<size_t>(1, a.rgb.size()));
    d.farBlocks /= static_cast<double>(std::max<size_t>(1, blocks));
    return d;
}

struct Case {
    const char* reference;  // below tests/fixtures/render
    int seed;
    int frames;
    bool autoplay;
};

class RenderReferencePictures : public ::testing::TestWithParam<Case> {};

TEST_P(RenderReferencePictures, LookAsBefore) {
    const Case c = GetParam();
    const fs::path dir = fs::temp_directory_path() /
                         ("vm-render-reference-" + std::to_string(getpid()) + "-" + c.reference);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path shot = dir / "shot.png";
    std::vector<std::string> args = {
        "--offscreen",          "--frames",   std::to_string(c.frames), "--seed",
        std::to_string(c.seed), "--data-dir", (dir / "data").string(),  "--screenshot",
        shot.string()};
    if (c.autoplay) {
        args.push_back("--autoplay");
    }
    const vm::test::ProcessOutcome o = vm::test::RunShell(
        "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen "
        "ALSOFT_DRIVERS=null " +
        vm::test::GameCommand(args) + " 2>&1");
    ASSERT_EQ(o.status, 0) << o.output;

    const fs::path reference = fs::path(VM_SOURCE_DIR) / "tests/fixtures/render" / c.reference;
    const Picture now = Load(shot, kBlock);
    const Picture before = Load(reference, 1);
    ASSERT_GT(now.width, 0) << shot;
    ASSERT_EQ(now.width, before.width) << reference;
    ASSERT_EQ(now.height, before.height) << reference;
    const Difference d = Compare(now, before);
    EXPECT_LT(d.mean, 1.5) << c.reference;
    EXPECT_LT(d.farBlocks, 0.005) << c.reference;
    // A failed comparison leaves the picture behind to look at.
    if (!HasFailure()) {
        fs::remove_all(dir);
    }
}

INSTANTIATE_TEST_SUITE_P(ScreensAndRun, RenderReferencePictures,
                         ::testing::Values(Case{"main-screen-seed1.png", 1, 90, false},
                                           Case{"run-seed7-frame400.png", 7, 400, true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.reference;
                             name = name.substr(0, name.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
