/*
 * Draws a string with SDL_ttf as white letters over a coloured outline and keeps the finished
 * pixels for the life of the process. A request is first looked up by everything that shapes the
 * picture; on a miss the shared font is drawn twice, once with the outline and once without, and
 * the two coverages are blended into straight-alpha RGBA. Hits and misses both end in a new Sprite
 * made from the kept pixels.
 */
#include "engine/ui/TextSprite.hpp"

#include "engine/core/Log.hpp"
#include "engine/render/FontCache.hpp"
#include "engine/ui/FontAtlas.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace vb {

namespace {

// Renders `text` in white with `outline` pixels of outline (0: none) and gives
// its coverage as alpha, one byte a pixel.
std::vector<std::uint8_t> coverage(TTF_Font* font, const std::string& text, int outline, int& w, int& h) {
    // The outline setting stays on the font after the return, so the caller has to put it back. On
    // failure the result is empty and w and h are left as they were.
    TTF_SetFontOutline(font, outline);
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return {};
    // RGBA32 fixes the byte order in memory on any platform, so alpha is the fourth byte of each
    // pixel.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!rgba) return {};
    w = rgba->w;
    h = rgba->h;
    std::vector<std::uint8_t> a(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        // Rows may be padded, so they are stepped by the pitch and not by w * 4.
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < w; ++x) a[static_cast<std::size_t>(y * w + x)] = row[x * 4 + 3];
    }
    SDL_FreeSurface(rgba);
    return a;
}

// Clamping first keeps the value from wrapping in the cast; 0.5 gives 127.5 and rounds to 128.
std::uint8_t byte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

// The pictures drawn so far, by font file, text, size, outline and colour.
struct Picture {
    glm::ivec2 size{0};
    std::vector<std::uint8_t> rgba;
};
using PictureKey = std::tuple<std::string, std::string, int, int, std::array<std::uint8_t, 4>>;
std::map<PictureKey, Picture>& pictures() {
    static std::map<PictureKey, Picture> cache;
    return cache;
}
int gDrawn = 0;

} // namespace

int TextSprite::drawnPictures() {
    return gDrawn;
}

std::shared_ptr<Sprite> TextSprite::make(std::string_view text, int pixelSize, int outline, glm::vec4 outlineColor) {
    const std::string file = FontAtlas::defaultFont(FontAtlas::Face::Bold).string();
    const std::string s(text);
    // Clamped before the key is built, so sizes 0 and 4 share one picture.
    pixelSize = std::max(pixelSize, 4);
    outline = std::max(outline, 0);
    const PictureKey key{file, s, pixelSize, outline,
                         {byte(outlineColor.r), byte(outlineColor.g), byte(outlineColor.b), byte(outlineColor.a)}};
    if (auto it = pictures().find(key); it != pictures().end())
        return Sprite::fromPixels(it->second.size, it->second.rgba, "text:" + s);
    TTF_Font* font = FontCache::shared().open(file, pixelSize);
    if (!font) return nullptr; // the cache said why
    int ow = 0, oh = 0, fw = 0, fh = 0;
    const std::vector<std::uint8_t> edge = outline > 0 ? coverage(font, s, outline, ow, oh) : std::vector<std::uint8_t>();
    TTF_SetFontOutline(font, 0); // the font is shared: as it was
    const std::vector<std::uint8_t> fill = coverage(font, s, 0, fw, fh);
    if (fill.empty()) {
        Log::error("cannot draw the text \"{}\"", s);
        return nullptr;
    }
    ++gDrawn;
    // The outlined picture is the larger one and sets the size. With an outline of 6, the fill's
    // pixel (0, 0) lands on (6, 6).
    const int w = outline > 0 ? ow : fw, h = outline > 0 ? oh : fh;
    // The fill sits inside the outline's picture, `outline` pixels in.
    const int dx = outline > 0 ? outline : 0, dy = dx;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float e = outline > 0 ? edge[static_cast<std::size_t>(y * w + x)] / 255.f : 0.f;
            const int fx = x - dx, fy = y - dy;
            const float f = fx >= 0 && fy >= 0 && fx < fw && fy < fh ? fill[static_cast<std::size_t>(fy * fw + fx)] / 255.f
                                                                    : 0.f;
            // White over the outline colour, alpha the union of both.
            const float a = f + e * outlineColor.a * (1.f - f);
            // White's share of the colour. With f = 0.5, e = 1 and an outline alpha of 0.5, a is
            // 0.75 and k is 2/3. A clear pixel skips the division and carries the outline's colour
            // at alpha 0.
            const float k = a > 0.f ? f / a : 0.f;
            std::uint8_t* p = &px[static_cast<std::size_t>(y * w + x) * 4];
            p[0] = byte(k + (1.f - k) * outlineColor.r);
            p[1] = byte(k + (1.f - k) * outlineColor.g);
            p[2] = byte(k + (1.f - k) * outlineColor.b);
            p[3] = byte(a);
        }
    Picture& kept = pictures()[key];
    kept.size = {w, h};
    kept.rgba = std::move(px);
    // Reads from the kept copy, since px has been moved from.
    return Sprite::fromPixels(kept.size, kept.rgba, "text:" + s);
}

} // namespace vb
