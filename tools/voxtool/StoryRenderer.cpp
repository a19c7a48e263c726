/*
 * Turns story templates into PNG files with the engine's own renderer, in a hidden window. run()
 * opens one engine over a scratch store and passes the ids one by one to renderStory(), which
 * parses a template, strips it to its look, builds it under a tilted pivot and shoots it in
 * colour, then in grey. A shot is read back from a render texture, cropped and fitted to card
 * size; with a views folder set, uncropped framings are written too. The stories share one scene,
 * so one must be gone before the next is built. A failed id goes into the report and the loop
 * carries on.
 */
#include "tools/voxtool/StoryRenderer.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/RenderTexture.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SceneTemplate.hpp"
#include "engine/runtime/Engine.hpp"
#include "tools/voxtool/ScratchFolder.hpp"
#include "game/coloring/Thumbnails.hpp"

#include <fmt/format.h>

#include <memory>

namespace vb::voxtool {

namespace fs = std::filesystem;

namespace {

constexpr float kGrey = 0.15f;

// What shows of a node: its transform, mesh, lights and children, without
// the game's components (the tool runs no story) and with every node active
// (every mode revealed); particle systems stay, but nothing plays them.
void keepLook(SceneTemplate::Node& n) {
    n.components.clear();
    n.active = true;
    // Switched off rather than removed: a running animation could move the node during the frame
    // that runs before the shots.
    if (n.animation) n.animation->enabled = false;
    for (SceneTemplate::Node& c : n.children)
        keepLook(c);
}

// One picture of the scene through the camera, rows top first.
std::optional<Picture> shoot(Scene& scene, Camera& camera, int width, int height, glm::vec4 background,
                             std::string& error) {
    Renderer* renderer = Renderer::current();
    if (!renderer) {
        error = "there is no renderer";
        return std::nullopt;
    }
    // create() is handed the error text, so a null target returns without a message being added
    // here.
    std::unique_ptr<RenderTexture> target = RenderTexture::create(width, height, error);
    if (!target) return std::nullopt;
    // One camera serves shots of different shapes, a square capture and then 540x960 or 1280x720,
    // so size and background are set again before each render.
    camera.setPixelSize({static_cast<float>(width), static_cast<float>(height)});
    camera.backgroundColor = background;
    renderer->renderToTexture(scene, camera, *target);
    return Picture{width, height, target->readPixels()};
}

// The picture cut to what is not background, the background transparent.
Picture cropped(const Picture& p) {
    const std::vector<bool> bg = Thumbnails::background(p);
    // The box starts inside out, so the first foreground pixel sets all four sides. With no such
    // pixel maxX stays -1, which is the test for an empty picture below.
    int minX = p.width, minY = p.height, maxX = -1, maxY = -1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (!bg[static_cast<std::size_t>(y * p.width + x)]) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    const Picture cut = Thumbnails::cutOut(p, bg);
    // An all-background picture has no box (the width below would come out negative), so it goes
    // back at full size.
    if (maxX < 0) return cut;
    // Both bounds are inclusive, hence the +1: minX 100 and maxX 299 give 200 columns. Rows are
    // copied whole at four bytes a pixel, up to one pixel past maxX.
    Picture out{maxX - minX + 1, maxY - minY + 1, {}};
    for (int y = minY; y <= maxY; ++y)
        out.rgba.insert(out.rgba.end(), cut.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * p.width + minX) * 4,
                        cut.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * p.width + maxX + 1) * 4);
    return out;
}

// Grey or colour, as the story switches its whole diorama.
void setLook(GameObject& story, bool colour) {
    // The value is written to the shared material and stays there until the next call, so both
    // looks set it outright instead of relying on a default.
    for (MeshRenderer* r : story.getComponentsInChildren<MeshRenderer>(true))
        if (r->sharedMaterial) r->sharedMaterial->setFloat("_WhiteScale", colour ? 1.f : kGrey);
    for (Light* l : story.getComponentsInChildren<Light>(true))
        l->setEnabled(colour);
}

