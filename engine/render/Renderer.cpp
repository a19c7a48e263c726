/*
 * Draws a scene through one camera with OpenGL, to the window or to a RenderTexture. Both entry
 * points lead to renderCamera(), which fills a RenderContext, clears, collects the visible
 * components, and draws the opaque ones before the blended ones. Shaders are compiled on first use
 * and cached by name; the number atlas, the backdrop and the particle indices are also built once
 * and reused. GL state is shared by all the steps, so their order matters, and the pass ends by
 * resetting what the UI pass relies on. A current GL context is needed throughout.
 */
#include "engine/render/Renderer.hpp"

#include "engine/core/Current.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Scene.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/Material.hpp"
#include "engine/render/Mesh.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/NumberAtlas.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/RenderTexture.hpp"
#include "engine/render/VoxelBatch.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

namespace vb {

// Index:
//   --- Set-up ---
//   --- Camera pass ---
//   --- Meshes and materials ---
//   --- Particles ---

// --- Set-up ---

Renderer::Renderer() : Renderer(Options{}) {}

// The font is the one in the options, else one found in the resources, else the atlas's default.
// prepare() itself runs on this thread; just the callable it returns runs on the other one.
Renderer::Renderer(Options options) {
    GlDevice::contextCreated();
    versionLine_ = GlDevice::versionLine();
    std::string font = options.fontPath;
    if (font.empty() && Resources::current())
        if (auto f = Resources::current()->file("fonts/ui", {".ttf", ".otf"})) font = f->string();
    if (font.empty()) font = NumberAtlas::kDefaultFont;
    // The numbers' distance fields take a while and no page before the
    // colouring scene shows a tile: they are worked out on the side and the
    // texture is made when first asked for.
    atlasJob_ = std::async(std::launch::async, NumberAtlas::prepare(font, options.atlasSize));
    Log::info("renderer: shaders use \"{}\"", versionLine_);
}

const std::shared_ptr<Texture>& Renderer::numberAtlas() {
    if (atlas_) return atlas_;
    // Waits here if the job is still running. A future gives its result once, which the check of
    // atlas_ above ensures.
    NumberAtlas::Image img = atlasJob_.get();
    std::string error;
    atlas_ = Texture::fromPixels(img.size, img.size, img.rgba, error);
    if (!atlas_) {
        Log::error("renderer: the number atlas: {}", error);
        // White stands in for a failed atlas, so the pointer is set and
        // RenderContext::numberAtlas() can dereference it.
        atlas_ = Texture::white();
    }
    atlas_->setFilter(Texture::Filter::Mipmap);
    // Cells of 64 pixels stop at 8: below that the tiles have faded to their colour.
    atlas_->setMaxMipLevel(3);
    // Tiles are mostly seen at a slant: keep their numbers sharp across.
    atlas_->setAnisotropy(8.f);
    return atlas_;
}

// Programs and particle buffers are released before the context is declared lost.
Renderer::~Renderer() {
    shaders_.clear();
    particles_.release();
    GlDevice::contextLost();
}

Renderer* Renderer::current() { return Current<Renderer>::get(); }

// Compiles on first request and returns the cached program afterwards. The pointer holds until the
// registry's revision changes, because the next call then drops all programs; fetch it anew for
// each draw instead of storing it.
Shader* Renderer::shader(std::string_view name) {
    if (ShaderRegistry::revision() != shaderRevision_) {
        shaders_.clear();
        failed_.clear();
        shaderRevision_ = ShaderRegistry::revision();
    }
    if (auto it = shaders_.find(name); it != shaders_.end()) return it->second.get();
    // A failed name is remembered until the next revision, so a broken shader is not compiled and
    // logged again on every draw.
    if (failed_.count(name)) return nullptr;
    const ShaderSource* src = ShaderRegistry::find(name);
    std::unique_ptr<Shader> s;
    if (!src)
        Log::error("renderer: no shader named \"{}\"", name);
    else
        s = Shader::compile(src->name, src->vertex, src->fragment, versionLine_);
    if (!s) {
        failed_.emplace(name);
        return nullptr;
    }
    return shaders_.emplace(std::string(name), std::move(s)).first->second.get();
}

// --- Camera pass ---

namespace {

// Borrowed pointers sorted by kind, valid for a single pass while the scene stays unchanged.
struct Drawables {
    std::vector<MeshRenderer*> meshes;
    std::vector<VoxelBatch*> batches;
    std::vector<ParticleSystem*> particles;
};

// An inactive object hides its whole subtree, but a layer outside the mask hides just the object's
// own components: its children are still visited and tested by their own layer. The & 31 keeps the
// shift within the 32 bits of the mask, so layer 33 shares bit 1.
void collect(const GameObject& o, std::uint32_t mask, Drawables& out) {
    if (!o.activeInHierarchy()) return;
    if (mask & (1u << (static_cast<unsigned>(o.layer) & 31u))) {
        for (const auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* m = dynamic_cast<MeshRenderer*>(c.get()))
                out.meshes.push_back(m);
            else if (auto* b = dynamic_cast<VoxelBatch*>(c.get()))
                out.batches.push_back(b);
            else if (auto* p = dynamic_cast<ParticleSystem*>(c.get()))
                out.particles.push_back(p);
        }
    }
    for (const auto& ch : o.children())
        collect(*ch, mask, out);
}

// True while some root is not live yet, which render() takes as a reason to hold back its warning
// about a missing camera.
bool anyHeld(const Scene& scene) {
    for (const auto& root : scene.roots())
        if (!Scene::isLive(*root)) return true;
    return false;
}

} // namespace

