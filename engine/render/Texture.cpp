/*
 * Keeps an image as bytes on the CPU and brings a GL texture in line with it only when it is used.
 * Making, loading and replacing pixels touch no GL, and the setters just record a value and mark
 * the parameters dirty. bind then uploads if the GL object is not owned or the pixels changed, and
 * applies the parameters after that, because each upload marks them dirty again. An empty pixel
 * vector marks an adopted texture, whose image lives only in GL and cannot be uploaded again from
 * here.
 */
#include "engine/render/Texture.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace vb {

namespace {

std::size_t bytesPerPixel(Texture::Format f) {
    return f == Texture::Format::R8 ? 1 : 4;
}

} // namespace

bool Texture::checkSize(int width, int height, std::size_t bytes, Format format, std::string& error) {
    // The sides are checked before the casts below, where a negative one would turn into a huge
    // unsigned number. With both at the limit the product is 8192 x 8192 x 4 = 268435456 bytes.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        error = fmt::format("a texture of {} x {} pixels: each side must be 1..{}", width, height, kMaxSide);
        return false;
    }
    const std::size_t need =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bytesPerPixel(format);
    if (bytes != need) {
        error = fmt::format("a texture of {} x {} pixels needs {} bytes, got {}", width, height, need, bytes);
        return false;
    }
    return true;
}

std::shared_ptr<Texture> Texture::fromPixels(int width, int height, std::span<const std::uint8_t> pixels,
                                             std::string& error, Format format) {
    if (!checkSize(width, height, pixels.size(), format, error)) return nullptr;
    // The constructor is private, which std::make_shared could not reach.
    std::shared_ptr<Texture> t(new Texture());
    t->width_ = width;
    t->height_ = height;
    t->format_ = format;
    t->pixels_.assign(pixels.begin(), pixels.end());
    return t;
}

bool Texture::setPixels(int width, int height, std::span<const std::uint8_t> pixels, std::string& error) {
    // Only adopted textures are empty: fromPixels accepts no side below 1, so its result holds at
    // least one byte.
    if (pixels_.empty()) {
        error = "a render target's colour has no pixels to replace";
        return false;
    }
    // Checked against the format fixed at creation, and before any member changes, so a refusal
    // leaves the texture as it was.
    if (!checkSize(width, height, pixels.size(), format_, error)) return false;
    width_ = width;
    height_ = height;
    pixels_.assign(pixels.begin(), pixels.end());
    pixelsDirty_ = true;
    return true;
}

std::shared_ptr<Texture> Texture::load(const std::filesystem::path& file, std::string& error) {
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) {
        error = fmt::format("cannot read the image {}: {}", file.string(), IMG_GetError());
        return nullptr;
    }
    // RGBA32 means the bytes r, g, b, a in memory order on any machine, which is the layout of
    // Rgba8.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) {
        error = fmt::format("cannot convert the image {}: {}", file.string(), SDL_GetError());
        return nullptr;
    }
    std::vector<std::uint8_t> rgba;
    // For a size out of range nothing is copied; rgba stays empty and fromPixels below refuses the
    // size and words the error.
    if (s->w >= 1 && s->h >= 1 && s->w <= kMaxSide && s->h <= kMaxSide) {
        const std::size_t row = static_cast<std::size_t>(s->w) * 4;
        rgba.resize(row * static_cast<std::size_t>(s->h));
        SDL_LockSurface(s);
        // Copied row by row because the surface's pitch may be longer than width x 4 bytes, while
        // our rows are packed.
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
    // Made once, on the first call, and shared by every caller, so a filter or wrap set on it
    // holds for all of them.
    static const std::shared_ptr<Texture> w = [] {
        std::string unused;
        const std::uint8_t px[4] = {255, 255, 255, 255};
        return fromPixels(1, 1, px, unused);
    }();
    return w;
}

// Leaves pixels_ empty, which is how the other methods recognise an adopted texture. The
// destructor deletes the handle, so the caller must not.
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
    // Only a real change counts: setting the same filter again costs no GL calls and no new
    // mipmaps at the next bind.
    if (f != filter_) parametersDirty_ = true;
    filter_ = f;
}

void Texture::setWrap(Wrap w) {
    if (w != wrap_) parametersDirty_ = true;
    wrap_ = w;
}

