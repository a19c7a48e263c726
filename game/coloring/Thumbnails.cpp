/*
 * Turns two equally sized captures of a model into the small pictures a card shows, and moves
 * pictures to and from image files. card() is the whole path: one mask of the ground, taken from
 * the coloured capture, drives both the cut-out of the colour picture and the whitening of the
 * grey one, and then each is shrunk. The steps work on copies and share no state, so they can also
 * be called one by one. Failures come back as a false or empty result with the reason in `error`.
 */
#include "game/coloring/Thumbnails.hpp"

#include "engine/net/ImageDecoder.hpp"
#include "engine/platform/FileRead.hpp"
#include "engine/render/RenderTexture.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace vb {

namespace fs = std::filesystem;

namespace {

// Offset of the pixel's red byte. The factors are widened before the multiplication so that a
// large picture cannot overflow int; the caller keeps x and y in range.
std::size_t at(const Picture& p, int x, int y) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4;
}

// Alpha must be 255 as well: a transparent black pixel does not count as ground.
bool opaqueBlack(const Picture& p, std::size_t i) {
    return p.rgba[i] == 0 && p.rgba[i + 1] == 0 && p.rgba[i + 2] == 0 && p.rgba[i + 3] == 255;
}

bool ensureFolder(const fs::path& file, std::string& error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        error = fmt::format("{}: cannot make the folder: {}", file.parent_path().string(), ec.message());
        return false;
    }
    return true;
}

} // namespace

std::optional<Thumbnails::Card> Thumbnails::card(const Picture& colour, const Picture& grey, std::string& error) {
    // The mask below is indexed by pixel number, so it fits the grey capture only if both sizes
    // agree.
    if (grey.width != colour.width || grey.height != colour.height) {
        error = "the grey capture is not the size of the coloured one";
        return std::nullopt;
    }
    // The grey copy keeps the capture's black background black; the coloured
    // picture says where that background is.
    const std::vector<bool> bg = background(colour);
    Card c;
    c.cut = cutOut(colour, bg);
    c.colour = fit(c.cut, kSide);
    // The ground is whitened first: white stays white under lighten(), whereas black ground would
    // come out as grey 102.
    c.grey = fit(lighten(onWhite(grey, bg), kGreyKeep), kSide);
    return c;
}

std::vector<bool> Thumbnails::background(const Picture& p) {
    std::vector<bool> bg(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), false);
    for (std::size_t k = 0; k < bg.size(); ++k) bg[k] = opaqueBlack(p, k * 4);
    return bg;
}

Picture Thumbnails::cutOut(const Picture& p, const std::vector<bool>& background) {
    Picture out = p;
    // Background pixels take the colour of a neighbour that has one, ring by
    // ring outwards from the model, and become transparent.
    std::vector<bool> coloured(background.size());
    for (std::size_t k = 0; k < background.size(); ++k) coloured[k] = !background[k];
    std::vector<std::pair<int, int>> ring;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (background[static_cast<std::size_t>(y * p.width + x)]) ring.emplace_back(x, y);
    // Four passes carry the colour at most four steps sideways or up and down. Ground further out
    // keeps its black and is merely made transparent.
    for (int pass = 0; pass < 4 && !ring.empty(); ++pass) {
        std::vector<std::pair<int, int>> still;
        // Fills are gathered during the scan and applied after it. Applied at once, a pixel filled
        // in this pass could feed the next one, and colour would run along the scan order instead
        // of spreading one ring per pass.
        std::vector<std::pair<std::size_t, std::size_t>> fills; // (to, from)
        for (const auto& [x, y] : ring) {
            std::size_t from = SIZE_MAX;
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= p.width || ny >= p.height) continue;
                const std::size_t n = static_cast<std::size_t>(ny * p.width + nx);
                if (coloured[n]) {
                    from = n;
                    break;
                }
            }
            if (from == SIZE_MAX)
                still.emplace_back(x, y);
            else
                fills.emplace_back(static_cast<std::size_t>(y * p.width + x), from);
        }
        for (const auto& [to, from] : fills) {
            for (int c = 0; c < 3; ++c) out.rgba[to * 4 + static_cast<std::size_t>(c)] = out.rgba[from * 4 + static_cast<std::size_t>(c)];
            coloured[to] = true;
        }
        ring = std::move(still);
    }
    for (std::size_t k = 0; k < background.size(); ++k)
        if (background[k]) out.rgba[k * 4 + 3] = 0;
    return out;
}

Picture Thumbnails::onWhite(const Picture& p, const std::vector<bool>& background) {
    Picture out = p;
    for (std::size_t k = 0; k < background.size(); ++k)
        if (background[k])
            for (int c = 0; c < 4; ++c) out.rgba[k * 4 + static_cast<std::size_t>(c)] = 255;
    return out;
}