void Renderer::render(Scene& scene, glm::ivec2 drawableSize) {
    RenderTexture::bindDefault(drawableSize);
    if (Camera* cam = Camera::main()) {
        renderCamera(scene, *cam, drawableSize);
    } else {
        // Behind a loading screen the scene's camera may not be made yet.
        if (!warnedNoCamera_ && !anyHeld(scene)) {
            Log::warning("renderer: no main camera, the 3D scene is not drawn");
            warnedNoCamera_ = true;
        }
        // Without a camera the frame is still cleared, or old contents could stay behind the UI.
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    RenderTexture::bindDefault(drawableSize);
}

// Can be called between other draws: framebuffer, viewport and the camera's pixel size are saved
// first and restored last, since renderCamera() overwrites them. The counters are not kept, so
// stats_ describes this pass afterwards.
void Renderer::renderToTexture(Scene& scene, Camera& camera, RenderTexture& target) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const glm::vec2 keep = camera.pixelSize();
    target.bind();
    renderCamera(scene, camera, target.size());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    camera.setPixelSize(keep);
}

void Renderer::renderCamera(Scene& scene, Camera& camera, glm::ivec2 size) {
    stats_ = {};
    camera.setPixelSize(glm::vec2(size));
    glViewport(0, 0, size.x, size.y);

    RenderContext ctx;
    ctx.renderer = this;
    ctx.stats = &stats_;
    ctx.view = camera.viewMatrix();
    ctx.projection = camera.projectionMatrix();
    // Read from right to left: world to view, then view to clip space.
    ctx.viewProjection = ctx.projection * ctx.view;
    const Transform* ct = camera.transform();
    ctx.cameraPosition = ct->position();
    ctx.cameraRight = ct->right();
    ctx.cameraUp = ct->up();
    // Without a main light the context keeps its defaults, whose light colour is black, so just
    // ambient and point lights remain.
    if (Light* light = Light::mainIn(scene)) {
        ctx.lightDirection = light->direction();
        ctx.lightColor = light->radiance();
    }
    for (const auto& root : scene.roots())
        for (Light* l : Scene::isLive(*root) ? root->getComponentsInChildren<Light>() : std::vector<Light*>{})
            if (l->type == Light::Type::Point && l->enabled() && l->radiance() != glm::vec3(0.f))
                ctx.pointLights.push_back({l->transform()->position(), l->radiance(), l->range});
    const Light::Ambient& amb = Light::ambient();
    if (amb.mode == Light::Ambient::Mode::Flat) {
        // Three equal colours make the ambient gradient constant, so shaders need no separate flat
        // mode.
        ctx.ambientSky = ctx.ambientEquator = ctx.ambientGround = glm::vec3(amb.color);
    } else {
        ctx.ambientSky = glm::vec3(amb.skyColor);
        ctx.ambientEquator = glm::vec3(amb.equatorColor);
        ctx.ambientGround = glm::vec3(amb.groundColor);
    }

    const glm::vec4 bg = camera.backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, bg.a);
    // glClear() obeys the depth mask: with writes off, the old depth values would survive and hide
    // new geometry.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (camera.backgroundGradient) drawBackdrop(ctx, camera);

    Drawables d;
    for (const auto& root : scene.roots())
        if (Scene::isLive(*root)) collect(*root, cullingMask, d);

    // Opaque: depth-tested and written, clockwise front faces.
    glEnable(GL_DEPTH_TEST);
    // LEQUAL lets a surface at exactly the stored depth pass, so coplanar geometry drawn later
    // shows on top.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    std::vector<std::pair<float, MeshRenderer*>> transparent;
    for (MeshRenderer* m : d.meshes) {
        if (!m->mesh || !m->sharedMaterial) continue;
        const glm::mat4 model = m->transform()->localToWorldMatrix();
        if (m->sharedMaterial->transparent()) {
            const glm::vec3 centre = glm::vec3(model * glm::vec4(m->mesh->boundsCenter(), 1.f));
            // Blended meshes wait until all opaque ones are in the depth buffer. The distance is
            // taken to the centre of the bounds, so large or intersecting meshes are ordered as
            // wholes.
            transparent.emplace_back(glm::length(centre - ctx.cameraPosition), m);
            continue;
        }
        drawMesh(ctx, *m->mesh, *m->sharedMaterial, model);
    }
    glEnable(GL_CULL_FACE); // a mesh may have turned it off
    for (VoxelBatch* b : d.batches) {
        // Prepared once here; drawTransparent() further down runs on the same state.
        b->prepare(b->time());
        b->drawOpaque(ctx);
    }

    // Transparent: blended, depth-tested but not written, far to near.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    // Far meshes come first: 5 away is drawn before 3 away. At equal distance the lower
    // sortingOrder goes first and the higher one ends up on top; full ties keep scene order.
    std::stable_sort(transparent.begin(), transparent.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second->sortingOrder < b.second->sortingOrder;
    });
    for (auto& [dist, m] : transparent)
        drawMesh(ctx, *m->mesh, *m->sharedMaterial, m->transform()->localToWorldMatrix());
    // The last mesh may have left additive blending or culling off, so both are set again for the
    // batches.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    for (VoxelBatch* b : d.batches)
        b->drawTransparent(ctx);
    // Particles come last and in their own order, unsorted. They do not write depth, so they
    // cannot cut holes into each other.
    glDisable(GL_CULL_FACE);
    for (ParticleSystem* p : d.particles)
        drawParticles(ctx, *p);

    // Leave a clean state for the UI pass.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
    glUseProgram(0);
    GlDevice::checkErrors("the 3D pass");
}

