#include "engine/ui/UiRenderer.hpp"

#include "engine/core/Log.hpp"
#include "engine/render/GlDevice.hpp"
#include "engine/render/GlState.hpp"
#include "engine/render/ShaderRegistry.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Sprite.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/TextLayout.hpp"
#include "engine/ui/UiOrder.hpp"

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vb {

// Index:
//   --- Set-up ---       the registry's UI program, the vertex layout, the atlas texture
//   --- Textures ---     sprites and the font atlas
//   --- Frame ---        laying out texts, building the batch, drawing

// --- Set-up ---

namespace {

const VertexLayout kUiLayout{sizeof(UiVertex),
                             {{0, 2, VertexAttribute::Type::Float, offsetof(UiVertex, pos)},
                              {1, 2, VertexAttribute::Type::Float, offsetof(UiVertex, uv)},
                              {2, 4, VertexAttribute::Type::Float, offsetof(UiVertex, color)},
                              {3, 1, VertexAttribute::Type::Float, offsetof(UiVertex, kind)}}};

std::unique_ptr<Shader> compileUiShader() {
    const ShaderSource* src = ShaderRegistry::find(ShaderRegistry::kUi);
    if (!src) {
        Log::error("ui: no shader named \"{}\"", ShaderRegistry::kUi);
        return nullptr;
    }
    return Shader::compile(src->name, src->vertex, src->fragment, GlDevice::versionLine());
}

} // namespace

std::unique_ptr<UiRenderer> UiRenderer::create(std::string& error) {
    // Textures make their GL objects only on a context the device knows of;
    // the 3D renderer normally announced it already.
    if (!GlDevice::available()) GlDevice::contextCreated();
    std::unique_ptr<UiRenderer> r(new UiRenderer());
    r->shader_ = compileUiShader();
    if (!r->shader_) {
        error = fmt::format("the UI shader {} does not build (the log has the driver's words)",
                            ShaderRegistry::kUi);
        return nullptr;
    }
    r->shaderRevision_ = ShaderRegistry::revision();
    // The atlas is one coverage channel, read as the glyph's alpha; linear,
    // clamped to its edges (Texture's defaults).
    const glm::ivec2 s = r->fonts_.size();
    r->atlas_ = Texture::fromPixels(s.x, s.y, r->fonts_.pixels(), error, Texture::Format::R8);
    if (!r->atlas_) return nullptr;
    r->atlasVersion_ = r->fonts_.version();
    return r;
}

UiRenderer::~UiRenderer() = default;

// --- Textures ---

std::uint64_t UiRenderer::textureFor(const std::shared_ptr<Texture>& texture) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return 0;
    // No GL texture: a render target whose context is gone, drawn plain.
    if (texture->glId() == 0) return 0;
    // The batch's handle is the texture itself, alive in its sprite or raw
    // image for the whole frame.
    return reinterpret_cast<std::uintptr_t>(texture.get());
}

void UiRenderer::uploadAtlas() {
    if (atlasVersion_ == fonts_.version()) return;
    atlasVersion_ = fonts_.version();
    const glm::ivec2 s = fonts_.size();
    std::string error;
    if (!atlas_->setPixels(s.x, s.y, fonts_.pixels(), error)) Log::error("ui: the font atlas: {}", error);
}

// --- Frame ---

namespace {

// Canvas space to screen pixels.
glm::mat4 canvasToScreen(const Canvas& c) {
    const glm::vec2 half = c.screenSize() * 0.5f;
    const float s = c.scaleFactor();
    return glm::scale(glm::translate(glm::mat4(1.f), glm::vec3(half, 0.f)), glm::vec3(s, s, 1.f));
}

glm::vec2 apply(const glm::mat4& m, glm::vec2 p) {
    return glm::vec2(m * glm::vec4(p, 0.f, 1.f));
}

// A pressed button's tree shrinks about the button's centre (canvas space).
glm::mat4 pressedIn(const Button* b) {
    const RectTransform* rt = b ? dynamic_cast<const RectTransform*>(b->transform()) : nullptr;
    if (!rt) return glm::mat4(1.f);
    const glm::vec2 c = rt->rootRect().center();
    const float k = b->pressedScale;
    return glm::translate(glm::scale(glm::translate(glm::mat4(1.f), glm::vec3(c, 0.f)), glm::vec3(k, k, 1.f)),
                          glm::vec3(-c, 0.f));
}

} // namespace

