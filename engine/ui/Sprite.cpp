/*
 * Makes sprites from pixels, encoded pictures or files, each around one Texture. fromPixels(),
 * decode() and load() build the texture, then pass through mipmapped() to fromTexture(), which
 * creates the sprite. Bad input to decode() and load() comes back as null with the reason in
 * error, whereas fromPixels() and fromTexture() assert on it.
 */
#include "engine/ui/Sprite.hpp"

#include "engine/core/Assert.hpp"
#include "engine/render/Texture.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace vb {

namespace {
// UI art is made for the 1080-wide layout and mostly drawn smaller: the
// sprites we make from pixels and files sample from mipmaps.
std::shared_ptr<Sprite> mipmapped(std::shared_ptr<Texture> t, std::string name) {
    t->setFilter(Texture::Filter::Mipmap);
    return Sprite::fromTexture(std::move(t), std::move(name));
}
} // namespace

// Leaves the texture's filter as the caller set it; only the routes through mipmapped() change it.
std::shared_ptr<Sprite> Sprite::fromTexture(std::shared_ptr<Texture> texture, std::string name) {
    VB_ASSERT(texture && "a sprite shows a texture");
    std::shared_ptr<Sprite> s(new Sprite());
    s->texture_ = std::move(texture);
    s->name = std::move(name);
    return s;
}

std::shared_ptr<Sprite> Sprite::fromPixels(glm::ivec2 size, std::span<const std::uint8_t> rgba,
                                           std::string name) {
    std::string error;
    std::shared_ptr<Texture> t = Texture::fromPixels(size.x, size.y, rgba, error);
    VB_ASSERT(t && "sprite pixels are 1..8192 a side and width * height * 4 bytes (RGBA)");
    return mipmapped(std::move(t), std::move(name));
}

glm::ivec2 Sprite::size() const {
    return {texture_->width(), texture_->height()};
}

glm::u8vec4 Sprite::pixel(int x, int y) const {
    const glm::ivec2 s = size();
    VB_ASSERT(x >= 0 && y >= 0 && x < s.x && y < s.y && !texture_->pixels().empty() &&
              "a pixel inside a sprite whose pixels are in memory");
    // Rows are stored one after another at 4 bytes a pixel: in a sprite 10 wide, pixel (3, 2)
    // starts at byte (2 * 10 + 3) * 4 = 92.
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(s.x) + static_cast<std::size_t>(x)) * 4;
    const auto& p = texture_->pixels();
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

std::shared_ptr<Sprite> Sprite::decode(std::span<const std::uint8_t> bytes, std::string name,
                                       std::string& error) {
    if (bytes.empty()) {
        error = "no data";
        return nullptr;
    }
    // SDL reads straight from bytes without copying, so the span has to stay alive until the
    // picture is loaded. The length is an int, hence the cap.
    SDL_RWops* rw =
        SDL_RWFromConstMem(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX)));
    // The 1 makes IMG_Load_RW close rw, also when loading fails.
    SDL_Surface* raw = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!raw) {
        error = fmt::format("not a PNG or JPEG picture ({})", IMG_GetError());
        return nullptr;
    }
    // RGBA32 is R, G, B, A in memory order whatever the byte order of the machine.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    // The conversion made a separate surface, so raw is released before the check and neither
    // outcome leaks it.
    SDL_FreeSurface(raw);
    if (!rgba) {
        error = fmt::format("cannot convert the picture: {}", SDL_GetError());
        return nullptr;
    }
    // SDL may pad its rows, so pitch can exceed width * 4. Copying row by row drops the padding
    // and leaves exactly width * height * 4 bytes.
    const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
    std::vector<std::uint8_t> px(row * static_cast<std::size_t>(rgba->h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y)
        std::copy_n(static_cast<const std::uint8_t*>(rgba->pixels) +
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch),
                    row, px.data() + static_cast<std::size_t>(y) * row);
    SDL_UnlockSurface(rgba);
    // The size is read out before the surface that holds it is freed.
    const int w = rgba->w, h = rgba->h;
    SDL_FreeSurface(rgba);
    std::shared_ptr<Texture> t = Texture::fromPixels(w, h, px, error);
    return t ? mipmapped(std::move(t), std::move(name)) : nullptr;
}

std::shared_ptr<Sprite> Sprite::load(const std::filesystem::path& file, std::string name,
                                     std::string& error) {
    std::shared_ptr<Texture> t = Texture::load(file, error);
    return t ? mipmapped(std::move(t), std::move(name)) : nullptr;
}

} // namespace vb