// --- Meshes and materials ---

void Renderer::applyMaterial(const Shader& s, const Material& m) {
    const ShaderSource* src = m.shaderSource();
    int unit = 0;
    auto bindTexture = [&](std::string_view name, const std::shared_ptr<Texture>& t) {
        // An unused sampler takes no texture unit. A missing texture becomes white, which leaves a
        // colour multiplied by it unchanged.
        const int loc = s.uniform(name);
        if (loc < 0) return;
        (t ? *t : *Texture::white()).bind(unit);
        glUniform1i(loc, unit++);
    };
    if (src) {
        for (const ShaderProperty& p : src->properties) {
            switch (p.kind) {
            case ShaderProperty::Kind::Float:
                glUniform1f(s.uniform(p.name), m.getFloat(p.name));
                break;
            case ShaderProperty::Kind::Color: {
                const glm::vec4 c = m.getColor(p.name);
                glUniform4fv(s.uniform(p.name), 1, &c.x);
                break;
            }
            case ShaderProperty::Kind::Texture:
                bindTexture(p.name, m.getTexture(p.name));
                break;
            }
        }
    }
    // Values a shader reads without declaring them (game shaders, fallbacks).
    for (const auto& [name, v] : m.floats())
        if (!src || !src->property(name)) glUniform1f(s.uniform(name), v);
    for (const auto& [name, c] : m.colors())
        if (!src || !src->property(name)) glUniform4fv(s.uniform(name), 1, &c.x);
    for (const auto& [name, t] : m.textures())
        if (!src || !src->property(name)) bindTexture(name, t);
    // Covers a program that samples _MainTex although neither the source nor the material provides
    // it; otherwise it would read whatever is bound to unit 0.
    if (s.uniform("_MainTex") >= 0 && !m.getTexture("_MainTex") && !(src && src->property("_MainTex")))
        bindTexture("_MainTex", nullptr);
    glUniform4f(s.uniform("_MainTex_ST"), m.textureScale.x, m.textureScale.y, m.textureOffset.x,
                m.textureOffset.y);
}

