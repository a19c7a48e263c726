#pragma once
// GlState: the switches of the GL pipeline a pass sets (depth test, face
// culling, blending, the scissor rectangle, the viewport) by what they are
// for, and a scope that puts them back as it found them. A pass that draws
// over another's picture (the UI over the 3D scene, an overlay over the UI)
// leaves the state as it was.
//
//   GlState::Saved keep;                              // restored when it ends
//   GlState::setViewport(size);
//   GlState::setDepthTest(false);
//   GlState::setBlend(GlState::Blend::Premultiplied);
//   GlState::setScissor(glm::ivec4(x, y, width, height));
//
// A context must be current for all of it.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <optional>

namespace vb {

class GlState {
public:
    enum class Blend {
        Off,
        // Straight colours: src × a + dst × (1 − a).
        Alpha,
        // Premultiplied colours, for colour and alpha alike: src + dst × (1 − a),
        // which also composes correctly into a target with alpha.
        Premultiplied,
        // Light added: src × a + dst.
        Additive,
    };

    static void setBlend(Blend blend);
    static void setDepthTest(bool on);
    static void setCulling(bool on);
    // Drawing clipped to x, y (lower left, pixels), width, height; nullopt: not clipped.
    static void setScissor(std::optional<glm::ivec4> rect);
    // The whole target of `size` pixels.
    static void setViewport(glm::ivec2 size);

    // Saves depth test, culling, blending with its function and scissoring
    // on construction and restores them on destruction.
    class Saved {
    public:
        Saved();
        ~Saved();
        Saved(const Saved&) = delete;
        Saved& operator=(const Saved&) = delete;

    private:
        bool depth_, cull_, blend_, scissor_;
        int srcRgb_ = 0, dstRgb_ = 0, srcAlpha_ = 0, dstAlpha_ = 0;
    };
};

} // namespace vb
