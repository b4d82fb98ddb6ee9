#include "engine/gfx/batch.h"

#include <gtest/gtest.h>

namespace vm::gfx {
namespace {

// A plain panel followed by an icon on it: each draws with its own texture, so the panel never
// shows the icon's picture.
TEST(BatchTest, PlainImagesNeverTakeOnTheNextImagesTexture) {
    auto icon = std::make_shared<Texture2D>(2, 2, Texture2D::Format::RGBA32);
    const Vector3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Batch b;
    b.Quad(corners, {0, 0}, {1, 1}, {1, 1, 1, 1}, QuadKind::Image, nullptr, {1, 1}, 0);
    b.Quad(corners, {0, 0}, {1, 1}, {1, 1, 1, 1}, QuadKind::Glyph, nullptr, {1, 1}, 0);
    b.Quad(corners, {0, 0}, {1, 1}, {1, 1, 1, 1}, QuadKind::Image, icon.get(), {1, 1}, 0);
    b.Quad(corners, {0, 0}, {1, 1}, {1, 1, 1, 1}, QuadKind::Glyph, nullptr, {1, 1}, 0);
    b.Quad(corners, {0, 0}, {1, 1}, {1, 1, 1, 1}, QuadKind::Image, nullptr, {1, 1}, 0);
    ASSERT_EQ(b.commands.size(), 3u);
    EXPECT_EQ(b.commands[0].texture, nullptr) << "a plain image samples white";
    EXPECT_EQ(b.commands[0].count, 12u) << "the label on the panel shares its draw";
    EXPECT_EQ(b.commands[1].texture, icon.get());
    EXPECT_EQ(b.commands[1].count, 12u);
    EXPECT_EQ(b.commands[2].texture, nullptr);
}

}  // namespace
}  // namespace vm::gfx