void Texture::setMaxMipLevel(int level) {
    // Level 0 is the full-size image and higher levels are smaller; a negative level becomes 0.
    maxMipLevel_ = std::max(0, level);
    parametersDirty_ = true;
}

void Texture::setAnisotropy(float samples) {
    anisotropy_ = std::max(1.f, samples);
    parametersDirty_ = true;
}

// Makes the GL texture, or refreshes it after setPixels; leaves it bound.
void Texture::upload() {
    // True for the first upload and also when the old handle is no longer owned; either way the
    // new object has no storage yet.
    const bool fresh = !GlDevice::owns(handle_);
    if (fresh) handle_ = GlDevice::createTexture();
    glBindTexture(GL_TEXTURE_2D, handle_.id);
    // GL's first row is at t = 0, the bottom of the image: upload bottom up.
    const std::size_t row = static_cast<std::size_t>(width_) * bytesPerPixel(format_);
    std::vector<std::uint8_t> flipped(pixels_.size());
    // With 3 rows, row 0 of the copy takes image row 2, row 1 stays and row 2 takes row 0.
    for (int y = 0; y < height_; ++y)
        std::memcpy(&flipped[row * static_cast<std::size_t>(y)],
                    &pixels_[row * static_cast<std::size_t>(height_ - 1 - y)], row);
    const GLenum layout = format_ == Format::R8 ? GL_RED : GL_RGBA;
    // GL expects rows padded to 4 bytes by default; an R8 image 3 pixels wide has rows of 3 and
    // would be read skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Writing in place needs existing storage of the same size; otherwise glTexImage2D allocates
    // it anew.
    if (!fresh && width_ == uploadedWidth_ && height_ == uploadedHeight_) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, layout, GL_UNSIGNED_BYTE, flipped.data());
    } else {
        const GLint internal = format_ == Format::R8 ? GL_R8 : GL_RGBA8;
        glTexImage2D(GL_TEXTURE_2D, 0, internal, width_, height_, 0, layout, GL_UNSIGNED_BYTE,
                     flipped.data());
    }
    uploadedWidth_ = width_;
    uploadedHeight_ = height_;
    pixelsDirty_ = false;
    // Only level 0 was written, so applyParameters must run to rebuild the mipmaps, and a fresh
    // object has none of our settings.
    parametersDirty_ = true;
}

void Texture::applyParameters() {
    // Adopted textures get no mipmaps here, so the Mipmap filter falls back to linear for them; a
    // mipmap filter without its levels would leave the texture incomplete.
    const bool mip = filter_ == Filter::Mipmap && !pixels_.empty();
    const GLint mag = filter_ == Filter::Nearest ? GL_NEAREST : GL_LINEAR;
    const GLint min = filter_ == Filter::Nearest ? GL_NEAREST : mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    const GLint wrap = wrap_ == Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (mip) {
        // Set before glGenerateMipmap, which builds levels only up to this one.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, std::min(maxMipLevel_, 1000));
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    // Core since GL 4.6; before it, the same enums through the extensions.
    if (anisotropy_ > 1.f && (epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
                              epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))) {
        GLfloat most = 1.f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        // Capped at what the driver offers: 16 asked where it allows 8 gives 8.
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy_, most));
    }
    parametersDirty_ = false;
}

void Texture::bind(int unit) {
    // The unit is chosen first, since glBindTexture and the parameter calls act on the active one.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    if (!GlDevice::owns(handle_)) {
        if (pixels_.empty()) { // an adopted texture whose context is gone
            glBindTexture(GL_TEXTURE_2D, 0);
            return;
        }
        upload();
    } else if (pixelsDirty_) {
        upload();
    } else {
        glBindTexture(GL_TEXTURE_2D, handle_.id);
    }
    if (parametersDirty_) applyParameters();
}

void Texture::unbind(int unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, 0);
}

unsigned Texture::glId() {
    if ((!GlDevice::owns(handle_) || pixelsDirty_) && !pixels_.empty()) {
        // upload leaves this texture bound, so the active unit's earlier binding is saved and put
        // back; asking for the id does not disturb the caller's state.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        upload();
        applyParameters();
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
    return handle_.id;
}

} // namespace vb
