#pragma once
// FontAtlas: the glyphs of the UI font, rasterised on demand with SDL_ttf into
// one coverage picture (one byte a pixel, rows from the top) that the UI
// renderer uploads as a texture. Glyphs are kept per face, pixel size and
// code point; the picture starts at 512 × 512 and doubles its shorter side
// up to 2048 × 2048. Once even that is full, glyphs that do not fit
// are still measured but not placed, overflowed() says so, and the renderer
// calls reset() and lays out the frame's texts again.
//
//   FontAtlas atlas;                                      // the UI fonts
//   const FontAtlas::Glyph* g = atlas.glyph(FontAtlas::Face::Regular, 24, U'A');
//   // g->bearing: where its bitmap sits from the pen on the baseline
//   // g->atlasPos, g->size: where its pixels are in atlas.pixels()
//
// The fonts are "fonts/ui.ttf" and "fonts/ui-bold.ttf" under the asset root
// when they exist, else the system's DejaVu Sans (scripts/install-deps
// installs it), opened through the process's FontCache. Main thread only.

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <tuple>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace vb {

class FontAtlas {
public:
    enum class Face { Regular, Bold };

    struct Glyph {
        glm::ivec2 atlasPos{0}; // top left corner of its pixels in the atlas
        glm::ivec2 size{0};     // bitmap pixels; 0 for blanks
        glm::ivec2 bearing{0};  // bitmap's left edge right of the pen, its top edge above the baseline
        int advance = 0;        // pen movement, pixels
        bool placed = false;    // the bitmap is in the atlas (false once the atlas is full)
    };

    struct Metrics {
        int ascent = 0;   // above the baseline, pixels
        int descent = 0;  // below the baseline, negative
        int lineSkip = 0; // baseline to baseline
    };

    static constexpr int kMinPixelSize = 4;
    static constexpr int kMaxPixelSize = 256;
    static constexpr int kMaxSide = 2048;

    // The UI fonts (see above).
    FontAtlas();
    FontAtlas(std::filesystem::path regular, std::filesystem::path bold, int initialSide = 512);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    static std::filesystem::path defaultFont(Face face);

    // The glyph of a code point at a pixel size (clamped to 4..256),
    // rasterised on first use; code points the font lacks show as U+FFFD.
    // nullptr when the font file cannot be opened (one error is logged).
    const Glyph* glyph(Face face, int pixelSize, char32_t codePoint);
    const Metrics* metrics(Face face, int pixelSize);
    // Extra pen movement between two code points, pixels (usually 0 or negative).
    int kerning(Face face, int pixelSize, char32_t left, char32_t right);

    glm::ivec2 size() const { return size_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // Grows whenever the pixels or the size change: the renderer uploads again.
    std::uint64_t version() const { return version_; }
    // A glyph could not be placed since the last reset.
    bool overflowed() const { return overflowed_; }
    // Forgets every glyph and clears the picture (fonts stay open).
    void reset();

private:
    struct Font {
        TTF_Font* font = nullptr;
        Metrics metrics;
    };
    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    Font* font(Face face, int pixelSize);
    void rasterise(Font& f, char32_t cp, Glyph& g);
    // Finds room for a w × h bitmap (with padding), growing the picture when needed.
    bool place(glm::ivec2 size, glm::ivec2& pos);
    bool grow();

    std::filesystem::path files_[2];
    bool failed_[2] = {false, false};
    std::map<std::pair<int, int>, Font> fonts_; // (face, pixel size)
    std::map<std::tuple<int, int, char32_t>, Glyph> glyphs_;
    glm::ivec2 size_;
    std::vector<std::uint8_t> pixels_;
    std::vector<Shelf> shelves_;
    std::uint64_t version_ = 1;
    bool overflowed_ = false;
};

} // namespace vb
