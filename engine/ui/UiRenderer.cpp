#include "engine/ui/UiRenderer.hpp"

#include "engine/core/Log.hpp"
#include "engine/render/GlDevice.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Sprite.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/TextLayout.hpp"
#include "engine/ui/UiOrder.hpp"

#include <epoxy/gl.h>
#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vb {

// Index:
//   --- Shaders ---      the one UI program (premultiplied colour × texture)
//   --- Set-up ---
//   --- Textures ---     sprites, the white texture, the font atlas
//   --- Frame ---        laying out texts, building the batch, drawing

// --- Shaders ---

namespace {

constexpr const char* kVertexBody = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aKind;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out float vKind;
void main() {
    vUv = aUv;
    vColor = aColor;
    vKind = aKind;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A vertex's kind says what its colour is multiplied by: the sprite texture
// (0), the glyph coverage of the font atlas (1) or nothing (2). Both
// textures are sampled always, outside any branch, so sampling stays
// well-defined where triangles of different kinds meet. Texture and vertex
// colour are straight; the output is premultiplied, for a blend that also
// composes correctly into a framebuffer with alpha.
constexpr const char* kFragmentBody = R"(
uniform sampler2D uTexture;
uniform sampler2D uGlyphs;
in vec2 vUv;
in vec4 vColor;
flat in float vKind;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 s = texture(uTexture, vUv);
    float g = texture(uGlyphs, vUv).r;
    vec4 t = vKind < 0.5 ? s : (vKind < 1.5 ? vec4(1.0, 1.0, 1.0, g) : vec4(1.0));
    fragColor = vec4(t.rgb * vColor.rgb, 1.0) * (t.a * vColor.a);
}
)";

std::string versionLine() {
    std::string v = GlDevice::versionLine() + "\n";
    if (GlDevice::isGles()) v += "precision mediump float;\n";
    return v;
}

