#include "engine/ui/FontAtlas.hpp"

#include "engine/core/Log.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/render/FontCache.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

namespace vb {

// Index:
//   --- Fonts ---      opening faces per pixel size, metrics, kerning
//   --- Glyphs ---     rasterising one glyph and cropping it
//   --- Packing ---    shelves, growing, reset

namespace {
constexpr int kPadding = 1; // between bitmaps, so smooth sampling never bleeds
constexpr char32_t kReplacement = 0xFFFD;
} // namespace

// --- Fonts ---

FontAtlas::FontAtlas() : FontAtlas(defaultFont(Face::Regular), defaultFont(Face::Bold)) {}

FontAtlas::FontAtlas(std::filesystem::path regular, std::filesystem::path bold, int initialSide)
    : files_{std::move(regular), std::move(bold)}, size_(std::clamp(initialSide, 64, kMaxSide)),
      pixels_(static_cast<std::size_t>(size_.x) * static_cast<std::size_t>(size_.y), 0) {}

// The fonts stay open in the process's font cache.
FontAtlas::~FontAtlas() = default;

std::filesystem::path FontAtlas::defaultFont(Face face) {
    const bool bold = face == Face::Bold;
    if (const Resources* r = Resources::current())
        if (auto f = r->file(bold ? "fonts/ui-bold" : "fonts/ui", {".ttf", ".otf"})) return *f;
    return bold ? FontCache::systemBold() : FontCache::systemRegular();
}

FontAtlas::Font* FontAtlas::font(Face face, int pixelSize) {
    const int fi = face == Face::Bold ? 1 : 0;
    const int px = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    const auto key = std::make_pair(fi, px);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.font ? &it->second : nullptr;
    Font f;
    if (!failed_[fi]) {
        // The cache logs a file it cannot open once: the UI then draws its
        // texts as nothing rather than logging every frame.
        f.font = FontCache::shared().open(files_[fi], px);
        if (!f.font)
            failed_[fi] = true;
        else
            f.metrics = {TTF_FontAscent(f.font), TTF_FontDescent(f.font), TTF_FontLineSkip(f.font)};
    }
    Font& stored = fonts_.emplace(key, f).first->second;
    return stored.font ? &stored : nullptr;
}

const FontAtlas::Metrics* FontAtlas::metrics(Face face, int pixelSize) {
    Font* f = font(face, pixelSize);
    return f ? &f->metrics : nullptr;
}

int FontAtlas::kerning(Face face, int pixelSize, char32_t left, char32_t right) {
    Font* f = font(face, pixelSize);
    return f ? TTF_GetFontKerningSizeGlyphs32(f->font, left, right) : 0;
}

// --- Glyphs ---

const FontAtlas::Glyph* FontAtlas::glyph(Face face, int pixelSize, char32_t cp) {
    const int px = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    Font* f = font(face, px);
    if (!f) return nullptr;
    if (cp > 0x10FFFF || !TTF_GlyphIsProvided32(f->font, cp)) cp = kReplacement;
    const auto key = std::make_tuple(face == Face::Bold ? 1 : 0, px, cp);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    Glyph& g = glyphs_[key];
    rasterise(*f, cp, g);
    return &g;
}

void FontAtlas::rasterise(Font& f, char32_t cp, Glyph& g) {
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(f.font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) return;
    g.advance = advance;
    g.placed = true;
    SDL_Surface* raw = TTF_RenderGlyph32_Blended(f.font, cp, SDL_Color{255, 255, 255, 255});
    if (!raw) return; // blanks have no bitmap
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!s) return;
    // Where the rendered surface sits: SDL_ttf starts it at the pen, or left of
    // it by a negative left bearing, and puts the baseline at the ascent, or
    // lower when the glyph rises above the ascent.
    const int originX = std::min(0, minx);
    const int baselineRow = std::max(f.metrics.ascent, maxy);
    SDL_LockSurface(s);
    auto alphaAt = [&](int x, int y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                                 static_cast<std::size_t>(y) *
                                                                     static_cast<std::size_t>(s->pitch));
        return static_cast<std::uint8_t>(row[x] >> 24);
    };
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (alphaAt(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 >= 0) {
        const glm::ivec2 size{x1 - x0 + 1, y1 - y0 + 1};
        glm::ivec2 pos;
        if (place(size, pos)) {
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                    pixels_[static_cast<std::size_t>(pos.y + y) * static_cast<std::size_t>(size_.x) +
                            static_cast<std::size_t>(pos.x + x)] = alphaAt(x0 + x, y0 + y);
            ++version_;
            g.atlasPos = pos;
        } else {
            g.placed = false;
            overflowed_ = true;
        }
        g.size = size;
        g.bearing = {originX + x0, baselineRow - y0};
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
}

// --- Packing ---

bool FontAtlas::place(glm::ivec2 size, glm::ivec2& pos) {
    const glm::ivec2 need = size + glm::ivec2(kPadding);
    if (need.x > kMaxSide || need.y > kMaxSide) return false;
    auto fits = [&](Shelf& s) {
        if (s.x + need.x > size_.x) return false;
        pos = {s.x, s.y};
        s.x += need.x;
        return true;
    };
    for (;;) {
        // A shelf about this tall, else a new shelf, else any shelf tall
        // enough, else a bigger picture.
        for (Shelf& s : shelves_)
            if (need.y <= s.height && need.y * 4 >= s.height * 3 && fits(s)) return true;
        const int top = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().height;
        if (top + need.y <= size_.y && need.x <= size_.x) {
            shelves_.push_back({top, need.y, need.x});
            pos = {0, top};
            return true;
        }
        for (Shelf& s : shelves_)
            if (need.y <= s.height && fits(s)) return true;
        if (!grow()) return false;
    }
}

bool FontAtlas::grow() {
    // The shorter side doubles, so the picture stays about square and shelves
    // get longer as well as more.
    glm::ivec2 next = size_;
    if (size_.x <= size_.y && size_.x < kMaxSide)
        next.x *= 2;
    else if (size_.y < kMaxSide)
        next.y *= 2;
    else if (size_.x < kMaxSide)
        next.x *= 2;
    else
        return false;
    std::vector<std::uint8_t> bigger(static_cast<std::size_t>(next.x) * static_cast<std::size_t>(next.y), 0);
    for (int y = 0; y < size_.y; ++y)
        std::copy_n(&pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(size_.x)], size_.x,
                    &bigger[static_cast<std::size_t>(y) * static_cast<std::size_t>(next.x)]);
    pixels_.swap(bigger);
    size_ = next;
    ++version_;
    return true;
}

void FontAtlas::reset() {
    glyphs_.clear();
    shelves_.clear();
    std::fill(pixels_.begin(), pixels_.end(), 0);
    overflowed_ = false;
    ++version_;
}

} // namespace vb