void Renderer::drawMesh(const RenderContext& ctx, Mesh& mesh, const Material& material,
                        const glm::mat4& model) {
    Shader* s = shader(material.shaderName());
    // A material whose shader is missing or broken still shows, unlit.
    if (!s) s = shader(ShaderRegistry::kUnlit);
    if (!s) return;
    // Binds the mesh's buffers and returns its index count; an empty mesh ends here and is not
    // counted as a draw.
    const int count = mesh.bind();
    if (count == 0) return;
    // Must precede the uniform calls below, which write to the current program.
    s->use();
    ctx.applyCommon(*s, model);
    if (s->uniform("uPointLightCount") >= 0) {
        // The lights that reach the mesh's bounds, as a sphere in world space.
        const Mesh::Bounds& b = mesh.bounds();
        const glm::vec3 centre = glm::vec3(model * glm::vec4(b.center(), 1.f));
        // The largest axis scale widens the sphere: a 2 x 2 x 2 box has a half diagonal of about
        // 1.73, and a scale of (1, 3, 1) makes that about 5.2.
        const float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                      glm::length(glm::vec3(model[2]))});
        ctx.applyPointLights(*s, ctx.pointLightsFor(centre, glm::length(b.size()) * 0.5f * scale));
    }
    applyMaterial(*s, material);
    // Culling and blending are set for each mesh, so nothing leaks from the one before. The blend
    // function has no effect in the opaque pass, where blending is off.
    if (material.cull == Material::Cull::Off)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    if (material.blend == Material::Blend::Additive)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mesh.draw(count);
    ctx.countDraw(count / 3);
}

// --- Backdrop ---

void Renderer::drawBackdrop(const RenderContext& ctx, const Camera& camera) {
    if (!backdrop_) {
        // A quad over the whole view in clip space, just inside the far plane:
        // drawn with the inverse view-projection as its model, it lands there
        // whatever the camera does.
        constexpr float kFar = 0.9999f;
        backdrop_ = std::make_unique<Mesh>();
        backdrop_->setPositions({{-1.f, -1.f, kFar}, {1.f, -1.f, kFar}, {1.f, 1.f, kFar}, {-1.f, 1.f, kFar}});
        backdrop_->setNormals(std::vector<glm::vec3>(4, glm::vec3(0.f, 0.f, -1.f)));
        backdrop_->setUv({{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}});
        backdrop_->setTriangles({0, 1, 2, 0, 2, 3});
        backdropMaterial_ = std::make_unique<Material>(ShaderRegistry::kUnlit);
        backdropMaterial_->cull = Material::Cull::Off;
    }
    const glm::vec4 bottom = camera.backgroundColor, top = camera.backgroundTop;
    // Set on each call, as cameras can differ in colours: the first two corners are the bottom
    // edge, the last two the top.
    backdrop_->setColors({bottom, bottom, top, top});
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // applyCommon() multiplies viewProjection by this inverse, which cancels to the identity up to
    // rounding. The corners stay at depth 0.9999 in clip space, just nearer than the cleared 1, so
    // they pass the test.
    drawMesh(ctx, *backdrop_, *backdropMaterial_, glm::inverse(ctx.viewProjection));
    // The opaque set-up that follows does not touch the mask, so without this line meshes would
    // not write depth.
    glDepthMask(GL_TRUE);
}

