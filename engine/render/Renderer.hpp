#pragma once
// Renderer: draws the 3D scene with OpenGL. The engine makes one with its window
// (Engine::openWindow; headless runs have none: no game logic needs it) and
// the app calls render() once a frame; the UI pass draws over it afterwards.
//
//   Renderer& renderer = *engine.renderer();              // a GL context is current
//   rt.onRender.add([&] {
//       renderer.render(rt.scene, window->drawableSize()); // 3D: cubes, tiles, meshes, particles
//       uiRenderer.render(rt.scene, window->drawableSize()); // then the UI on top
//   });
//
// One camera pass: the camera is sized to the target, the target is cleared
// with its background colour, then everything active in the hierarchy on a
// layer of `cullingMask` is drawn, depth-tested: opaque mesh renderers and the
// voxel batches' cubes and tiles, then transparent mesh renderers far to near,
// the batches' bursts and the particle systems, blended. The main light is the
// first enabled directional Light in the scene; the ambient is
// Light::ambient(). Shaders that take point lights (the story shader) get, for
// each mesh, the switched-on point lights that reach its bounds, strongest
// first, up to Light::kMaxPointLights.

#include "engine/render/GeometryBuffer.hpp"
#include "engine/render/Material.hpp"
#include "engine/render/Mesh.hpp"
#include "engine/render/NumberAtlas.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/Shader.hpp"
#include "engine/render/Texture.hpp"

#include <glm/glm.hpp>

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace vb {

class Camera;
class Material;
class Mesh;
class ParticleSystem;
class RenderTexture;
class Scene;

class Renderer {
public:
    struct Options {
        // The font of the tile numbers; empty: "fonts/ui.ttf" of the assets if
        // there is one, else the system's DejaVu Sans Bold.
        std::string fontPath;
        int atlasSize = 512;
    };

    // A GL context must be current (Window::open made one) and stay so until
    // the renderer is destroyed, before the window.
    Renderer();
    explicit Renderer(Options options);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The app's call: the main camera (Camera::main()) into the window's
    // framebuffer of drawableSize pixels. Without a main camera the frame is
    // cleared black. Afterwards the window's framebuffer is bound with the
    // whole viewport, depth test, culling and blending off: ready for the UI.
    void render(Scene& scene, glm::ivec2 drawableSize);
    // A camera into the framebuffer bound now, of `size` pixels.
    void renderCamera(Scene& scene, Camera& camera, glm::ivec2 size);
    // A camera into a render target (icons, thumbnails, tests).
    void renderToTexture(Scene& scene, Camera& camera, RenderTexture& target);

    // The compiled program of a registered shader; nullptr (logged once) for
    // an unknown name or one that does not compile.
    Shader* shader(std::string_view name);
    // The tiles' 8 × 8 number atlas: its fields are worked out on another
    // thread from start-up; the first call waits for them and makes the texture.
    const std::shared_ptr<Texture>& numberAtlas();
    // Draw calls and triangles of the last camera pass.
    const RenderStats& lastPass() const { return stats_; }

    // Layers drawn: bit n for layer n.
    std::uint32_t cullingMask = 0xFFFFFFFFu;

    // The running engine's renderer (Engine::openWindow made it), or nullptr
    // (headless).
    static Renderer* current();

private:
    void drawMesh(const RenderContext& ctx, Mesh& mesh, const Material& material, const glm::mat4& model);
    void applyMaterial(const Shader& shader, const Material& material);
    void drawParticles(const RenderContext& ctx, ParticleSystem& ps);
    // The camera's gradient backdrop, at the far end of the depth range.
    void drawBackdrop(const RenderContext& ctx, const Camera& camera);

    std::future<NumberAtlas::Image> atlasJob_;
    std::shared_ptr<Texture> atlas_;
    std::map<std::string, std::unique_ptr<Shader>, std::less<>> shaders_;
    std::set<std::string, std::less<>> failed_;
    unsigned shaderRevision_ = 0;
    std::string versionLine_;
    RenderStats stats_;
    GeometryBuffer particles_;
    std::size_t particleQuads_ = 0;
    bool warnedNoCamera_ = false;
    std::unique_ptr<Mesh> backdrop_;
    std::unique_ptr<Material> backdropMaterial_;
};

} // namespace vb
