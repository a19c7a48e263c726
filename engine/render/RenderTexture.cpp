/*
 * Builds an offscreen framebuffer from a colour texture and a depth renderbuffer, and copies its
 * colour back to memory or into a PNG file. create() either returns a complete target or reports
 * why not; after that bind() directs draws to it, and savePng() chains readPixels() and
 * writePng(). Creation and reading put the caller's framebuffer binding back, while bind() and
 * bindDefault() change binding and viewport for good. GL counts rows from the bottom, so both read
 * paths flip y.
 */
#include "engine/render/RenderTexture.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <cstring>

namespace vb {

std::unique_ptr<RenderTexture> RenderTexture::create(int width, int height, std::string& error) {
    if (width < 1 || height < 1 || width > Texture::kMaxSide || height > Texture::kMaxSide) {
        error = fmt::format("a render target of {} x {} pixels: each side must be 1..{}", width, height,
                            Texture::kMaxSide);
        return nullptr;
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    // The constructor is private, which rules out make_unique. From here on an early return frees
    // the GL objects through the destructor.
    std::unique_ptr<RenderTexture> rt(new RenderTexture());
    rt->width_ = width;
    rt->height_ = height;

    GlHandle color = GlDevice::createTexture();
    glBindTexture(GL_TEXTURE_2D, color.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The texture has one level, and GL's default minifying filter expects mipmaps: without this
    // setting it would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    rt->color_ = Texture::adopt(color, width, height);

    rt->depth_ = {0, GlDevice::generation()};
    glGenRenderbuffers(1, &rt->depth_.id);
    glBindRenderbuffer(GL_RENDERBUFFER, rt->depth_.id);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);

    rt->framebuffer_ = {0, GlDevice::generation()};
    glGenFramebuffers(1, &rt->framebuffer_.id);
    glBindFramebuffer(GL_FRAMEBUFFER, rt->framebuffer_.id);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color.id, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rt->depth_.id);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Restored before the status is judged, so success and failure both leave the caller's
    // framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error = fmt::format("the driver refuses a {} x {} render target (status 0x{:04x})", width, height,
                            status);
        return nullptr;
    }
    return rt;
}

// The colour texture is not deleted here: it is shared, and whoever took colorTexture() may still
// be showing it.
RenderTexture::~RenderTexture() {
    GlDevice::deleteFramebuffer(framebuffer_);
    GlDevice::deleteRenderbuffer(depth_);
}

void RenderTexture::bind() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id);
    glViewport(0, 0, width_, height_);
}

void RenderTexture::bindDefault(glm::ivec2 drawableSize) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, drawableSize.x, drawableSize.y);
}

std::vector<std::uint8_t> RenderTexture::readPixels() {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id);
    std::vector<std::uint8_t> gl(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
    // Rows must arrive without padding: under an alignment of 8, a row of 3 pixels (12 bytes)
    // would take 16 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, gl.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // GL rows run bottom to top.
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> out(gl.size());
    // Row 0 of the image is GL's last row: with a height of 4, y = 0 copies GL row 3.
    for (int y = 0; y < height_; ++y)
        std::memcpy(&out[row * static_cast<std::size_t>(y)],
                    &gl[row * static_cast<std::size_t>(height_ - 1 - y)], row);
    return out;
}

// Outside the target the result is transparent black. Inside, y is flipped: in a target 256 high,
// y = 0 reads GL row 255. Each call waits for the GPU, so readPixels() suits larger areas better.
glm::u8vec4 RenderTexture::pixel(int x, int y) {
    glm::u8vec4 p{0};
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return p;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, height_ - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p.x);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return p;
}

bool RenderTexture::savePng(const std::filesystem::path& file, std::string& error) {
    return writePng(file, width_, height_, readPixels(), error);
}

bool RenderTexture::writePng(const std::filesystem::path& file, int width, int height,
                             const std::vector<std::uint8_t>& rgba, std::string& error) {
    // The surface below reads width * height * 4 bytes straight from the vector, so a 2 x 3 image
    // must bring exactly 24.
    if (width < 1 || height < 1 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = fmt::format("cannot write {}: {} bytes are not {} x {} pixels", file.string(), rgba.size(),
                            width, height);
        return false;
    }
    // SDL borrows the pixels instead of copying them, so rgba has to outlive the surface;
    // SDL_FreeSurface() leaves them alone. The cast only satisfies SDL's signature, as saving just
    // reads.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height,
                                                        32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        error = fmt::format("cannot write {}: {}", file.string(), SDL_GetError());
        return false;
    }
    const int rc = IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        error = fmt::format("cannot write {}: {}", file.string(), IMG_GetError());
        return false;
    }
    return true;
}

} // namespace vb
