#include "engine/render/NumberAtlas.hpp"

#include "engine/core/Log.hpp"
#include "engine/render/FontCache.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <memory>
#include <thread>
#include <cmath>
#include <string>

namespace vb {

// Index:
//   --- Layout ---
//   --- Glyphs ---      SDL_ttf, and the blocky fallback digits
//   --- Field ---       fitting a glyph into its cell, the distance transform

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

// --- Field ---

constexpr float kFar = 1e20f;

// Squared distances along one row or column (f: 0 on the feature, kFar
// elsewhere), the lower envelope of parabolas of Felzenszwalb and
// Huttenlocher's distance transform.
void transform1d(const float* f, float* d, int n, std::vector<int>& v, std::vector<float>& z) {
    v.assign(static_cast<std::size_t>(n), 0);
    z.assign(static_cast<std::size_t>(n) + 1, 0.f);
    int k = 0;
    z[0] = -kFar;
    z[1] = kFar;
    for (int q = 1; q < n; ++q) {
        float s = 0.f;
        while (true) {
            const int p = v[static_cast<std::size_t>(k)];
            s = ((f[q] + float(q) * float(q)) - (f[p] + float(p) * float(p))) / (2.f * float(q - p));
            // z[0] is below every s, so k never goes under 0.
            if (s > z[static_cast<std::size_t>(k)]) break;
            --k;
        }
        ++k;
        v[static_cast<std::size_t>(k)] = q;
        z[static_cast<std::size_t>(k)] = s;
        z[static_cast<std::size_t>(k) + 1] = kFar;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[static_cast<std::size_t>(k) + 1] < float(q))
            ++k;
        const int p = v[static_cast<std::size_t>(k)];
        d[q] = float(q - p) * float(q - p) + f[p];
    }
}

// Euclidean distance from every pixel centre to the nearest pixel with
// `feature` set, over an n × n grid.
std::vector<float> distanceTo(const std::vector<std::uint8_t>& inside, bool feature, int n) {
    std::vector<float> g(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < g.size(); ++i)
        g[i] = (inside[i] != 0) == feature ? 0.f : kFar;
    std::vector<float> in(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n));
    std::vector<int> v;
    std::vector<float> z;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y)
            in[static_cast<std::size_t>(y)] = g[static_cast<std::size_t>(y * n + x)];
        transform1d(in.data(), out.data(), n, v, z);
        for (int y = 0; y < n; ++y)
            g[static_cast<std::size_t>(y * n + x)] = out[static_cast<std::size_t>(y)];
    }
    for (int y = 0; y < n; ++y) {
        float* row = &g[static_cast<std::size_t>(y * n)];
        std::copy(row, row + n, in.begin());
        transform1d(in.data(), row, n, v, z);
    }
    for (float& d : g)
        d = std::sqrt(d);
    return g;
}

// The glyph drawn into an n × n cell, as tall as kInkHeight of it and at most
// kInkWidth wide, centred: one byte per pixel, 1 inside.
std::vector<std::uint8_t> fit(const Coverage& g, int n) {
    std::vector<std::uint8_t> inside(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0);
    if (g.w <= 0 || g.h <= 0) return inside;
    const float th = NumberAtlas::kInkHeight * float(n);
    const float tw = std::min(float(g.w) * th / float(g.h), NumberAtlas::kInkWidth * float(n));
    const float x0 = (float(n) - tw) / 2.f, y0 = (float(n) - th) / 2.f;
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, g.w - 1);
        y = std::clamp(y, 0, g.h - 1);
        return float(g.a[static_cast<std::size_t>(y * g.w + x)]);
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (float(x) + 0.5f - x0) / tw * float(g.w) - 0.5f;
            const float v = (float(y) + 0.5f - y0) / th * float(g.h) - 0.5f;
            if (u < -0.5f || v < -0.5f || u > float(g.w) - 0.5f || v > float(g.h) - 0.5f) continue;
            const int iu = static_cast<int>(std::floor(u)), iv = static_cast<int>(std::floor(v));
            const float fu = u - float(iu), fv = v - float(iv);
            const float c = (at(iu, iv) * (1.f - fu) + at(iu + 1, iv) * fu) * (1.f - fv) +
                            (at(iu, iv + 1) * (1.f - fu) + at(iu + 1, iv + 1) * fu) * fv;
            inside[static_cast<std::size_t>(y * n + x)] = c >= 127.5f ? 1 : 0;
        }
    return inside;
}

