#include "engine/render/NumberAtlas.hpp"

#include "engine/core/Log.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <string>

namespace vb {

// Index:
//   --- Layout ---
//   --- Drawing ---     paper and rim, coverage blending
//   --- Glyphs ---      SDL_ttf, and the blocky fallback digits

// --- Layout ---

glm::vec2 NumberAtlas::offset(int glyph) {
    return {static_cast<float>(glyph % kColumns) * kTiling, static_cast<float>(glyph / kColumns) * kTiling};
}

glm::ivec4 NumberAtlas::cellRect(int glyph, int size) {
    const int cell = size / kColumns;
    const int column = glyph % kColumns, rowFromBottom = glyph / kColumns;
    return {column * cell, (kRows - 1 - rowFromBottom) * cell, cell, cell};
}

namespace {

// --- Drawing ---

struct Canvas {
    int size;
    std::vector<std::uint8_t>& rgba;
    void set(int x, int y, glm::u8vec4 c) {
        std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                                 static_cast<std::size_t>(x)) *
                                4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }
    // Ink over paper by coverage 0..255.
    void ink(int x, int y, int coverage) {
        if (x < 0 || y < 0 || x >= size || y >= size || coverage <= 0) return;
        std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                                 static_cast<std::size_t>(x)) *
                                4];
        const int a = std::min(coverage, 255);
        for (int k = 0; k < 3; ++k) {
            const int ink = NumberAtlas::kInk[k];
            p[k] = static_cast<std::uint8_t>((p[k] * (255 - a) + ink * a + 127) / 255);
        }
    }
};

void drawPaper(Canvas& c, int cell) {
    const int rim = std::max(1, cell / 32);
    for (int y = 0; y < c.size; ++y)
        for (int x = 0; x < c.size; ++x) {
            const int lx = x % cell, ly = y % cell;
            const bool edge = lx < rim || ly < rim || lx >= cell - rim || ly >= cell - rim;
            c.set(x, y, edge ? NumberAtlas::kRim : NumberAtlas::kPaper);
        }
}

// --- Glyphs ---

// A coverage image of one number.
struct Coverage {
    int w = 0, h = 0;
    std::vector<std::uint8_t> a;
};

// 3 × 5 digits, one row per 3 bits, top row first.
constexpr std::array<std::array<std::uint8_t, 5>, 10> kBlockDigits = {{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

Coverage blockNumber(const std::string& text, int cell) {
    const int px = std::max(1, cell / 12); // one block
    Coverage c;
    c.w = static_cast<int>(text.size()) * 4 * px - px;
    c.h = 5 * px;
    c.a.assign(static_cast<std::size_t>(c.w * c.h), 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto& rows = kBlockDigits[static_cast<std::size_t>(text[i] - '0')];
        for (int r = 0; r < 5; ++r)
            for (int b = 0; b < 3; ++b) {
                if (!(rows[static_cast<std::size_t>(r)] & (4 >> b))) continue;
                for (int y = 0; y < px; ++y)
                    for (int x = 0; x < px; ++x) {
                        const int gx = static_cast<int>(i) * 4 * px + b * px + x, gy = r * px + y;
                        c.a[static_cast<std::size_t>(gy * c.w + gx)] = 255;
                    }
            }
    }
    return c;
}

Coverage fontNumber(TTF_Font* font, const std::string& text) {
    Coverage c;
    SDL_Surface* raw = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!raw) return c;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return c;
    // Keep only the rows and columns with ink, so the number is centred by
    // what is drawn rather than by the font's line box.
    SDL_LockSurface(s);
    auto alpha = [&](int x, int y) {
        return static_cast<const std::uint8_t*>(
            s->pixels)[static_cast<std::size_t>(y) * static_cast<std::size_t>(s->pitch) +
                       static_cast<std::size_t>(x) * 4 + 3];
    };
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (alpha(x, y)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 >= x0) {
        c.w = x1 - x0 + 1;
        c.h = y1 - y0 + 1;
        c.a.resize(static_cast<std::size_t>(c.w * c.h));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                c.a[static_cast<std::size_t>(y * c.w + x)] = alpha(x0 + x, y0 + y);
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return c;
}

void place(Canvas& canvas, const Coverage& g, glm::ivec4 rect) {
    const int ox = rect.x + (rect.z - g.w) / 2, oy = rect.y + (rect.w - g.h) / 2;
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
            canvas.ink(ox + x, oy + y, g.a[static_cast<std::size_t>(y * g.w + x)]);
}

} // namespace

NumberAtlas::Image NumberAtlas::build(const std::string& fontPath, int size) {
    Image img;
    img.size = std::max(64, size / kColumns * kColumns);
    img.rgba.assign(static_cast<std::size_t>(img.size) * static_cast<std::size_t>(img.size) * 4, 0);
    Canvas canvas{img.size, img.rgba};
    const int cell = img.size / kColumns;
    drawPaper(canvas, cell);

    const bool ttfStarted = TTF_WasInit() == 0 && TTF_Init() == 0;
    TTF_Font* font = TTF_WasInit() ? TTF_OpenFont(fontPath.c_str(), std::max(6, cell * 9 / 20)) : nullptr;
    if (!font)
        Log::error("number atlas: cannot open the font {}: {} (drawing blocky digits)", fontPath,
                   TTF_GetError());
    img.fromFont = font != nullptr;
    for (int k = 1; k < kGlyphs; ++k) {
        const std::string text = std::to_string(k);
        Coverage g = font ? fontNumber(font, text) : blockNumber(text, cell);
        // A glyph wider than the tile's inner area would touch the rim.
        if (g.w > cell * 7 / 8 && font) g = blockNumber(text, cell);
        place(canvas, g, cellRect(k, img.size));
    }
    if (font) TTF_CloseFont(font);
    if (ttfStarted) TTF_Quit();
    return img;
}

} // namespace vb
