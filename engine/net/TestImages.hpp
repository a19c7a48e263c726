#pragma once
// Small PNG and JPEG files made in memory for the network tests (SDL_image's
// encoders), so no picture has to be shipped for them. Test code only.
//
//   std::vector<std::uint8_t> png = vb::testing::encodeImage(4, 3, vb::testing::Format::Png);

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vb::testing {

enum class Format { Png, Jpeg };

// A w × h picture whose pixel (x, y) is (x * 40, y * 40, 200, 255).
inline std::vector<std::uint8_t> testPixels(int w, int h) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 40);
            p[1] = static_cast<std::uint8_t>(y * 40);
            p[2] = 200;
            p[3] = 255;
        }
    return rgba;
}

inline std::vector<std::uint8_t> encodeImage(int w, int h, Format format) {
    std::vector<std::uint8_t> rgba = testPixels(w, h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) throw std::runtime_error(SDL_GetError());
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 8 + 4096);
    SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
    const int rc = format == Format::Png ? IMG_SavePNG_RW(s, rw, 0) : IMG_SaveJPG_RW(s, rw, 0, 95);
    const Sint64 size = SDL_RWtell(rw);
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    if (rc != 0 || size <= 0) throw std::runtime_error(IMG_GetError());
    out.resize(static_cast<std::size_t>(size));
    return out;
}

inline std::string asText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

} // namespace vb::testing
