/*
 * Rasterises glyphs into one shared atlas and turns strings into placed quads or a measured size.
 * Text is decoded to codepoints and split into lines by summing advances; LayoutText then walks
 * the lines and asks Find for each glyph, which renders it on first use and packs it into rows of
 * the atlas. Layout works in glyph pixels: box sizes are divided by the scale on the way in and
 * results multiplied by it on the way out. A full atlas is emptied and refilled, so glyph
 * rectangles are not permanent.
 */
#include "engine/gfx/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace vm::gfx {

namespace {
// The index is the face index used throughout: 0 regular, 1 bold.
constexpr const char* kFontFiles[2] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};
}  // namespace

struct FontAtlas::Face {
    FT_Face face = nullptr;
    // The size last set on this face; 0 until the first request.
    int currentSize = 0;
};

namespace {
FT_Library gLibrary = nullptr;
}

FontAtlas& FontAtlas::Get() {
    static FontAtlas atlas;
    return atlas;
}

FontAtlas::FontAtlas() : pixels_(static_cast<size_t>(kSize) * kSize, 0) {
    if (FT_Init_FreeType(&gLibrary) != 0) {
        // Returning here leaves ok_ false and both faces null, so the lookups must test ok_ first.
        // The pixel buffer already has its full size.
        Log::Error("text: FreeType did not start; labels stay empty");
        return;
    }
    ok_ = true;
    for (int i = 0; i < 2; ++i) {
        faces_[i] = std::make_unique<Face>();
        if (FT_New_Face(gLibrary, kFontFiles[i], 0, &faces_[i]->face) != 0) {
            Log::Error(std::string("text: cannot open font ") + kFontFiles[i]);
            faces_[i]->face = nullptr;
            ok_ = ok_ && i == 1;  // without bold, bold text falls back to regular
        }
    }
    if (!faces_[0]->face) {
        ok_ = false;
    }
}

// Faces go before the library: FT_Done_FreeType also destroys the faces it still owns, and
// releasing one after that would touch freed memory.
FontAtlas::~FontAtlas() {
    for (auto& f : faces_) {
        if (f && f->face) {
            FT_Done_Face(f->face);
        }
    }
    if (gLibrary) {
        FT_Done_FreeType(gLibrary);
        gLibrary = nullptr;
    }
}

namespace {
// Returns the face with the requested size active, using regular when bold did not load. Size is
// state of the face, so callers must come through here before reading metrics or loading a glyph;
// the stored size avoids setting it again for runs of equal text.
FT_Face Select(std::unique_ptr<FontAtlas::Face>* faces, bool bold, int pixelSize) {
    auto* f = faces[bold && faces[1] && faces[1]->face ? 1 : 0].get();
    if (!f || !f->face) {
        return nullptr;
    }
    if (f->currentSize != pixelSize) {
        FT_Set_Pixel_Sizes(f->face, 0, static_cast<FT_UInt>(pixelSize));
        f->currentSize = pixelSize;
    }
    return f->face;
}
}  // namespace

float FontAtlas::LineHeight(int pixelSize, bool bold) {
    FT_Face face = ok_ ? Select(faces_, bold, pixelSize) : nullptr;
    // FreeType gives metrics in 1/64 pixel. Without a face, a fixed proportion of the size keeps
    // layout going.
    return face ? static_cast<float>(face->size->metrics.height) / 64.0f
                : static_cast<float>(pixelSize) * 1.17f;
}

float FontAtlas::Ascender(int pixelSize, bool bold) {
    FT_Face face = ok_ ? Select(faces_, bold, pixelSize) : nullptr;
    return face ? static_cast<float>(face->size->metrics.ascender) / 64.0f
                : static_cast<float>(pixelSize) * 0.93f;
}