// --- Particles ---

namespace {

// One quad corner as uploaded: 3 + 2 + 4 floats. kParticleLayout repeats these sizes, so a changed
// field must be changed there too.
struct ParticleVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;
};

// Camera-facing quads in world space carry no normal of their own.
const VertexLayout kParticleLayout{sizeof(ParticleVertex),
                                   {{0, 3, VertexAttribute::Type::Float, offsetof(ParticleVertex, position)},
                                    {1, 0, VertexAttribute::Type::Float, 0, {0.f, 0.f, -1.f, 0.f}},
                                    {2, 2, VertexAttribute::Type::Float, offsetof(ParticleVertex, uv)},
                                    {3, 4, VertexAttribute::Type::Float, offsetof(ParticleVertex, color)}}};

} // namespace

void Renderer::drawParticles(const RenderContext& ctx, ParticleSystem& ps) {
    const auto& parts = ps.particles();
    if (parts.empty()) return;
    Shader* s = shader(ShaderRegistry::kParticle);
    if (!s) return;
    // Quads face the camera: corners along its right and up axes.
    std::vector<ParticleVertex> v;
    v.reserve(parts.size() * 4);
    // Half-unit offsets make p.size the full edge length, and adding 0.5 turns the same corner
    // into its texture coordinate, from (0, 0) to (1, 1).
    const glm::vec2 corners[4] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
    for (const auto& p : parts) {
        const glm::vec4 c = ps.colorOf(p);
        for (const glm::vec2& k : corners)
            v.push_back({p.position + (ctx.cameraRight * k.x + ctx.cameraUp * k.y) * p.size, k + 0.5f, c});
    }
    // The quads' indices never change: they are made anew only when more
    // quads are needed than ever before (or the context is new).
    if (!particles_.ready()) particleQuads_ = 0;
    particles_.setVertices(std::span<const ParticleVertex>(v), kParticleLayout,
                           GeometryBuffer::Usage::Stream);
    if (parts.size() > particleQuads_) {
        // At least doubles, so a slowly growing system does not rebuild its indices each frame:
        // with 100 quads present and 120 needed, 200 are made. The draw below still uses just the
        // living particles' share.
        particleQuads_ = std::max(parts.size(), particleQuads_ * 2);
        std::vector<std::uint32_t> idx;
        idx.reserve(particleQuads_ * 6);
        // Quad q owns vertices 4q to 4q + 3: q = 2 gives 8, 9, 10 and 8, 10, 11.
        for (std::uint32_t q = 0; q < particleQuads_; ++q)
            for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                idx.push_back(q * 4 + i);
        particles_.setIndices(idx, GeometryBuffer::Usage::Static);
    }
    s->use();
    // The corners are already in world space, so the model matrix is the identity.
    ctx.applyCommon(*s, glm::mat4(1.f));
    // A neutral tint and texture transform: the colour comes from colorOf() through the vertices.
    s->set("_Color", glm::vec4(1.f));
    s->set("_MainTex_ST", glm::vec4(1.f, 1.f, 0.f, 0.f));
    (ps.texture ? *ps.texture : *Texture::white()).bind(0);
    s->set("_MainTex", 0);
    // Chosen per system: additive particles brighten what lies behind them, the others cover it by
    // their alpha.
    glBlendFunc(GL_SRC_ALPHA, ps.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    const auto count = static_cast<int>(parts.size() * 6);
    particles_.bind();
    particles_.draw(0, count);
    ctx.countDraw(count / 3);
    GeometryBuffer::unbind();
}

} // namespace vb
