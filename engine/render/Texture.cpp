#include "engine/render/Texture.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace vb {

std::shared_ptr<Texture> Texture::fromPixels(int width, int height, std::span<const std::uint8_t> rgba,
                                             std::string& error) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        error = fmt::format("a texture of {} x {} pixels: each side must be 1..{}", width, height, kMaxSide);
        return nullptr;
    }
    const std::size_t need = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (rgba.size() != need) {
        error = fmt::format("a texture of {} x {} pixels needs {} bytes, got {}", width, height, need,
                            rgba.size());
        return nullptr;
    }
    std::shared_ptr<Texture> t(new Texture());
    t->width_ = width;
    t->height_ = height;
    t->pixels_.assign(rgba.begin(), rgba.end());
    return t;
}

std::shared_ptr<Texture> Texture::load(const std::filesystem::path& file, std::string& error) {
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) {
        error = fmt::format("cannot read the image {}: {}", file.string(), IMG_GetError());
        return nullptr;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) {
        error = fmt::format("cannot convert the image {}: {}", file.string(), SDL_GetError());
        return nullptr;
    }
    std::vector<std::uint8_t> rgba;
    if (s->w >= 1 && s->h >= 1 && s->w <= kMaxSide && s->h <= kMaxSide) {
        const std::size_t row = static_cast<std::size_t>(s->w) * 4;
        rgba.resize(row * static_cast<std::size_t>(s->h));
        SDL_LockSurface(s);
        for (int y = 0; y < s->h; ++y)
            std::memcpy(&rgba[row * static_cast<std::size_t>(y)],
                        static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch,
                        row);
        SDL_UnlockSurface(s);
    }
    const int w = s->w, h = s->h;
    SDL_FreeSurface(s);
    auto t = fromPixels(w, h, rgba, error);
    if (!t) error = fmt::format("{}: {}", file.string(), error);
    return t;
}

const std::shared_ptr<Texture>& Texture::white() {
    static const std::shared_ptr<Texture> w = [] {
        std::string unused;
        const std::uint8_t px[4] = {255, 255, 255, 255};
        return fromPixels(1, 1, px, unused);
    }();
    return w;
}

std::shared_ptr<Texture> Texture::adopt(GlHandle handle, int width, int height) {
    std::shared_ptr<Texture> t(new Texture());
    t->width_ = width;
    t->height_ = height;
    t->handle_ = handle;
    return t;
}

Texture::~Texture() {
    GlDevice::deleteTexture(handle_);
}

void Texture::setFilter(Filter f) {
    if (f != filter_) parametersDirty_ = true;
    filter_ = f;
}

void Texture::setWrap(Wrap w) {
    if (w != wrap_) parametersDirty_ = true;
    wrap_ = w;
}

void Texture::setMaxMipLevel(int level) {
    maxMipLevel_ = std::max(0, level);
    parametersDirty_ = true;
}

void Texture::upload() {
    handle_ = GlDevice::createTexture();
    glBindTexture(GL_TEXTURE_2D, handle_.id);
    // GL's first row is at t = 0, the bottom of the image: upload bottom up.
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> flipped(pixels_.size());
    for (int y = 0; y < height_; ++y)
        std::memcpy(&flipped[row * static_cast<std::size_t>(y)],
                    &pixels_[row * static_cast<std::size_t>(height_ - 1 - y)], row);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    parametersDirty_ = true;
}

void Texture::applyParameters() {
    const bool mip = filter_ == Filter::Mipmap && !pixels_.empty();
    const GLint mag = filter_ == Filter::Nearest ? GL_NEAREST : GL_LINEAR;
    const GLint min = filter_ == Filter::Nearest ? GL_NEAREST : mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    const GLint wrap = wrap_ == Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (mip) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, std::min(maxMipLevel_, 1000));
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    parametersDirty_ = false;
}

void Texture::bind(int unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    if (!GlDevice::owns(handle_)) {
        if (pixels_.empty()) { // an adopted texture whose context is gone
            glBindTexture(GL_TEXTURE_2D, 0);
            return;
        }
        upload();
    } else {
        glBindTexture(GL_TEXTURE_2D, handle_.id);
    }
    if (parametersDirty_) applyParameters();
}

unsigned Texture::glId() {
    if (!GlDevice::owns(handle_) && !pixels_.empty()) {
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        upload();
        applyParameters();
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
    return handle_.id;
}

} // namespace vb