// The returned pointer stays valid while other glyphs are added, but not past a call that finds
// the atlas full and clears the map.
const Glyph* FontAtlas::Find(uint32_t codepoint, int pixelSize, bool bold) {
    if (!ok_) {
        return nullptr;
    }
    pixelSize = std::clamp(pixelSize, 4, 256);
    // The clamped size shifted by one needs at most 10 bits, so it cannot reach the codepoint at
    // bit 16. 'A' (65) at size 32 in bold gives 65 * 65536 + 64 + 1 = 4259905.
    const uint64_t key = (static_cast<uint64_t>(codepoint) << 16) |
                         (static_cast<uint64_t>(pixelSize) << 1) | (bold ? 1u : 0u);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) {
        return &it->second;
    }
    FT_Face face = Select(faces_, bold, pixelSize);
    if (!face || FT_Load_Char(face, codepoint, FT_LOAD_RENDER) != 0) {
        return nullptr;
    }
    // The slot belongs to the face and is overwritten by its next load, so everything needed is
    // copied out below.
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    Glyph g;
    g.w = static_cast<int>(bm.width);
    g.h = static_cast<int>(bm.rows);
    g.left = static_cast<float>(slot->bitmap_left);
    g.top = static_cast<float>(slot->bitmap_top);
    g.advance = static_cast<float>(slot->advance.x) / 64.0f;
    // Glyphs without ink, such as the space, take no atlas room and leave the version alone; they
    // are still cached for their advance.
    if (g.w > 0 && g.h > 0) {
        // One pixel is left free after each glyph and row. With the pen at 1000, a glyph 30 wide
        // needs 1031 > 1024 and opens a new row below the tallest glyph of this one.
        if (penX_ + g.w + 1 > kSize) {
            penX_ = 1;
            penY_ += rowHeight_ + 1;
            rowHeight_ = 0;
        }
        if (penY_ + g.h + 1 > kSize) {
            // Full: start over; glyphs in use are rasterised again as they are asked for.
            glyphs_.clear();
            std::fill(pixels_.begin(), pixels_.end(), 0);
            penX_ = penY_ = 1;
            rowHeight_ = 0;
        }
        g.x = penX_;
        g.y = penY_;
        for (int row = 0; row < g.h; ++row) {
            // Source rows are pitch bytes apart, which may be more than the width.
            const uint8_t* src = bm.buffer + row * bm.pitch;
            std::copy(src, src + g.w,
                      pixels_.begin() + static_cast<ptrdiff_t>((g.y + row) * kSize + g.x));
        }
        penX_ += g.w + 1;
        rowHeight_ = std::max(rowHeight_, g.h);
        // Tells users of the pixels that their copy is out of date.
        ++version_;
    }
    return &(glyphs_[key] = g);
}

float FontAtlas::Advance(uint32_t codepoint, int pixelSize, bool bold) {
    if (!ok_) {
        return 0;
    }
    pixelSize = std::clamp(pixelSize, 4, 256);
    const uint64_t key = (static_cast<uint64_t>(codepoint) << 16) |
                         (static_cast<uint64_t>(pixelSize) << 1) | (bold ? 1u : 0u);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) {
        return it->second.advance;
    }
    // This cache survives an atlas restart, since an advance does not depend on where a glyph is
    // stored.
    if (auto it = advances_.find(key); it != advances_.end()) {
        return it->second;
    }
    FT_Face face = Select(faces_, bold, pixelSize);
    const float advance = face && FT_Load_Char(face, codepoint, FT_LOAD_DEFAULT) == 0
                              ? static_cast<float>(face->glyph->advance.x) / 64.0f
                              : 0.0f;
    return advances_[key] = advance;
}

