#pragma once
// TextLayout: where the letters of a Text go inside its rectangle. The text is
// laid out in pixels of the size it is drawn at (fontSize × the screen pixels
// per reference unit), so its glyph bitmaps map one to one onto the screen,
// and the result is given back in the element's own space.
//
//   TextLayout l = TextLayout::build(*text, rt->rect(), canvas->scaleFactor(), atlas);
//   for (const TextLayout::Glyph& g : l.glyphs) ... g.rect, g.atlasPos, g.atlasSize, g.color
//
// Lines break at '\n' and, with `wrap`, at the last space that keeps the line
// inside the rectangle's width (between letters when a word alone is too
// wide); the space at a break is dropped and trailing spaces take no width.
// The block of lines is aligned vertically as a whole (its height is ascent
// to descent of one line plus a line skip per further line) and each line on
// its own horizontally; pen positions and baselines are whole pixels from
// the rectangle's lower left corner. Text that does not fit the height
// overflows it.
//
// An outline (Text::outlineWidth > 0) is the glyphs again in the outline
// colour, shifted by the width in 8 or 16 directions around each letter and
// placed before the letters, so that the letters draw over it; underlines
// get a border of the same width.

#include "engine/ui/FontAtlas.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include <string>
#include <vector>

namespace vb {

class TextLayout {
public:
    struct Glyph {
        Rect rect; // the element's own space
        glm::ivec2 atlasPos{0};
        glm::ivec2 atlasSize{0};
        glm::vec4 color{1.f}; // the text's colour, or its rich-text colour with the text's alpha
    };
    struct Underline {
        Rect rect;
        glm::vec4 color{1.f};
    };
    struct Line {
        std::string text; // UTF-8, as shown
        float left = 0;   // pen start, the element's own space
        float width = 0;
        float baseline = 0;
    };

    std::vector<Glyph> glyphs;
    std::vector<Underline> underlines;
    std::vector<Line> lines;
    int pixelSize = 0; // the font size the glyphs were made at
    int outlineGlyphs = 0; // the first this many glyphs are the outline's

    // Lays out `text` inside `rect` (the element's own space) for a screen of
    // `pixelsPerUnit` pixels per reference unit. Empty when the font is
    // missing or the sizes are not positive.
    static TextLayout build(const Text& text, const Rect& rect, float pixelsPerUnit, FontAtlas& atlas);

private:
    static void addOutline(TextLayout& out, const Text& text, float unit);
};

} // namespace vb
