/*
 * Translates each pipeline setting straight into GL calls and keeps no copy of the state, so Saved
 * has to ask GL for the values it later puts back.
 */
#include "engine/render/GlState.hpp"

#include <epoxy/gl.h>

namespace vb {

namespace {

void enable(GLenum cap, bool on) {
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

} // namespace

void GlState::setBlend(Blend blend) {
    enable(GL_BLEND, blend != Blend::Off);
    switch (blend) {
    case Blend::Off:
        // Only the switch changes here; the blend function set earlier stays in GL.
        break;
    case Blend::Alpha:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case Blend::Premultiplied:
        // The source already carries its alpha, hence the factor of one: colour 0.25 with alpha
        // 0.5 over 0.5 gives 0.25 + 0.5 × 0.5 = 0.5.
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case Blend::Additive:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    }
}

void GlState::setDepthTest(bool on) {
    enable(GL_DEPTH_TEST, on);
}

void GlState::setCulling(bool on) {
    enable(GL_CULL_FACE, on);
}

void GlState::setScissor(std::optional<glm::ivec4> rect) {
    enable(GL_SCISSOR_TEST, rect.has_value());
    if (rect) glScissor(rect->x, rect->y, rect->z, rect->w);
}

void GlState::setViewport(glm::ivec2 size) {
    glViewport(0, 0, size.x, size.y);
}

GlState::Saved::Saved()
    : depth_(glIsEnabled(GL_DEPTH_TEST)), cull_(glIsEnabled(GL_CULL_FACE)), blend_(glIsEnabled(GL_BLEND)),
      scissor_(glIsEnabled(GL_SCISSOR_TEST)) {
    glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb_);
    glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb_);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha_);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha_);
}

GlState::Saved::~Saved() {
    enable(GL_DEPTH_TEST, depth_);
    enable(GL_CULL_FACE, cull_);
    enable(GL_BLEND, blend_);
    enable(GL_SCISSOR_TEST, scissor_);
    // The function is restored even if blending was off, since GL keeps it apart from the switch
    // and later code may enable blending alone.
    glBlendFuncSeparate(static_cast<GLenum>(srcRgb_), static_cast<GLenum>(dstRgb_),
                        static_cast<GLenum>(srcAlpha_), static_cast<GLenum>(dstAlpha_));
}

} // namespace vb