std::vector<uint32_t> DecodeUtf8(std::string_view s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length; 0 marks a byte that cannot start one. Such a
        // byte, or a sequence cut off by the end of the text, yields U+FFFD and decoding resumes
        // one byte on.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte. For C3 A9: 0xC3 & 0x1F = 3, then (3 << 6) |
        // 0x29 = 0xE9.
        uint32_t cp = len == 1 ? c : c & (0x7Fu >> len);
        for (int k = 1; k < len; ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3Fu);
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

namespace {

// One line of a laid out text: a range of codepoints and its width in glyph pixels.
struct Line {
    size_t begin, end;
    float width;
};

// Breaks the text into lines at newlines and, when wrapping in a box, at the last space that
// keeps a line inside it. A word that is wider than the box by itself is never cut.
void BreakLines(const std::vector<uint32_t>& cps, const TextLayoutOptions& o, float scale,
                std::vector<Line>& lines) {
    FontAtlas& atlas = FontAtlas::Get();
    // The box is converted to glyph pixels, the unit of the advances; without wrapping the limit
    // is too large to reach.
    const float maxWidth = o.wrap && o.boxWidth > 0 ? o.boxWidth / scale : 1e30f;
    auto advanceOf = [&](uint32_t cp) { return atlas.Advance(cp, o.pixelSize, o.bold); };
    size_t lineStart = 0;
    float width = 0;
    size_t lastSpace = SIZE_MAX;
    float widthAtSpace = 0;
    // Runs one step past the end to close the last line. There is thus at least one line, even for
    // empty text, and a final newline adds an empty one.
    for (size_t i = 0; i <= cps.size(); ++i) {
        if (i == cps.size() || cps[i] == '\n') {
            lines.push_back({lineStart, i, width});
            lineStart = i + 1;
            width = 0;
            lastSpace = SIZE_MAX;
            continue;
        }
        const float adv = advanceOf(cps[i]);
        if (cps[i] == ' ') {
            lastSpace = i;
            widthAtSpace = width;
        }
        // With advances of 10 and a limit of 45, "ab cde" overflows at 'd' (40 + 10). The line
        // "ab" is stored with width 20, 'c' is summed again for the new line, and 'd' brings it to
        // 20. A space at the very start of a line is no break point, as it would leave an empty
        // line.
        if (width + adv > maxWidth && i > lineStart && lastSpace != SIZE_MAX &&
            lastSpace > lineStart) {
            lines.push_back({lineStart, lastSpace, widthAtSpace});
            const bool brokeHere = lastSpace == i;
            lineStart = lastSpace + 1;
            width = 0;
            for (size_t k = lineStart; k < i; ++k) {
                width += advanceOf(cps[k]);
            }
            lastSpace = SIZE_MAX;
            if (brokeHere) {
                continue;  // the space the line broke at belongs to neither line
            }
        }
        width += adv;
    }
}

float BlockHeight(const TextLayoutOptions& o, size_t lineCount) {
    FontAtlas& atlas = FontAtlas::Get();
    const float lineHeight = atlas.LineHeight(o.pixelSize, o.bold) * o.lineSpacing;
    const float ascender = atlas.Ascender(o.pixelSize, o.bold);
    const float descender = atlas.LineHeight(o.pixelSize, o.bold) - ascender;
    // Line spacing stretches only the gaps between lines. With a natural height of 38, spacing 1.5
    // and 3 lines: 57 * 2 + 38 = 152. The count must be at least 1, or the unsigned subtraction
    // wraps.
    return lineHeight * static_cast<float>(lineCount - 1) + ascender + descender;
}

}  // namespace

Vector2 MeasureText(std::string_view text, const TextLayoutOptions& o, float scale) {
    if (text.empty()) {
        return {0, 0};
    }
    const std::vector<uint32_t> cps = DecodeUtf8(text);
    std::vector<Line> lines;
    BreakLines(cps, o, scale, lines);
    float widest = 0;
    for (const Line& line : lines) {
        // A space a line ends on is not ink: it may stand past the box.
        float w = line.width;
        for (size_t k = line.end; k > line.begin && cps[k - 1] == ' '; --k) {
            w -= FontAtlas::Get().Advance(' ', o.pixelSize, o.bold);
        }
        widest = std::max(widest, w);
    }
    return Vector2(widest, BlockHeight(o, lines.size())) * scale;
}

void LayoutText(std::string_view text, const TextLayoutOptions& o, float scale,
                std::vector<PlacedGlyph>& out) {
    FontAtlas& atlas = FontAtlas::Get();
    const std::vector<uint32_t> cps = DecodeUtf8(text);
    std::vector<Line> lines;
    BreakLines(cps, o, scale, lines);

    const float lineHeight = atlas.LineHeight(o.pixelSize, o.bold) * o.lineSpacing;
    const float ascender = atlas.Ascender(o.pixelSize, o.bold);
    const float blockHeight = BlockHeight(o, lines.size());
    const int a = static_cast<int>(o.alignment);
    // An alignment value of 5 gives column 2 and row 1: right, middle.
    const int col = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    const float boxH = o.boxHeight / scale, boxW = o.boxWidth / scale;
    float top;  // y of the block's top, in glyph pixels from the box bottom
    if (row == 0) {
        top = boxH;
    } else if (row == 1) {
        // Centres the block: a box of 100 and a block of 40 put the top at 70 and the bottom at
        // 30.
        top = boxH * 0.5f + blockHeight * 0.5f;
    } else {
        top = blockHeight;
    }
    const float inv = 1.0f / FontAtlas::kSize;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        // With a box width of 0 the text is placed around x = 0: centred on it, or ending at it
        // when right-aligned.
        float x = col == 0 ? 0 : col == 1 ? (boxW - line.width) * 0.5f : boxW - line.width;
        const float baseline = top - ascender - lineHeight * static_cast<float>(li);
        for (size_t i = line.begin; i < line.end; ++i) {
            const Glyph* g = atlas.Find(cps[i], o.pixelSize, o.bold);
            if (!g) {
                continue;
            }
            if (g->w > 0 && g->h > 0) {
                PlacedGlyph p;
                p.min = Vector2(x + g->left, baseline + g->top - static_cast<float>(g->h)) * scale;
                p.max = p.min + Vector2(static_cast<float>(g->w), static_cast<float>(g->h)) * scale;
                // The atlas counts y downwards and layout upwards, so the quad's bottom edge takes
                // the larger atlas y.
                p.uvMin = Vector2(static_cast<float>(g->x), static_cast<float>(g->y + g->h)) * inv;
                p.uvMax = Vector2(static_cast<float>(g->x + g->w), static_cast<float>(g->y)) * inv;
                out.push_back(p);
            }
            // Outside the ink test, so that spaces move the pen too.
            x += g->advance;
        }
    }
}

}  // namespace vm::gfx