void UiRenderer::render(Scene& scene, glm::ivec2 size) {
    stats_ = {};
    if (size.x <= 0 || size.y <= 0) return;
    for (Canvas* c : UiOrder::canvases(scene))
        if (c->screenSize() != glm::vec2(size)) c->setScreenSize(glm::vec2(size));
    const std::vector<UiOrder::Item> items = UiOrder::items(scene);

    // Texts first, all of them: laying out may grow or refill the atlas, and
    // texture coordinates are only final once every glyph of the frame is in.
    std::vector<std::optional<TextLayout>> layouts(items.size());
    auto layOut = [&] {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (const auto* t = dynamic_cast<const Text*>(items[i].graphic))
                if (const RectTransform* rt = t->rectTransform(); rt && t->color.a > 0)
                    layouts[i] = TextLayout::build(*t, rt->rect(), items[i].canvas->scaleFactor(), fonts_);
    };
    layOut();
    if (fonts_.overflowed()) {
        fonts_.reset();
        layOut();
    }
    uploadAtlas();

    batch_.clear();
    const glm::vec2 atlasSize = glm::vec2(fonts_.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        Graphic* g = items[i].graphic;
        const RectTransform* rt = g->rectTransform();
        if (!rt || g->color.a <= 0) continue;
        const glm::mat4 toScreen = canvasToScreen(*items[i].canvas);
        const glm::mat4 toRoot = rt->localToRootMatrix();
        const glm::mat4 m = toScreen * pressedIn(items[i].pressed) * toRoot;
        const float shade = items[i].pressed ? items[i].pressed->pressedShade : 1.f;
        // An elliptic mask above: its ellipse in this element's own space.
        std::vector<glm::vec2> ellipse;
        if (const RectTransform* e = items[i].ellipse) {
            const glm::mat4 toLocal = glm::inverse(toRoot) * e->localToRootMatrix();
            for (glm::vec2 p : UiGeometry::ellipse(e->rect())) ellipse.push_back(apply(toLocal, p));
        }

        std::optional<SpriteBatch::Scissor> scissor;
        if (const std::optional<Rect>& clip = items[i].clip) {
            const glm::vec2 lo = glm::max(glm::floor(apply(toScreen, clip->min())), glm::vec2(0.f));
            const glm::vec2 hi = glm::min(glm::ceil(apply(toScreen, clip->max())), glm::vec2(size));
            if (hi.x <= lo.x || hi.y <= lo.y) continue; // clipped away
            scissor = SpriteBatch::Scissor(glm::ivec2(lo), glm::ivec2(hi - lo));
        }
        batch_.setScissor(scissor);

        // Local geometry to the screen; without a sprite texture a piece is plain.
        auto emit = [&](std::uint64_t texture, UiVertex::Kind kind, glm::vec2 offset = {0, 0}) {
            if (kind == UiVertex::Sprite && texture == 0) kind = UiVertex::Solid;
            if (!ellipse.empty()) UiGeometry::clipToConvex(mesh_, ellipse);
            for (UiVertex& v : mesh_.vertices) {
                v.pos = apply(m, v.pos) + offset;
                v.kind = static_cast<float>(kind);
                v.color = glm::vec4(glm::vec3(v.color) * shade, v.color.a);
            }
            batch_.add(texture, mesh_.vertices, mesh_.indices);
            mesh_.clear();
        };
        mesh_.clear();
        if (const auto* img = dynamic_cast<const Image*>(g)) {
            const std::shared_ptr<Sprite> s = img->spriteAsset();
            const glm::vec2 spriteSize = s ? glm::vec2(s->size()) : glm::vec2(0.f);
            UiGeometry::image(mesh_, *img, rt->rect(), spriteSize, s ? s->border : glm::vec4(0.f));
            emit(textureFor(s ? s->texture() : nullptr), UiVertex::Sprite);
        } else if (const auto* raw = dynamic_cast<const RawImage*>(g)) {
            UiGeometry::quad(mesh_, rt->rect(), raw->texture ? raw->uvRect : Rect{0, 0, 1, 1}, raw->color);
            emit(textureFor(raw->texture), UiVertex::Sprite);
        } else if (layouts[i]) {
            const TextLayout& l = *layouts[i];
            // Unrotated texts start on a whole pixel, so their glyphs stay sharp.
            glm::vec2 snap{0.f};
            if (std::abs(m[1][0]) < 1e-6f && std::abs(m[0][1]) < 1e-6f) {
                const glm::vec2 o = apply(m, rt->rect().min());
                snap = glm::round(o) - o;
            }
            for (const TextLayout::Underline& u : l.underlines)
                UiGeometry::quad(mesh_, u.rect, {0, 0, 1, 1}, u.color);
            emit(0, UiVertex::Solid, snap);
            for (const TextLayout::Glyph& gl : l.glyphs) {
                // Atlas rows count down from the top and the texture's t up
                // from the bottom (Texture): a glyph's lower edge is at
                // t = 1 - (its lowest row) / height.
                const glm::vec2 lo = glm::vec2(gl.atlasPos) / atlasSize;
                const glm::vec2 extent = glm::vec2(gl.atlasSize) / atlasSize;
                UiGeometry::quad(mesh_, gl.rect, {lo.x, 1.f - lo.y - extent.y, extent.x, extent.y}, gl.color);
            }
            emit(0, UiVertex::Glyph, snap);
        }
    }
    draw(size);
}

void UiRenderer::draw(glm::ivec2 size) {
    if (batch_.batches().empty()) return;
    // A replaced registry source is taken up; a broken one keeps the old program.
    if (ShaderRegistry::revision() != shaderRevision_) {
        shaderRevision_ = ShaderRegistry::revision();
        if (std::unique_ptr<Shader> s = compileUiShader()) shader_ = std::move(s);
    }
    const GlState::Saved keep;
    GlState::setViewport(size);
    GlState::setDepthTest(false);
    GlState::setCulling(false);
    GlState::setBlend(GlState::Blend::Premultiplied);
    shader_->use();
    shader_->set("uScreen", glm::vec2(size));
    shader_->set("uTexture", 0);
    shader_->set("uGlyphs", 1);
    atlas_->bind(1);
    buffer_.upload(batch_.vertices(), kUiLayout, batch_.indices(), GeometryBuffer::Usage::Stream);
    buffer_.bind();
    for (const SpriteBatch::Batch& b : batch_.batches()) {
        GlState::setScissor(b.scissor);
        Texture* t = reinterpret_cast<Texture*>(static_cast<std::uintptr_t>(b.texture));
        (t ? *t : *Texture::white()).bind(0);
        buffer_.draw(static_cast<int>(b.firstIndex), static_cast<int>(b.indexCount));
        ++stats_.drawCalls;
        stats_.triangles += static_cast<int>(b.indexCount / 3);
    }
    GeometryBuffer::unbind();
    Shader::useNone();
    Texture::unbind(1);
    Texture::unbind(0);
}

} // namespace vb
