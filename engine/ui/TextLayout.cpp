/*
 * Turns a Text and its rectangle into positioned glyph quads, line records and underline
 * rectangles. The styled runs become a flat list of letters, a greedy breaker cuts that into index
 * ranges, and each range is then aligned and placed. This works in whole layout pixels from the
 * rectangle's lower left corner; results are scaled to units and offset on output. The outline
 * comes last, because it copies the finished glyphs and underlines.
 */
#include "engine/ui/TextLayout.hpp"

#include "engine/core/Utf8.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vb {

// Index:
//   --- Letters and lines ---   build(), first half: letters and the greedy line breaker
//   --- Placing ---             build(), second half: alignment, glyph quads, underlines

namespace {

// One code point with its style resolved. Ranges leave line breaks out, because advance() reads
// the glyph without a null check.
struct Letter {
    char32_t cp;
    glm::vec4 color;
    FontAtlas::Face face;
    const FontAtlas::Glyph* glyph; // null for line breaks
};

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

} // namespace

// --- Letters and lines ---

TextLayout TextLayout::build(const Text& text, const Rect& rect, float pixelsPerUnit, FontAtlas& atlas) {
    TextLayout out;
    // Written as negated comparisons so that NaN is turned away as well as zero and negative
    // values.
    if (!(pixelsPerUnit > 0.f) || !(text.fontSize > 0.f)) return out;
    const long wanted = std::lround(text.fontSize * pixelsPerUnit);
    const int px =
        static_cast<int>(std::clamp<long>(wanted, FontAtlas::kMinPixelSize, FontAtlas::kMaxPixelSize));
    // Units per layout pixel: one screen pixel when the size was not clamped,
    // so glyph bitmaps land one to one on the screen.
    const float unit = px == wanted ? 1.f / pixelsPerUnit : text.fontSize / static_cast<float>(px);
    const FontAtlas::Metrics* m = atlas.metrics(FontAtlas::Face::Regular, px);
    if (!m) return out;
    out.pixelSize = px;

    std::vector<Letter> letters;
    for (const Text::Run& run : text.runs()) {
        // A colour tag replaces the colour, but its alpha is multiplied by the text's, so fading
        // the text fades tagged parts too.
        const glm::vec4 color =
            run.color ? glm::vec4(glm::vec3(*run.color), run.color->a * text.color.a) : text.color;
        const FontAtlas::Face face = run.bold ? FontAtlas::Face::Bold : FontAtlas::Face::Regular;
        for (char32_t c : utf8::toCodePoints(run.text)) {
            if (c == U'\r') continue;
            if (c == U'\n') {
                letters.push_back({c, color, face, nullptr});
                continue;
            }
            if (c == U'\t') c = U' ';
            const FontAtlas::Glyph* g = atlas.glyph(face, px, c);
            // A glyph that cannot be had abandons the layout: the result has its pixel size but no
            // lines or glyphs.
            if (!g) return out;
            letters.push_back({c, color, face, g});
        }
    }

    // Pen movement for letter i after letter i - 1 of the same line.
    auto advance = [&](std::size_t i, std::size_t lineStart) {
        int a = letters[i].glyph->advance;
        // Kerning applies only between neighbours of the same face, and the first letter of a line
        // has none. The same letter can therefore be narrower or wider once it starts a line.
        if (i > lineStart && letters[i - 1].glyph && letters[i - 1].face == letters[i].face)
            a += atlas.kerning(letters[i].face, px, letters[i - 1].cp, letters[i].cp);
        return a;
    };
    auto width = [&](std::size_t b, std::size_t e) {
        // Trailing spaces do not count, so centred and right-aligned lines are placed by their
        // visible letters.
        while (e > b && isSpace(letters[e - 1].cp))
            --e;
        int w = 0;
        for (std::size_t i = b; i < e; ++i)
            w += advance(i, b);
        return w;
    };

    const float maxWidth = text.wrap ? rect.width / unit : std::numeric_limits<float>::infinity();
    // Half-open ranges of letter indices, one per line; the space or line break that ended a line
    // belongs to none.
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t lineStart = 0;
    std::size_t lastSpace = std::string::npos;
    int x = 0;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (!letters[i].glyph) {
            ranges.emplace_back(lineStart, i);
            lineStart = i + 1;
            // Forgotten with the old line, so that a later break cannot reach back before
            // lineStart.
            lastSpace = std::string::npos;
            x = 0;
            continue;
        }
        const int a = advance(i, lineStart);
        if (isSpace(letters[i].cp)) {
            // Spaces may hang past the edge; a line breaks at them, not before them.
            lastSpace = i;
            x += a;
            continue;
        }
        // Requiring a letter before this one gives each line at least one, even when the box is
        // narrower than a single letter.
        if (static_cast<float>(x + a) > maxWidth && i > lineStart) {
            if (lastSpace != std::string::npos) {
                // With advances of 10, no kerning and a width of 35, "ab cd" reaches 30 after the
                // space; 'c' would make 40, so the line ends as "ab" and the next starts at 'c'.
                ranges.emplace_back(lineStart, lastSpace);
                lineStart = lastSpace + 1;
                lastSpace = std::string::npos;
                x = 0;
                // Letters after the space move to the new line and are measured again, since the
                // first of them loses its kerning.
                for (std::size_t k = lineStart; k < i; ++k)
                    x += advance(k, lineStart);
            } else {
                ranges.emplace_back(lineStart, i);
                lineStart = i;
                x = 0;
            }
        }
        // Recomputed rather than reusing `a`, because a break may have made this letter the first
        // of its line.
        x += advance(i, lineStart);
    }
    // Added even when empty, so there is at least one range and the size() - 1 below cannot wrap
    // around. Empty text thus gives one empty line.
    ranges.emplace_back(lineStart, letters.size());

    // --- Placing ---

    const float boxW = rect.width / unit, boxH = rect.height / unit;
    // The first line takes ascent minus descent, and each further line adds one lineSkip: 30, -10
    // and 45 with three lines give 40 + 90 = 130.
    const float blockH =
        static_cast<float>(m->ascent - m->descent + m->lineSkip * static_cast<int>(ranges.size() - 1));
    float top = boxH; // upper alignments
    int column = 0;   // 0 left, 1 centre, 2 right
    switch (text.alignment) {
    case Text::Alignment::UpperLeft:
        break;
    case Text::Alignment::UpperCenter:
        column = 1;
        break;
    case Text::Alignment::UpperRight:
        column = 2;
        break;
    case Text::Alignment::MiddleLeft:
        // Heights count up from the bottom edge: a block of 40 in a box of 100 has its top at 70,
        // leaving 30 on either side.
        top = (boxH + blockH) / 2;
        break;
    case Text::Alignment::MiddleCenter:
        top = (boxH + blockH) / 2, column = 1;
        break;
    case Text::Alignment::MiddleRight:
        top = (boxH + blockH) / 2, column = 2;
        break;
    case Text::Alignment::LowerLeft:
        top = blockH;
        break;
    case Text::Alignment::LowerCenter:
        top = blockH, column = 1;
        break;
    case Text::Alignment::LowerRight:
        top = blockH, column = 2;
        break;
    }
    // Rounded to a whole layout pixel; the later baselines step down from it by the integer
    // lineSkip.
    const int firstBaseline = static_cast<int>(std::lround(top)) - m->ascent;
    // At 40 pixels the line is 3 thick with a gap of 3; both are at least 1, so small text keeps a
    // visible underline.
    const int thickness = std::max(1, static_cast<int>(std::lround(px / 14.0)));
    const int underlineGap = std::max(1, static_cast<int>(std::lround(px * 0.08)));
    auto toUnits = [&](float px0, float py0, float w, float h) {
        return Rect{rect.x + px0 * unit, rect.y + py0 * unit, w * unit, h * unit};
    };

    for (std::size_t li = 0; li < ranges.size(); ++li) {
        const auto [b, e] = ranges[li];
        const int w = width(b, e);
        // Negative when the line is wider than the box: centred text then overhangs both sides,
        // right-aligned text the left.
        const int left = column == 0   ? 0
                         : column == 1 ? static_cast<int>(std::lround((boxW - static_cast<float>(w)) / 2))
                                       : static_cast<int>(std::lround(boxW - static_cast<float>(w)));
        const int baseline = firstBaseline - static_cast<int>(li) * m->lineSkip;
        Line line;
        line.left = rect.x + static_cast<float>(left) * unit;
        line.width = static_cast<float>(w) * unit;
        line.baseline = rect.y + static_cast<float>(baseline) * unit;
        std::size_t end = e;
        while (end > b && isSpace(letters[end - 1].cp))
            --end;
        int pen = left;
        for (std::size_t i = b; i < end; ++i) {
            const Letter& l = letters[i];
            utf8::append(line.text, l.cp);
            const int a = advance(i, b);
            // The difference is the kerning alone; the letter's own advance is added after it is
            // placed.
            pen += a - l.glyph->advance; // kerning moves this letter
            const FontAtlas::Glyph& g = *l.glyph;
            // Glyphs without a bitmap add no quad but still move the pen and carry the underline.
            if (g.placed && g.size.x > 0 && g.size.y > 0) {
                const float x0 = static_cast<float>(pen + g.bearing.x);
                const float y1 = static_cast<float>(baseline + g.bearing.y);
                out.glyphs.push_back({toUnits(x0, y1 - static_cast<float>(g.size.y),
                                              static_cast<float>(g.size.x), static_cast<float>(g.size.y)),
                                      g.atlasPos, g.size, l.color});
            }
            if (text.underline) {
                const Rect seg =
                    toUnits(static_cast<float>(pen), static_cast<float>(baseline - underlineGap - thickness),
                            static_cast<float>(g.advance), static_cast<float>(thickness));
                // Extends the previous piece when it has the same colour and height and the gap is
                // under half a layout pixel. Kerning moves by whole pixels, so a kerned pair
                // starts a new piece.
                if (!out.underlines.empty() && out.underlines.back().color == l.color &&
                    std::abs(out.underlines.back().rect.max().x - seg.x) < unit * 0.5f &&
                    out.underlines.back().rect.y == seg.y) {
                    out.underlines.back().rect.width = seg.max().x - out.underlines.back().rect.x;
                } else {
                    out.underlines.push_back({seg, l.color});
                }
            }
            pen += g.advance;
        }
        out.lines.push_back(std::move(line));
    }
    // Has to follow the loop, since it reads both lists complete and inserts in front of them.
    addOutline(out, text, unit);
    return out;
}

