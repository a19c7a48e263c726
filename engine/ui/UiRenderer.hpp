#pragma once
// UiRenderer: draws every canvas of the scene over the 3D picture, in the
// order of UiOrder: images (sprites, plain rectangles, sliced and filled),
// raw images, and texts from the font atlas, each scroll view's content
// clipped to its viewport with the scissor test. The canvases on the UI
// roots take the drawable size as their screen size, so the 1080 × 1920
// layout scales by min(width / 1080, height / 1920).
//
//   std::string error;
//   auto ui = UiRenderer::create(error);           // with the window's GL context current
//   rt.onRender.add([&] { renderer3d.render(rt.scene, size); ui->render(rt.scene, size); });
//
// OpenGL 3.3 core; the shaders also compile as GLES 3.0. Textures upload
// themselves when first drawn (engine/render's Texture); the renderer owns
// only its program, buffers, a white pixel and the font atlas, and must be
// destroyed while its context is current. It leaves depth testing, face
// culling, blending and scissoring switched as it found them.

#include "engine/core/Scene.hpp"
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
    unsigned textureFor(const std::shared_ptr<Texture>& texture);
    void uploadAtlas();
    void draw(glm::ivec2 size);

    FontAtlas fonts_;
    SpriteBatch batch_;
    UiGeometry::Mesh mesh_;
    Stats stats_;
    unsigned program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    int screenLocation_ = -1, textureLocation_ = -1, glyphsLocation_ = -1;
    unsigned white_ = 0, atlas_ = 0;
    std::uint64_t atlasVersion_ = 0;
    glm::ivec2 atlasSize_{0};
};

} // namespace vb