bool renderStory(Engine& engine, const StoryRenderer::Options& o, int id, StoryRenderer::Report& report,
                 std::string& error) {
    const std::string name = fmt::format("stories_complete/story_{}", id);
    Resources resources(o.assets);
    const std::optional<std::string> text = resources.text(name);
    if (!text) {
        error = fmt::format("{}: no such template in {}", name, o.assets.string());
        return false;
    }
    std::optional<SceneTemplate> t = SceneTemplate::parse(*text, fmt::format("story_{}.json", id), error);
    if (!t) return false;
    // The page's background for the views: the story's top theme colour.
    glm::vec4 theme{0.8f, 0.8f, 0.8f, 1.f};
    // Must come before keepLook(), which clears the root's components and the theme colour with
    // them.
    if (const auto it = t->root.components.find("Story"); it != t->root.components.end()) {
        // A missing themeColor yields a null value, which fails is_array() and leaves the light
        // grey above. The fourth entry is required but not used: alpha is fixed at 1.
        const nlohmann::json& c = it->second.value("themeColor", nlohmann::json());
        if (c.is_array() && c.size() == 4 && c[0].is_number() && c[1].is_number() && c[2].is_number())
            theme = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), 1.f};
    }
    keepLook(t->root);

    Scene& scene = engine.runtime.scene;
    GameObject* cameraObj = scene.createObject("story camera");
    Camera* camera = cameraObj->addComponent<Camera>();
    cameraObj->transform()->setPosition({0.f, 0.f, -StoryRenderer::kCameraDistance});
    GameObject* pivot = scene.createObject("story pivot");
    pivot->transform()->setLocalEulerAngles({-StoryRenderer::kTilt, 0.f, 0.f});
    GameObject* story = t->instantiate(scene, pivot, error);
    if (!story) {
        destroy(cameraObj);
        destroy(pivot);
        return false;
    }
    engine.runtime.runFrame(); // everything wakes

    bool ok = true;
    // A failure leaves the loop by break, not by return, so the camera and pivot are still
    // destroyed below.
    for (const bool colour : {true, false}) {
        setLook(*story, colour);
        std::optional<Picture> shot =
            shoot(scene, *camera, o.captureSize, o.captureSize, {0.f, 0.f, 0.f, 1.f}, error);
        if (!shot) {
            ok = false;
            break;
        }
        const fs::path file = StoryRenderer::cardFile(o.out, id, colour);
        if (!Thumbnails::writePng(file, Thumbnails::fit(cropped(*shot), StoryRenderer::kCardSide), error)) {
            ok = false;
            break;
        }
        // Listed only once written, so a story that fails halfway still reports the files it did
        // produce.
        report.written.push_back(file);
        if (o.views.empty()) continue;
        // The page's framing: the story's own background colour behind it.
        for (const glm::ivec2 size : {glm::ivec2(540, 960), glm::ivec2(1280, 720)}) {
            std::optional<Picture> view = shoot(scene, *camera, size.x, size.y, theme, error);
            if (!view) {
                // This break ends only the loop over view sizes; the other look is still tried,
                // and ok stays false.
                ok = false;
                break;
            }
            const fs::path vf =
                o.views / fmt::format("story_{}_{}_{}x{}.png", id, colour ? "colour" : "grey", size.x, size.y);
            if (!Thumbnails::writePng(vf, *view, error)) {
                ok = false;
                break;
            }
            report.written.push_back(vf);
        }
    }
    destroy(cameraObj);
    destroy(pivot);
    engine.runtime.runFrame(); // the story goes before the next one is built
    return ok;
}

} // namespace

fs::path StoryRenderer::cardFile(const fs::path& out, int storyId, bool colour) {
    return out / "mode_icons" / fmt::format("story_{}{}.png", storyId, colour ? "" : "_gray");
}

bool StoryRenderer::run(const Options& o, const std::vector<int>& storyIds, Report& report) {
    // Declared before the store and the engine, so it is destroyed after them; both are given
    // paths inside this folder.
    ScratchFolder scratch("voxtool-stories");
    if (scratch.path.empty()) {
        report.errors.push_back("cannot make a scratch folder for the game's data");
        return false;
    }
    std::string error;
    std::unique_ptr<KeyValueStore> store = KeyValueStore::open(scratch.path / Engine::kStoreFile, {}, error);
    if (!store) {
        report.errors.push_back(error);
        return false;
    }
    Engine engine({.paths = {scratch.path, scratch.path / "config", scratch.path / "cache"},
                   .assets = o.assets,
                   .store = std::move(store)});
    if (!engine.openWindow({.width = 540, .height = 960, .title = "voxtool stories", .hidden = true}, error)) {
        report.errors.push_back(
            fmt::format("no GL window ({}); on a machine without a display run it under xvfb-run", error));
        return false;
    }
    // A soft sky over the diorama, as the story page lights it.
    Light::ambient().setGradient({0.62f, 0.64f, 0.7f, 1.f}, {0.52f, 0.52f, 0.52f, 1.f}, {0.36f, 0.34f, 0.32f, 1.f});
    bool ok = true;
    for (int id : storyIds) {
        // The error text is reused from story to story, so it is copied into the report before the
        // next one can overwrite it.
        if (!renderStory(engine, o, id, report, error)) {
            report.errors.push_back(error);
            ok = false;
        }
    }
    return ok;
}

} // namespace vb::voxtool