void TextLayout::addOutline(TextLayout& out, const Text& text, float unit) {
    if (!(text.outlineWidth > 0.f) || !(text.outlineColor.a > 0.f) || out.glyphs.empty()) return;
    // The width in layout pixels, at least one so that a thin outline still shows.
    const float r = std::max(1.f, text.outlineWidth / unit);
    // A wider ring has more circumference to cover, so it gets twice the copies.
    const int steps = r <= 1.5f ? 8 : 16;
    const glm::vec4 ink{glm::vec3(text.outlineColor), text.outlineColor.a * text.color.a};
    std::vector<Glyph> ring;
    ring.reserve(out.glyphs.size() * static_cast<std::size_t>(steps));
    for (int k = 0; k < steps; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(steps);
        // Back in units, as the glyph rectangles already are. With 8 steps, k = 2 is a quarter
        // turn and shifts the copy straight up by r pixels.
        const glm::vec2 d = glm::vec2(std::cos(a), std::sin(a)) * (r * unit);
        for (const Glyph& g : out.glyphs) {
            Glyph copy = g;
            copy.rect.x += d.x;
            copy.rect.y += d.y;
            copy.color = ink;
            ring.push_back(copy);
        }
    }
    // Says where the letters proper begin: 5 glyphs with 8 steps put 40 copies first, and the
    // letters follow from index 40.
    out.outlineGlyphs = static_cast<int>(ring.size());
    out.glyphs.insert(out.glyphs.begin(), ring.begin(), ring.end());
    // Underlines grow by the width on every side, under the underlines themselves.
    std::vector<Underline> under;
    for (const Underline& u : out.underlines)
        under.push_back({Rect{u.rect.x - r * unit, u.rect.y - r * unit, u.rect.width + 2.f * r * unit,
                              u.rect.height + 2.f * r * unit},
                         ink});
    // The widened copies fill the first half of the list, in the same order as the originals
    // behind them.
    out.underlines.insert(out.underlines.begin(), under.begin(), under.end());
}

} // namespace vb
