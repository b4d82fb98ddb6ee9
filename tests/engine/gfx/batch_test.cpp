/*
 * Checks when Batch extends its last draw command and when it starts a new one, by adding quads of
 * a chosen kind and texture and reading the commands back.
 */
#include "engine/gfx/batch.h"

#include <gtest/gtest.h>

#include <memory>

namespace vm::gfx {
namespace {

// Everything but the kind and the texture is the same for each quad, so only those two can split a
// run.
void AddQuad(Batch& batch, QuadKind kind, const Texture2D* texture) {
    const Vector3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    batch.Quad(corners, {0, 0}, {1, 1}, Color{1, 1, 1, 1}, kind, texture, {1, 1}, 0);
}

// A plain panel next to an icon is drawn with its own (white) texture, never with the icon's.
TEST(Batch, PlainImagesAndSpritesNeverShareADraw) {
    const auto sprite = std::make_shared<Texture2D>(2, 2);
    for (const bool spriteFirst : {false, true}) {
        Batch batch;
        AddQuad(batch, QuadKind::Image, spriteFirst ? sprite.get() : nullptr);
        AddQuad(batch, QuadKind::Image, spriteFirst ? nullptr : sprite.get());
        ASSERT_EQ(batch.commands.size(), 2u) << "sprite first: " << spriteFirst;
        EXPECT_NE(batch.commands[0].texture, batch.commands[1].texture);
        for (const BatchCommand& c : batch.commands) {
            EXPECT_EQ(c.count, 6u);
            // A quad adds 6 to the count, so the second command starts at 6; that offset tells
            // which of the two quads a command draws.
            const bool isSprite = c.first == (spriteFirst ? 0u : 6u);
            EXPECT_EQ(c.texture, isSprite ? sprite.get() : Texture2D::White().get());
        }
    }
}

TEST(Batch, GlyphsJoinTheRunBeforeThem) {
    const auto sprite = std::make_shared<Texture2D>(2, 2);
    Batch batch;
    AddQuad(batch, QuadKind::Image, sprite.get());
    AddQuad(batch, QuadKind::Glyph, nullptr);
    AddQuad(batch, QuadKind::Image, nullptr);
    AddQuad(batch, QuadKind::Glyph, nullptr);
    AddQuad(batch, QuadKind::Image, nullptr);
    // The first glyph joins the sprite's run although its texture is null: 6 + 6 = 12. The plain
    // image then opens a second run, which the next glyph and image extend to 18.
    ASSERT_EQ(batch.commands.size(), 2u);
    EXPECT_EQ(batch.commands[0].count, 12u);
    EXPECT_EQ(batch.commands[1].count, 18u);
}

}  // namespace
}  // namespace vm::gfx
