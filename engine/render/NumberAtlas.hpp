#pragma once
// NumberAtlas: the 8 × 8 atlas of number glyphs that the tiles show. Cell k
// (column k mod 8, row k / 8 counted from the bottom of the image) shows the
// number k, 1..63; cell 0 is a blank tile. A tile shows palette number n as
// glyph n + 1, through a "_MainTex" offset of NumberAtlas::offset(n + 1) and a
// tiling of 1/8.
//
//   NumberAtlas::Image img = NumberAtlas::build("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
//   auto tex = Texture::fromPixels(img.size, img.size, img.rgba, error);
//   glm::vec2 uv0 = NumberAtlas::offset(8);           // (0, 0.125): column 0, row 1
//
// Each cell holds a signed distance field of its number, not its picture:
// the red channel (green and blue alike, alpha opaque) is 0.5 on the glyph's
// outline, rising to 1 kSpread pixels inside it and falling to 0 as far
// outside, so the tile shader (VoxelLook, ShaderRegistry) draws the number
// with crisp edges and an outline at any size, from a 60-pixel tile down to a
// few pixels. Numbers are as tall as the tile allows (kInkHeight of the cell),
// two digits pressed narrower to fit (kInkWidth) rather than made smaller,
// since tiles are mostly seen foreshortened and their height is what is
// short. The glyphs are drawn with SDL_ttf from the UI font, kOversample times
// larger than the cell, and the field is measured on that drawing; without a
// usable font a built-in blocky digit set is drawn instead, with an error in
// the log, so tiles never go blank.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vb {

class NumberAtlas {
public:
    static constexpr int kColumns = 8;
    static constexpr int kRows = 8;
    static constexpr int kGlyphs = kColumns * kRows;
    static constexpr float kTiling = 1.f / 8.f;
    static constexpr int kDefaultSize = 512;
    static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    // The texture offset of glyph k: (k mod 8 × 1/8, ⌊k / 8⌋ × 1/8).
    static glm::vec2 offset(int glyph);
    // The pixel rectangle of glyph k in an image of side `size`, in image
    // coordinates (x from the left, y from the top): x, y, width, height.
    static glm::ivec4 cellRect(int glyph, int size);

    struct Image {
        int size = 0;                   // side in pixels
        std::vector<std::uint8_t> rgba; // rows top to bottom
        bool fromFont = false;          // false: the built-in digits were used
    };
    // Draws the atlas; size is rounded down to a multiple of 8 (at least 64).
    static Image build(const std::string& fontPath = kDefaultFont, int size = kDefaultSize);
    // build() in two halves: the numbers are drawn now with the font (the
    // main thread's), and the call it returns turns them into the atlas, on
    // any thread (most of the work: the distance fields).
    static std::function<Image()> prepare(const std::string& fontPath = kDefaultFont, int size = kDefaultSize);

    // The field's reach, in pixels of a cell of 64 (it scales with the cell).
    static constexpr float kSpread = 8.f;
    static constexpr float kInkHeight = 0.78f;
    static constexpr float kInkWidth = 0.78f;
    static constexpr int kOversample = 4;
};

} // namespace vb