unsigned compile(GLenum kind, const char* body, const char* name, std::string& error) {
    const std::string src = versionLine() + body;
    const char* text = src.c_str();
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = fmt::format("the UI {} shader does not compile: {}", name, log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

// --- Set-up ---

std::unique_ptr<UiRenderer> UiRenderer::create(std::string& error) {
    // Textures make their GL objects only on a context the device knows of;
    // the 3D renderer normally announced it already.
    if (!GlDevice::available()) GlDevice::contextCreated();
    std::unique_ptr<UiRenderer> r(new UiRenderer());
    const unsigned vs = compile(GL_VERTEX_SHADER, kVertexBody, "vertex", error);
    const unsigned fs = vs ? compile(GL_FRAGMENT_SHADER, kFragmentBody, "fragment", error) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return nullptr;
    }
    r->program_ = glCreateProgram();
    glAttachShader(r->program_, vs);
    glAttachShader(r->program_, fs);
    glLinkProgram(r->program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(r->program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(r->program_, sizeof log, nullptr, log);
        error = fmt::format("the UI shaders do not link: {}", log);
        return nullptr; // the destructor frees the program
    }
    r->screenLocation_ = glGetUniformLocation(r->program_, "uScreen");
    r->textureLocation_ = glGetUniformLocation(r->program_, "uTexture");
    r->glyphsLocation_ = glGetUniformLocation(r->program_, "uGlyphs");

    glGenVertexArrays(1, &r->vao_);
    glGenBuffers(1, &r->vbo_);
    glGenBuffers(1, &r->ibo_);
    glBindVertexArray(r->vao_);
    glBindBuffer(GL_ARRAY_BUFFER, r->vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r->ibo_);
    const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, kind)));
    glBindVertexArray(0);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &r->white_);
    glBindTexture(GL_TEXTURE_2D, r->white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // The atlas is one coverage channel, read as the glyph's alpha.
    glGenTextures(1, &r->atlas_);
    glBindTexture(GL_TEXTURE_2D, r->atlas_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return r;
}

UiRenderer::~UiRenderer() {
    if (white_) glDeleteTextures(1, &white_);
    if (atlas_) glDeleteTextures(1, &atlas_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
}

// --- Textures ---

unsigned UiRenderer::textureFor(const std::shared_ptr<Texture>& texture) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return 0;
    return texture->glId(); // 0 for a render target whose context is gone: drawn plain
}

void UiRenderer::uploadAtlas() {
    if (atlasVersion_ == fonts_.version()) return;
    atlasVersion_ = fonts_.version();
    const glm::ivec2 s = fonts_.size();
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (s != atlasSize_) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, s.x, s.y, 0, GL_RED, GL_UNSIGNED_BYTE, fonts_.pixels().data());
        atlasSize_ = s;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, s.x, s.y, GL_RED, GL_UNSIGNED_BYTE, fonts_.pixels().data());
    }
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
        const glm::mat4 m = toScreen * rt->localToRootMatrix();

        std::optional<SpriteBatch::Scissor> scissor;
        if (const std::optional<Rect>& clip = items[i].clip) {
            const glm::vec2 lo = glm::max(glm::floor(apply(toScreen, clip->min())), glm::vec2(0.f));
            const glm::vec2 hi = glm::min(glm::ceil(apply(toScreen, clip->max())), glm::vec2(size));
            if (hi.x <= lo.x || hi.y <= lo.y) continue; // clipped away
            scissor = SpriteBatch::Scissor(glm::ivec2(lo), glm::ivec2(hi - lo));
        }
        batch_.setScissor(scissor);

        // Local geometry to the screen; without a sprite texture a piece is plain.
        auto emit = [&](unsigned texture, UiVertex::Kind kind, glm::vec2 offset = {0, 0}) {
            if (kind == UiVertex::Sprite && texture == 0) kind = UiVertex::Solid;
            for (UiVertex& v : mesh_.vertices) {
                v.pos = apply(m, v.pos) + offset;
                v.kind = static_cast<float>(kind);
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
                // The atlas is uploaded from its top row (t = 0), so a glyph's
                // bottom edge has the larger t.
                const glm::vec2 top = glm::vec2(gl.atlasPos) / atlasSize;
                const glm::vec2 bottom = glm::vec2(gl.atlasPos + gl.atlasSize) / atlasSize;
                UiGeometry::quad(mesh_, gl.rect, {top.x, bottom.y, bottom.x - top.x, top.y - bottom.y},
                                 gl.color);
            }
            emit(0, UiVertex::Glyph, snap);
        }
    }
    draw(size);
}

void UiRenderer::draw(glm::ivec2 size) {
    if (batch_.batches().empty()) return;
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE),
                    blend = glIsEnabled(GL_BLEND), scissorOn = glIsEnabled(GL_SCISSOR_TEST);
    GLint blendSrcRgb = 0, blendDstRgb = 0, blendSrcA = 0, blendDstA = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcA);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstA);

    glViewport(0, 0, size.x, size.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(screenLocation_, static_cast<float>(size.x), static_cast<float>(size.y));
    glUniform1i(textureLocation_, 0);
    glUniform1i(glyphsLocation_, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.vertices().size() * sizeof(UiVertex)),
                 batch_.vertices().data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(batch_.indices().size() * sizeof(std::uint32_t)),
                 batch_.indices().data(), GL_STREAM_DRAW);
    for (const SpriteBatch::Batch& b : batch_.batches()) {
        if (b.scissor) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(b.scissor->x, b.scissor->y, b.scissor->z, b.scissor->w);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, b.texture ? static_cast<GLuint>(b.texture) : white_);
        glDrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(b.firstIndex) * sizeof(std::uint32_t)));
        ++stats_.drawCalls;
        stats_.triangles += static_cast<int>(b.indexCount / 3);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);

    auto restore = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
    restore(GL_DEPTH_TEST, depth);
    restore(GL_CULL_FACE, cull);
    restore(GL_BLEND, blend);
    restore(GL_SCISSOR_TEST, scissorOn);
    glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                        static_cast<GLenum>(blendSrcA), static_cast<GLenum>(blendDstA));
}

} // namespace vb
