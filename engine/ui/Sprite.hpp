#pragma once
// Sprite: a picture as the UI draws it: a texture (pixels kept in memory, the
// GL copy made when first drawn) with a name and the border that a sliced
// Image keeps unscaled. Sprites are loaded by name through the SpriteCache,
// drawn by code (UiArt), or made from pixels or file bytes. They need no GL:
// game code makes and swaps them headless.
//
//   std::string error;
//   std::shared_ptr<Sprite> s = Sprite::decode(bytes, "12_3", error);   // PNG or JPEG
//   if (!s) Log::error("thumbnail 12_3: {}", error);
//   image->setSprite(s);
//   rawImage->texture = s->texture();          // the same pixels in a raw image

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace vb {

class Texture;

class Sprite {
public:
    // A sprite of `size` pixels from `rgba` (size.x * size.y * 4 bytes, rows
    // from the top). Misuse (an empty or too large size, a wrong byte count)
    // asserts: pixels made by code are never outside input.
    static std::shared_ptr<Sprite> fromPixels(glm::ivec2 size, std::span<const std::uint8_t> rgba,
                                              std::string name = {});
    // A sprite showing all of `texture` (not null), sampled as the texture says;
    // the other makers give their textures mipmaps (UI art is mostly drawn
    // smaller than made).
    static std::shared_ptr<Sprite> fromTexture(std::shared_ptr<Texture> texture, std::string name = {});
    // Decodes PNG or JPEG bytes; nullptr with `error` filled when they are not
    // a picture or its size is refused.
    static std::shared_ptr<Sprite> decode(std::span<const std::uint8_t> bytes, std::string name,
                                          std::string& error);
    // Reads a PNG or JPEG file; nullptr with `error` naming it and the reason.
    static std::shared_ptr<Sprite> load(const std::filesystem::path& file, std::string name,
                                        std::string& error);

    // What the sprite is called (its resource name, or a name given by code).
    std::string name;
    // Edges kept unscaled when a sliced image stretches the sprite, in pixels:
    // left, bottom, right, top.
    glm::vec4 border{0.f};

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    glm::ivec2 size() const;
    // One pixel (x from the left, y from the top), RGBA.
    glm::u8vec4 pixel(int x, int y) const;

private:
    Sprite() = default;
    std::shared_ptr<Texture> texture_;
};

} // namespace vb