// Writes glyph g's field into its cell of the atlas: measured on a drawing
// kOversample times larger, then read back at each atlas pixel's centre.
void drawField(NumberAtlas::Image& img, const Coverage& g, int glyph) {
    const int cell = img.size / NumberAtlas::kColumns;
    const int n = cell * NumberAtlas::kOversample;
    const std::vector<std::uint8_t> inside = fit(g, n);
    const std::vector<float> toInk = distanceTo(inside, true, n);
    const std::vector<float> toPaper = distanceTo(inside, false, n);
    // Signed, in atlas pixels: from one pixel centre to the nearest centre of
    // the other kind, less half a pixel (the edge lies between them).
    auto signedAt = [&](int x, int y) {
        const std::size_t i = static_cast<std::size_t>(y * n + x);
        const float d = inside[i] ? toPaper[i] - 0.5f : -(toInk[i] - 0.5f);
        return d / float(NumberAtlas::kOversample);
    };
    const float spread = NumberAtlas::kSpread * float(cell) / 64.f;
    const glm::ivec4 r = NumberAtlas::cellRect(glyph, img.size);
    const int half = NumberAtlas::kOversample / 2;
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x) {
            // The centre of an atlas pixel falls between four drawing pixels.
            const int hx = x * NumberAtlas::kOversample + half, hy = y * NumberAtlas::kOversample + half;
            const float d =
                (signedAt(hx - 1, hy - 1) + signedAt(hx, hy - 1) + signedAt(hx - 1, hy) + signedAt(hx, hy)) /
                4.f;
            const float v = std::clamp(0.5f + d / (2.f * spread), 0.f, 1.f);
            const auto b = static_cast<std::uint8_t>(v * 255.f + 0.5f);
            std::uint8_t* p =
                &img.rgba[(static_cast<std::size_t>(r.y + y) * static_cast<std::size_t>(img.size) +
                           static_cast<std::size_t>(r.x + x)) *
                          4];
            p[0] = p[1] = p[2] = b;
            p[3] = 255;
        }
}

} // namespace

NumberAtlas::Image NumberAtlas::build(const std::string& fontPath, int size) {
    return prepare(fontPath, size)();
}

std::function<NumberAtlas::Image()> NumberAtlas::prepare(const std::string& fontPath, int size) {
    Image img;
    img.size = std::max(64, size / kColumns * kColumns);
    img.rgba.assign(static_cast<std::size_t>(img.size) * static_cast<std::size_t>(img.size) * 4, 0);
    for (std::size_t i = 3; i < img.rgba.size(); i += 4)
        img.rgba[i] = 255; // cell 0 and the space around the numbers: far outside
    const int cell = img.size / kColumns;
    const int drawn = cell * kOversample;

    // Large enough that the glyph is scaled down into its cell, never up.
    TTF_Font* font = FontCache::shared().open(fontPath, std::max(6, drawn));
    if (!font) Log::error("number atlas: no font {} (drawing blocky digits)", fontPath);
    img.fromFont = font != nullptr;
    auto drawings = std::make_shared<std::vector<Coverage>>(kGlyphs);
    for (int k = 1; k < kGlyphs; ++k) {
        const std::string text = std::to_string(k);
        Coverage g = font ? fontNumber(font, text) : blockNumber(text, drawn);
        if (g.w <= 0 && font) g = blockNumber(text, drawn);
        (*drawings)[static_cast<std::size_t>(k)] = std::move(g);
    }
    // The fields: each glyph writes its own cell, so a few threads share them.
    return [img = std::move(img), drawings]() mutable {
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        std::vector<std::thread> helpers;
        auto work = [&](unsigned first) {
            for (int k = 1 + static_cast<int>(first); k < kGlyphs; k += static_cast<int>(threads))
                drawField(img, (*drawings)[static_cast<std::size_t>(k)], k);
        };
        for (unsigned t = 1; t < threads; ++t)
            helpers.emplace_back(work, t);
        work(0);
        for (std::thread& h : helpers)
            h.join();
        return std::move(img);
    };
}

} // namespace vb