Picture Thumbnails::lighten(const Picture& p, float keep) {
    Picture out = p;
    // Alpha is stepped over. With keep 0.6 a channel of 200 becomes 255 - 55 * 0.6 = 222.
    for (std::size_t i = 0; i + 3 < out.rgba.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c)
            out.rgba[i + c] = static_cast<std::uint8_t>(std::lround(255.0 - (255.0 - out.rgba[i + c]) * keep));
    return out;
}

Picture Thumbnails::fit(const Picture& p, int side) {
    const int longest = std::max(p.width, p.height);
    if (longest <= side || side < 1) return p;
    const double scale = static_cast<double>(side) / longest;
    Picture out;
    // A very thin picture would round to zero, so each side keeps at least one pixel.
    out.width = std::max(1, static_cast<int>(std::lround(p.width * scale)));
    out.height = std::max(1, static_cast<int>(std::lround(p.height * scale)));
    out.rgba.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4, 0);
    const double sx = static_cast<double>(p.width) / out.width, sy = static_cast<double>(p.height) / out.height;
    for (int y = 0; y < out.height; ++y) {
        const int y0 = static_cast<int>(std::floor(y * sy)), y1 = std::max(y0 + 1, static_cast<int>(std::ceil((y + 1) * sy)));
        for (int x = 0; x < out.width; ++x) {
            // The box is widened to whole source pixels, so neighbours may share one: 5 columns
            // into 2 gives sx = 2.5 and the columns 0 to 2 and 2 to 4, with column 2 in both.
            const int x0 = static_cast<int>(std::floor(x * sx)), x1 = std::max(x0 + 1, static_cast<int>(std::ceil((x + 1) * sx)));
            double r = 0, g = 0, b = 0, a = 0;
            int n = 0;
            // The upper ends are clipped because ceil of a rounded product can land one past the
            // picture.
            for (int v = y0; v < std::min(y1, p.height); ++v)
                for (int u = x0; u < std::min(x1, p.width); ++u) {
                    const std::size_t i = at(p, u, v);
                    const double w = p.rgba[i + 3] / 255.0;
                    r += p.rgba[i] * w;
                    g += p.rgba[i + 1] * w;
                    b += p.rgba[i + 2] * w;
                    a += w;
                    ++n;
                }
            const std::size_t o = at(out, x, y);
            // Dividing by the summed alpha gives back the plain colour. Two opaque and two clear
            // pixels keep the opaque ones' colour and get alpha 127.5, rounded to 128. A box with
            // no coverage stays at the zeros from assign().
            if (a > 0) {
                out.rgba[o] = static_cast<std::uint8_t>(std::lround(r / a));
                out.rgba[o + 1] = static_cast<std::uint8_t>(std::lround(g / a));
                out.rgba[o + 2] = static_cast<std::uint8_t>(std::lround(b / a));
            }
            out.rgba[o + 3] = static_cast<std::uint8_t>(std::lround(n > 0 ? 255.0 * a / n : 0.0));
        }
    }
    return out;
}

std::optional<Picture> Thumbnails::read(const fs::path& file, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (FileRead::read(file, FileRead::kModelBytes, bytes, error) != FileRead::Status::Ok) return std::nullopt;
    DecodedImage image;
    if (!decodeImage(bytes, {}, image, error)) {
        error = fmt::format("{}: {}", file.string(), error);
        return std::nullopt;
    }
    return Picture{image.width, image.height, std::move(image.rgba)};
}

bool Thumbnails::writePng(const fs::path& file, const Picture& p, std::string& error) {
    return ensureFolder(file, error) && RenderTexture::writePng(file, p.width, p.height, p.rgba, error);
}

bool Thumbnails::writeJpeg(const fs::path& file, const Picture& p, int quality, std::string& error) {
    if (!ensureFolder(file, error)) return false;
    // The surface borrows p's pixels without copying them, so p must outlive it; the const_cast is
    // there because SDL takes a non-const pointer. RGBA32 names the byte order in memory, whatever
    // the machine's endianness.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(p.rgba.data()), p.width, p.height,
                                                        32, p.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        error = fmt::format("cannot write {}: {}", file.string(), SDL_GetError());
        return false;
    }
    const int rc = IMG_SaveJPG(s, file.c_str(), quality);
    SDL_FreeSurface(s);
    if (rc != 0) {
        error = fmt::format("cannot write {}: {}", file.string(), IMG_GetError());
        return false;
    }
    return true;
}

} // namespace vb
