#pragma once
// UiRenderer: draws every canvas of the scene over the 3D picture, in the
// order of UiOrder: images (sprites, plain rectangles, sliced and filled),
// raw images, and texts from the font atlas (with their outlines), each
// scroll view's content clipped to its viewport with the scissor test and
// the content of an elliptic Mask cut to its ellipse. A pressed Button's
// tree draws shrunk and darkened (Button::pressedScale, pressedShade). The canvases on the UI
// roots take the drawable size as their screen size, so the 1080 × 1920
// layout scales by min(width / 1080, height / 1920).
//
//   std::string error;
//   auto ui = UiRenderer::create(error);           // with the window's GL context current
//   rt.onRender.add([&] { renderer3d.render(rt.scene, size); ui->render(rt.scene, size); });
//
// It draws through engine/render: the registry's "Voxbloom/UI" program
// (OpenGL 3.3 core; it also compiles as GLES 3.0), one GeometryBuffer
// streamed every frame, Textures for the sprites (uploaded when first drawn),
// Texture::white() for plain pieces and a one-channel Texture for the font
// atlas, and GlState for the switches: it leaves depth testing, face
// culling, blending and scissoring as it found them. It must be destroyed
// while its context is current.

#include "engine/core/Scene.hpp"
#include "engine/render/GeometryBuffer.hpp"
#include "engine/render/Shader.hpp"
#include "engine/ui/FontAtlas.hpp"
#include "engine/ui/SpriteBatch.hpp"
#include "engine/ui/UiGeometry.hpp"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace vb {

class Texture;

class UiRenderer {
public:
    // Needs a current GL context; nullptr with `error` filled when its shaders
    // do not build.
    static std::unique_ptr<UiRenderer> create(std::string& error);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Draws the UI into the bound framebuffer of `drawableSize` pixels.
    void render(Scene& scene, glm::ivec2 drawableSize);

    FontAtlas& fonts() { return fonts_; }

    struct Stats {
        int drawCalls = 0;
        int triangles = 0;
    };
    // What the last render drew.
    const Stats& stats() const { return stats_; }

private:
    UiRenderer() = default;
    // The batch's handle for a sprite texture; 0 when it is drawn plain.
    std::uint64_t textureFor(const std::shared_ptr<Texture>& texture);
    void uploadAtlas();
    void draw(glm::ivec2 size);

    FontAtlas fonts_;
    SpriteBatch batch_;
    UiGeometry::Mesh mesh_;
    Stats stats_;
    std::unique_ptr<Shader> shader_;
    unsigned shaderRevision_ = 0;
    GeometryBuffer buffer_;
    std::shared_ptr<Texture> atlas_;
    std::uint64_t atlasVersion_ = 0;
};

} // namespace vb
