#pragma once
// RenderTexture: an offscreen target (RGBA colour texture + 24-bit depth) to
// render a camera into, read back and save as PNG: icons and thumbnails of
// finished models, and the pixel tests.
//
//   std::string error;
//   auto rt = RenderTexture::create(256, 256, error);
//   renderer.renderToTexture(scene, *camera, *rt);
//   std::vector<std::uint8_t> px = rt->readPixels();       // rows top to bottom
//   rt->savePng(Paths::current().data / "Topic-Colored/12.png", error);
//
// Needs a current GL context (a Renderer); nothing here runs headless.

#include "engine/render/GlDevice.hpp"
#include "engine/render/Texture.hpp"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vb {

class RenderTexture {
public:
    // nullptr with `error` when a side is not in 1..Texture::kMaxSide or the
    // driver refuses the framebuffer.
    static std::unique_ptr<RenderTexture> create(int width, int height, std::string& error);
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    glm::ivec2 size() const { return {width_, height_}; }

    // Draws go here from now on; sets the viewport to the whole target.
    void bind();
    // Back to the window's framebuffer, with a viewport of `drawableSize`.
    static void bindDefault(glm::ivec2 drawableSize);

    // The colour as RGBA bytes, rows top to bottom (image order).
    std::vector<std::uint8_t> readPixels();
    // One pixel, x from the left and y from the top, channels 0..255.
    glm::u8vec4 pixel(int x, int y);
    // The colour as a texture to show elsewhere (a raw image of the UI).
    const std::shared_ptr<Texture>& colorTexture() const { return color_; }

    // Writes the colour as a PNG file; false with `error` naming the file.
    bool savePng(const std::filesystem::path& file, std::string& error);
    // Encodes RGBA rows (top to bottom) as a PNG file through SDL_image.
    static bool writePng(const std::filesystem::path& file, int width, int height,
                         const std::vector<std::uint8_t>& rgba, std::string& error);

private:
    RenderTexture() = default;
    int width_ = 0, height_ = 0;
    std::shared_ptr<Texture> color_;
    GlHandle framebuffer_, depth_;
};

} // namespace vb
