// The loading scene: the game's title and its voxel flower over a warm
// backdrop, and the progress bar under them. It is made of a few images and
// two texts, so that its first frame needs the UI shader and the title font
// only; the main scene is built behind it (mainSceneSteps), held back until
// it is complete. The main scene's start-up cover ("loadingBg") is the same
// art with the bar full, so the hand-over does not show.

#include "game/scene/MainScene.hpp"
#include "game/scene/SceneKit.hpp"

#include "engine/runtime/Runtime.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiArt.hpp"
#include "game/pages/Loading.hpp"

#include <memory>

namespace vb {

using namespace scenekit;

namespace {

constexpr glm::vec4 kBackdrop{0.99f, 0.95f, 0.89f, 1.f};
// Over the main canvas and its layers while both are up (the frame the main
// scene is let in).
constexpr int kLoadingOrder = 100;

// A flower of nine cubes, each a face with its darker side under it, as the
// colouring scene's cubes look from the front.
void buildFlower(Scene& s, GameObject* parent) {
    constexpr float kCell = 92.f, kPitch = 100.f, kSide = 16.f;
    const glm::vec4 petal{0.97f, 0.49f, 0.55f, 1.f}, heart{1.f, 0.8f, 0.3f, 1.f}, leaf{0.45f, 0.72f, 0.42f, 1.f};
    struct Cube {
        int col, row;
        glm::vec4 color;
    };
    // Columns -2..2, rows from the top; the stem leans on a leaf.
    const Cube cubes[] = {{0, 0, petal},  {-1, 1, petal}, {0, 1, heart}, {1, 1, petal}, {0, 2, petal},
                          {0, 3, leaf},   {-1, 4, leaf},  {0, 4, leaf},  {1, 3, leaf}};
    GameObject* flower = element(s, "flower", parent, {5 * kPitch, 5 * kPitch}, {0.5f, 0.5f}, {0.f, 360.f});
    for (const Cube& c : cubes) {
        const glm::vec2 at{c.col * kPitch, (2 - c.row) * kPitch};
        const glm::vec4 shade{c.color.r * 0.72f, c.color.g * 0.72f, c.color.b * 0.72f, 1.f};
        GameObject* side = element(s, "side", flower, {kCell, kCell}, {0.5f, 0.5f}, at + glm::vec2(0.f, -kSide));
        Image* sideImage = image(side, shade);
        sideImage->setSprite(UiArt::kRoundedRect);
        sideImage->type = Image::Type::Sliced;
        GameObject* face = element(s, "face", flower, {kCell, kCell}, {0.5f, 0.5f}, at);
        Image* faceImage = image(face, c.color);
        faceImage->setSprite(UiArt::kRoundedRect);
        faceImage->type = Image::Type::Sliced;
    }
    // The number of the heart's colour, as on a tile still to colour.
    Text* one = text(element(s, "number", flower, {kCell, kCell}, {0.5f, 0.5f}, {0.f, kPitch}), "1", 56.f,
                     {0.45f, 0.3f, 0.1f, 1.f});
    one->bold = true;
}

} // namespace

Slider* buildLoadingArt(Scene& s, GameObject* parent) {
    GameObject* bg = fullScreen(s, "bg", parent);
    image(bg, kBackdrop); // it holds every touch while it is up
    GameObject* art = element(s, "art", parent, {1080.f, 1920.f});
    buildFlower(s, art);
    Text* title = text(element(s, "title", art, {1000.f, 170.f}, {0.5f, 0.5f}, {0.f, -10.f}), "Voxbloom", 132.f, kInk);
    title->bold = true;
    text(element(s, "tagline", art, {1000.f, 70.f}, {0.5f, 0.5f}, {0.f, -110.f}), "Colour by number, layer by layer",
         44.f, {kInk.r, kInk.g, kInk.b, 0.7f});
    GameObject* bar = element(s, "slider", art, {640.f, 34.f}, {0.5f, 0.5f}, {0.f, -420.f});
    Image* track = panelImage(bar, {0.9f, 0.85f, 0.8f, 1.f});
    track->raycastTarget = false;
    GameObject* fill = s.createObject<RectTransform>("fill", bar);
    RectTransform* fillRect = rectOf(fill);
    fillRect->anchorMin = {0.f, 0.f};
    fillRect->anchorMax = {0.f, 1.f};
    fillRect->pivot = {0.f, 0.5f};
    fillRect->setSizeDelta({0.f, 0.f});
    panelImage(fill, kAccent)->raycastTarget = false;
    auto* slider = bar->addComponent<Slider>();
    slider->interactable = false;
    slider->fillRect = fillRect;
    slider->setValue(0.f);
    return slider;
}

Loading* buildLoadingScene(Runtime& rt, std::function<void()> onMainActivated) {
    Scene& scene = rt.scene;
    std::vector<SceneLoad::Step> steps = mainSceneSteps(scene);
    // The services first and at once: the launch count logs to the analytics
    // service, and the rest of the main scene asks them as it is built.
    steps.front().run();
    steps.erase(steps.begin());

    GameObject* root = scene.createObject<RectTransform>("loading");
    auto* canvas = root->addComponent<Canvas>();
    canvas->setScreenSize(Canvas::kReferenceSize);
    canvas->sortingOrder = kLoadingOrder;
    Slider* bar = buildLoadingArt(scene, root);
    auto shared = std::make_shared<std::vector<SceneLoad::Step>>(std::move(steps));
    return addWired<Loading>(root, true, [&](Loading& l) {
        l.slider = bar;
        l.scene = root;
        l.loadMain = [&rt, shared, onMainActivated] {
            auto load = std::make_unique<SceneLoad>(rt, std::move(*shared));
            if (onMainActivated) load->onActivated.add(onMainActivated);
            return load;
        };
    });
}

} // namespace vb
