#pragma once
// Texture: an RGBA image for materials, from pixels or from a PNG/JPEG file,
// or a one-channel image (coverage: the glyphs of a font atlas). The pixels
// stay on the CPU side (headless code and tests read them); the GL texture is
// made on the first bind, and made again after the pixels are replaced.
//
//   std::string error;
//   auto tex = Texture::load(Resources::current()->root() / "mode_icons/3_color.png", error);
//   if (!tex) Log::error("{0}", error);
//   material->setTexture("_MainTex", tex);
//
// Pixels are given and kept with their rows top to bottom, as image files
// store them. Texture coordinates have (0, 0) at the image's bottom-left
// corner, so a "_MainTex" offset of (0, 0.125) moves one eighth up the image.

#include "engine/render/GlDevice.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vb {

class Texture {
public:
    enum class Filter { Nearest, Linear, Mipmap };
    enum class Wrap { Clamp, Repeat };
    // Rgba8: 4 bytes a pixel. R8: 1 byte, sampled as the red channel.
    enum class Format { Rgba8, R8 };
    // The largest side accepted; GLES 3 devices guarantee at least 2048, and
    // our atlases and thumbnails stay far below this.
    static constexpr int kMaxSide = 8192;

    // width × height pixels of 4 bytes (r g b a), or 1 for R8, rows top to
    // bottom. nullptr with `error` when a side is not in 1..kMaxSide or the
    // byte count differs.
    static std::shared_ptr<Texture> fromPixels(int width, int height, std::span<const std::uint8_t> pixels,
                                               std::string& error, Format format = Format::Rgba8);
    // Reads a PNG or JPEG file (SDL_image); nullptr with `error` naming the
    // file and the reason when it cannot be read or its size is refused.
    static std::shared_ptr<Texture> load(const std::filesystem::path& file, std::string& error);
    // One white pixel: what a material samples where it has no texture.
    static const std::shared_ptr<Texture>& white();

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    Format format() const { return format_; }
    // The pixels, rows top to bottom; empty for a render target's colour.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // Replaces the pixels (same format, any allowed size); the GL texture
    // follows on its next use, in place when the size stayed. False with
    // `error` (and the old pixels kept) as fromPixels refuses; false for a
    // render target's colour, which has no pixels here.
    bool setPixels(int width, int height, std::span<const std::uint8_t> pixels, std::string& error);

    Filter filter() const { return filter_; }
    void setFilter(Filter f);
    Wrap wrap() const { return wrap_; }
    void setWrap(Wrap w);
    // The finest mipmap level sampling may go down to (Mipmap filter only);
    // atlases cap it so neighbouring cells do not bleed into each other.
    void setMaxMipLevel(int level);
    // Up to this many samples along a surface seen at a slant (anisotropic
    // filtering), where the GL offers it; 1 is plain mipmapping. Textures on
    // surfaces seen nearly edge-on (the tiles of a layer) stay sharp across
    // while the mipmaps soften them along.
    void setAnisotropy(float samples);

    // --- GL (a context must be current) ---
    // Uploads on first use, then binds to the texture unit.
    void bind(int unit);
    unsigned glId();
    // No texture on that unit.
    static void unbind(int unit);

    // A texture whose GL object is made elsewhere (a render target's colour);
    // it takes ownership of the handle.
    static std::shared_ptr<Texture> adopt(GlHandle handle, int width, int height);

private:
    Texture() = default;
    static bool checkSize(int width, int height, std::size_t bytes, Format format, std::string& error);
    void upload();
    void applyParameters();

    int width_ = 0, height_ = 0;
    Format format_ = Format::Rgba8;
    std::vector<std::uint8_t> pixels_;
    bool pixelsDirty_ = false; // replaced since the last upload
    int uploadedWidth_ = 0, uploadedHeight_ = 0;
    Filter filter_ = Filter::Linear;
    Wrap wrap_ = Wrap::Clamp;
    int maxMipLevel_ = 1000;
    float anisotropy_ = 1.f;
    bool parametersDirty_ = true;
    GlHandle handle_;
};

} // namespace vb
