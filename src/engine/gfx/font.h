#pragma once
// Glyphs of DejaVu Sans (regular and bold) rasterised by FreeType on demand into one
// single-channel atlas, and text layout (alignment, wrapping, line spacing) on top of it.
// Works without GL; the renderer uploads the atlas when it changes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/math.h"
#include "platform/rendering.h"

namespace vm::gfx {

struct Glyph {
    // Atlas rectangle in pixels (origin top left of the atlas).
    int x = 0, y = 0, w = 0, h = 0;
    // Offset of the bitmap from the pen position (y up), and the advance, in pixels.
    float left = 0, top = 0, advance = 0;
};

class FontAtlas {
  public:
    static constexpr int kSize = 1024;
    static FontAtlas& Get();

    // Null when the font could not be loaded.
    const Glyph* Find(uint32_t codepoint, int pixelSize, bool bold);
    // The pen advance of a glyph in pixels, without rasterising it (measuring text at sizes it
    // is never drawn at leaves the atlas alone); 0 when the font has no such glyph.
    float Advance(uint32_t codepoint, int pixelSize, bool bold);
    float LineHeight(int pixelSize, bool bold);
    float Ascender(int pixelSize, bool bold);
    bool ok() const { return ok_; }

    const std::vector<uint8_t>& pixels() const { return pixels_; }
    uint64_t version() const { return version_; }

    ~FontAtlas();

    struct Face;

  private:
    FontAtlas();
    bool ok_ = false;
    std::unique_ptr<Face> faces_[2];
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::unordered_map<uint64_t, float> advances_;
    std::vector<uint8_t> pixels_;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
    uint64_t version_ = 1;
};

std::vector<uint32_t> DecodeUtf8(std::string_view text);

// One placed glyph: its quad in layout space (y up, pixels of the requested size) and its
// atlas rectangle.
struct PlacedGlyph {
    Vector2 min, max;
    Vector2 uvMin, uvMax;
};

struct TextLayoutOptions {
    int pixelSize = 32;
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1;
    // The box to align in (origin bottom left); width 0 means no wrapping box.
    float boxWidth = 0;
    float boxHeight = 0;
};

// Lays text out in a box; `scale` maps the glyph pixels to box units. Wrapping breaks lines at
// spaces only: a word wider than the box stays whole on a line of its own and runs past the box
// (MeasureText tells), since a word cut in two reads as two wrong words.
void LayoutText(std::string_view text, const TextLayoutOptions& options, float scale,
                std::vector<PlacedGlyph>& out);

// What LayoutText would take, in box units: the widest line and the height of the block of
// lines.
Vector2 MeasureText(std::string_view text, const TextLayoutOptions& options, float scale);

}  // namespace vm::gfx
