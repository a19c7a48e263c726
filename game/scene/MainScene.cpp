#include "game/scene/MainScene.hpp"
#include "game/scene/SceneKit.hpp"
#include "game/scene/SceneParts.hpp"

#include "engine/render/Light.hpp"
#include "engine/render/VoxelBatch.hpp"
#include "engine/render/VoxelLook.hpp"

#include "engine/core/Prefab.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/UiArt.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Text.hpp"
#include "game/coloring/CameraController.hpp"
#include "game/coloring/ColoringLight.hpp"
#include "game/coloring/ColorPinController.hpp"
#include "game/coloring/PixelBuilderManager.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/effects/CoinCounterHost.hpp"
#include "game/coloring/Finish.hpp"
#include "engine/platform/Resources.hpp"
#include "game/pages/CanvasScreenAutoFix.hpp"
#include "game/pages/HomePageManager.hpp"
#include "game/pages/ModelImporter.hpp"
#include "game/pages/PageManager.hpp"
#include "game/pages/PagesColoringHost.hpp"
#include "game/coloring/PlayPanel.hpp"
#include "game/effects/QuilletCoinController.hpp"
#include "game/pages/SaveFailureNotice.hpp"
#include "game/pages/StoryPageManager.hpp"
#include "game/pages/SwitchPagesManager.hpp"
#include "game/pages/TipsManager.hpp"
#include "game/pages/TopicPageManager.hpp"
#include "game/services/OvixADManager.hpp"
#include "game/services/StatisticsController.hpp"
#include "game/story/ResourcesManager.hpp"
#include "game/story/StoreReview.hpp"

#include <cmath>
#include <memory>

// Index:
//   --- Services ---      the single-instance services every page calls
//   --- Pin template ---
//   --- The 3D scene ---  camera and model rig
//   --- Pages ---
//   --- Coin counter ---  the balance over the play panel and the finish screen
//   --- Main scene ---    the order the parts are built in

namespace vb {

using namespace scenekit;

namespace {

// --- Services ---

// First, so that everything built after it can log, ask for videos and read
// the story tables while it wakes.
void addServices(GameObject* services) {
    // The player's state store takes its first-use steps (the camera table,
    // the one-time removal of an outdated record) before anything is written
    // to the store: whatever the loading scene or the driver writes stays.
    PixelBuilderModel::DeleteSomeModels();
    services->addComponent<StatisticsController>();
    services->addComponent<OvixADManager>();
    services->addComponent<ResourcesManager>();
    // The rating is never asked in an installation's first session.
    StoreReview::countSession();
}

// --- Pin template ---

// A rounded square face in the palette colour with its number, and its
// pattern over it when colour-blind play is on; the halo
// around it while it is the selected one, and the done mark over it once its
// number is coloured everywhere (ColorPinController).
GameObject* buildPin(Scene& s, GameObject* parent) {
    constexpr float kSide = 178.f;
    GameObject* pin = element(s, "color pin", parent, {kSide, kSide}, {0.f, 0.5f});
    panelImage(pin, {1.f, 1.f, 1.f, 1.f});
    pin->addComponent<Button>();
    // The number's pattern over the face, for colour-blind play (off until
    // the setting is on).
    GameObject* patternLayer = fullScreen(s, "pattern", pin);
    Image* patternVeil = image(patternLayer, {0.f, 0.f, 0.f, 0.f});
    patternVeil->raycastTarget = false;
    patternLayer->setActive(false);
    // A faint contour, so that a white pin stands out from the strip too. The
    // halo's clear middle is the face: it darkens only around it.
    GameObject* contour = element(s, "contour", pin, glm::vec2(kSide + 48.f));
    Image* edge = image(contour, {0.1f, 0.08f, 0.16f, 0.16f});
    edge->setSprite(UiArt::kHalo);
    edge->type = Image::Type::Sliced;
    edge->raycastTarget = false;
    GameObject* shadow = element(s, "shadow", pin, glm::vec2(kSide + 48.f));
    Image* halo = image(shadow, {0.1f, 0.08f, 0.16f, 0.5f});
    halo->setSprite(UiArt::kHalo);
    halo->type = Image::Type::Sliced;
    halo->raycastTarget = false;
    shadow->setActive(false);
    Text* number = text(fullScreen(s, "label", pin), "1", 76.f);
    number->bold = true;
    number->outlineWidth = 5.f;
    GameObject* used = fullScreen(s, "Used", pin);
    Image* mark = image(used, {0.f, 0.f, 0.f, 1.f});
    mark->setSprite(UiArt::kDoneMark);
    mark->raycastTarget = false;
    used->setActive(false);
    auto* controller = pin->addComponent<ColorPinController>();
    controller->Used = mark;
    controller->shadow = shadow;
    controller->pattern = patternVeil;
    return pin;
}

// --- The 3D scene ---

struct Rig {
    GameObject* root;
    Transform* rotateFlage;
    Transform* shapeParentTrans;
    Transform* shapes;
    VoxelBatch* cells;
    GameObject* plane;
    GameObject* propUsing;
    GameObject* finishEffect;
};

GameObject* buildCamera(Scene& s) {
    GameObject* cam = s.createObject("Main Camera");
    auto* camera = cam->addComponent<Camera>();
    camera->setPixelSize(Canvas::kReferenceSize);
    // At the default distance of 180 a 24-cell model fills the width and a
    // cell is about 19 pixels high on a 960-pixel screen.
    camera->fieldOfView = ColoringLight::kFieldOfView;
    auto* controller = cam->addComponent<CameraController>();
    controller->changeCamera(controller->distance());
    return cam;
}

Rig buildRig(Scene& s) {
    Rig rig{};
    rig.root = s.createObject("coloring");
    GameObject* tilt = s.createObject("rotateFlage", rig.root);
    GameObject* turn = s.createObject("shapeParentTrans", tilt);
    GameObject* centre = s.createObject("shapes", turn);
    rig.plane = s.createObject("plane", centre);
    rig.plane->setActive(false);
    rig.propUsing = s.createObject("prop_Using", rig.root);
    rig.propUsing->setActive(false);
    rig.finishEffect = s.createObject("modelFinisheEff", rig.root);
    rig.finishEffect->setActive(false);
    tilt->transform()->setPosition({0.f, 3.f, 0.f});
    rig.rotateFlage = tilt->transform();
    rig.shapeParentTrans = turn->transform();
    rig.shapes = centre->transform();
    // The cells live in the batch on `shapes`, also in headless runs, which
    // only never draw it.
    rig.cells = centre->addComponent<VoxelBatch>();
    // With the narrow lens a cell is about 19 pixels high at the entry
    // distance of 180: numbers stay readable up to about 220 and give way to
    // the colours as the player zooms out beyond it.
    rig.cells->fadeStart = 220.f;
    rig.cells->fadeEnd = 320.f;
    ColoringLight::add(s, tilt);
    return rig;
}

// --- Pages ---

struct Pages {
    GameObject* home;
    GameObject* topic;
    GameObject* story;
    GameObject* achievement;
    GameObject* bottomBtns;
    Finish* finish;
    StoryPageParts storyParts;
};

// The tab bar along the bottom edge, as wide as the screen, its three tabs
// in the middle.
GameObject* buildBottomBar(Scene& s, GameObject* canvas) {
    GameObject* bar = element(s, "bottom btns", canvas, {0.f, 200.f}, {0.5f, 0.f});
    rectOf(bar)->anchorMin.x = 0.f;
    rectOf(bar)->anchorMax.x = 1.f;
    GameObject* shade = element(s, "shade", bar, {0.f, 40.f}, {0.5f, 1.f}, {0.f, 20.f});
    rectOf(shade)->anchorMin.x = 0.f;
    rectOf(shade)->anchorMax.x = 1.f;
    Image* edge = image(shade, {0.f, 0.f, 0.f, 0.12f});
    edge->setSprite(UiArt::kSoftShadow);
    edge->type = Image::Type::Sliced;
    edge->raycastTarget = false;
    // The bar's face after its shade, so that the shade shows above the bar only.
    image(fullScreen(s, "bg", bar));
    struct Tab {
        const char* name;
        const char* label;
        std::string_view icon;
        float x;
    };
    // Where the page manager's four-slot layout puts them on the reference
    // screen; it lays them out again for the window's shape.
    const Tab tabs[] = {{"topic btn", "Topics", UiArt::kBrush, -390.f},
                        {"work btn", "Stories", UiArt::kStar, -130.f},
                        {"achieve btn", "Achievements", UiArt::kCoin, 130.f}};
    for (const Tab& t : tabs) {
        GameObject* b = element(s, t.name, bar, {220.f, 180.f}, {0.5f, 0.5f}, {t.x, 0.f});
        image(b, {1.f, 1.f, 1.f, 0.f}); // the whole tab takes the tap
        b->addComponent<Button>();
        // The selected page's mark: a soft tint behind the icon and label.
        GameObject* shadow = element(s, "shadow", b, {210.f, 170.f});
        Image* mark = image(shadow, {kAccent.r, kAccent.g, kAccent.b, 0.16f});
        mark->setSprite(UiArt::kRoundedRect);
        mark->type = Image::Type::Sliced;
        mark->raycastTarget = false;
        shadow->setActive(false);
        GameObject* icon = element(s, "icon", b, {84.f, 84.f}, {0.5f, 1.f}, {0.f, -18.f});
        Image* pic = image(icon, t.icon == UiArt::kStar ? kAccent : glm::vec4(1.f));
        pic->setSprite(t.icon);
        pic->raycastTarget = false;
        label(element(s, "label", b, {260.f, 60.f}, {0.5f, 0.f}, {0.f, 14.f}), t.label, 32.f);
    }
    return bar;
}

// The bar's buttons call the page manager's handlers.
void bindBottomBar(GameObject* bar) {
    const std::pair<const char*, void (PageManager::*)()> handlers[] = {{"work btn", &PageManager::OnWorkClick},
                                                                       {"topic btn", &PageManager::OnTopicClick},
                                                                       {"achieve btn", &PageManager::OnAchieceClick}};
    for (const auto& [name, handler] : handlers)
        if (GameObject* b = bar->find(name))
            b->getComponent<Button>()->onClick.add([handler] {
                if (PageManager* pages = PageManager::Instance.get()) (pages->*handler)();
            });
}

// The home page's header: the gear that opens the settings panel, at the
// top left, level with the page's title (the coin counter has the top right).
void buildHomeHeader(Scene& s, GameObject* home) {
    GameObject* header = element(s, "header", home, {0.f, 200.f}, {0.5f, 1.f}, {0.f, -100.f});
    rectOf(header)->anchorMin.x = 0.f;
    rectOf(header)->anchorMax.x = 1.f;
    GameObject* gear = roundButton(s, "setting btn", header, 112.f, {0.f, 0.5f}, {96.f, 70.f}, nullptr,
                                   {1.f, 0.98f, 0.95f, 0.95f});
    Image* cog = image(element(s, "icon", gear, {72.f, 72.f}), kInk);
    cog->setSprite(UiArt::kGear);
    cog->raycastTarget = false;
    gear->getComponent<Button>()->onClick.add([] {
        if (HomePageManager* h = HomePageManager::Instance.get()) h->OnSettingClick();
    });
}

// The dialogs opened from the pages: the settings panel (the home page's
// gear) and the tutorial pager.
void buildPageDialogs(Scene& s, GameObject* canvas) {
    GameObject* settings = buildSettings(s, canvas);
    if (HomePageManager* h = HomePageManager::Instance.get()) h->settingPage = settings;
    buildTutorPager(s, canvas);
}

// The page objects in their canvas order, the bar, and the home and topic
// pages' content; the story page's content is a step of its own.
Pages buildHomeAndTopic(Scene& s, GameObject* canvas) {
    Pages p{};
    p.home = fullScreen(s, "home page", canvas);
    p.topic = fullScreen(s, "topic page", canvas);
    p.story = fullScreen(s, "story page", canvas);
    p.achievement = fullScreen(s, "achievement page", canvas);
    p.achievement->setActive(false);
    p.bottomBtns = buildBottomBar(s, canvas);
    buildHomePage(s, p.home, canvas, p.bottomBtns);
    buildHomeHeader(s, p.home);
    buildTopicPage(s, p.topic, p.bottomBtns);
    buildAchievementPage(s, p.achievement, p.bottomBtns);
    return p;
}

void buildStoryPageOf(Scene& s, GameObject* canvas, Pages& p, const StoryStage& stage) {
    p.storyParts = buildStoryPage(s, p.story, canvas, p.home, p.bottomBtns, stage);
    if (HomePageManager* h = HomePageManager::Instance.get()) h->storyPageManager = p.storyParts.page;
}

GameObject* buildTransition(Scene& s, GameObject* canvas) {
    GameObject* root = fullScreen(s, "switch pages", canvas);
    ownLayer(root, kTransitionLayer);
    GameObject* bg = fullScreen(s, "bg", root);
    image(bg, {1.f, 1.f, 1.f, 0.f}); // no cover up
    bg->setActive(false);
    GameObject* circleBg = element(s, "circle_bg", root, {300.f, 300.f});
    image(circleBg)->setSprite(UiArt::kCircle);
    circleBg->setActive(false);
    GameObject* circle = element(s, "circle", root, {200.f, 200.f});
    image(circle)->setSprite(UiArt::kCircle);
    circle->setActive(false);
    // The game's brush on the white cover while it comes and goes.
    GameObject* anim = element(s, "_animation", root, {240.f, 240.f});
    Image* mark = image(anim, {1.f, 1.f, 1.f, 0.f});
    mark->setSprite(UiArt::kBrush);
    mark->raycastTarget = false;
    anim->setActive(false);
    addWired<SwitchPagesManager>(root, true, [&](SwitchPagesManager& m) {
        m.bg = bg->getComponent<Image>();
        m.circle_bg = circleBg->getComponent<Image>();
        m.circle = circle->getComponent<Image>();
        m._animation = anim;
    });
    return root;
}

GameObject* buildTips(Scene& s, GameObject* canvas) {
    GameObject* root = fullScreen(s, "tips", canvas);
    ownLayer(root, kTipsLayer);
    GameObject* toast = element(s, "TipsGo", root, {800.f, 140.f});
    image(toast, {0.f, 0.f, 0.f, 0.75f});
    Text* line = text(fullScreen(s, "text", toast), "No video is available right now.", 44.f, {1.f, 1.f, 1.f, 1.f});
    addWired<TipsManager>(root, true, [&](TipsManager& t) {
        t.TipsGo = toast;
        t.tipsText = line;
    });
    return root;
}

// The notice that progress could not be saved: near the top, over every
// page and the reward video, letting touches through.
GameObject* buildSaveNotice(Scene& s, GameObject* canvas) {
    GameObject* root = fullScreen(s, "save notice", canvas);
    GameObject* box = element(s, "notice", root, {1000.f, 150.f}, {0.5f, 1.f}, {0.f, -260.f});
    Image* bg = image(box, {0.55f, 0.08f, 0.08f, 0.92f});
    bg->raycastTarget = false;
    Text* line = text(fullScreen(s, "text", box), SaveFailureNotice::kNotSaved, 44.f, {1.f, 1.f, 1.f, 1.f});
    addWired<SaveFailureNotice>(root, true, [&](SaveFailureNotice& n) {
        n.noticeGo = box;
        n.noticeText = line;
    });
    return root;
}

// --- Coin counter ---

// The balance in the top right corner: a coin icon at the left end of a pill
// with the number. The object "coin" is the icon's rectangle, so that flying
// coins land on the icon. It catches no touches: the model under it stays
// reachable. Hidden until a page that shows it appears (CoinCounterHost).
GameObject* buildCoinCounter(Scene& s, GameObject* canvas) {
    GameObject* coin = element(s, "coin", canvas, {76.f, 76.f}, {1.f, 1.f}, {-182.f, -68.f});
    rectOf(coin)->pivot = {0.5f, 0.5f};
    GameObject* shadow = element(s, "shadow", coin, {236.f, 112.f}, {0.f, 0.5f}, {-22.f, -6.f});
    rectOf(shadow)->pivot = {0.f, 0.5f};
    Image* shade = image(shadow, {0.f, 0.f, 0.f, 0.22f});
    shade->setSprite(UiArt::kSoftShadow);
    shade->type = Image::Type::Sliced;
    shade->raycastTarget = false;
    GameObject* pill = element(s, "bg", coin, {200.f, 76.f}, {0.f, 0.5f}, {-4.f, 0.f});
    Image* bg = image(pill, {1.f, 0.98f, 0.95f, 0.95f});
    bg->setSprite(UiArt::kCircle);
    bg->type = Image::Type::Sliced; // a pill
    bg->raycastTarget = false;
    GameObject* icon = element(s, "icon", coin, {88.f, 88.f});
    Image* face = image(icon);
    face->setSprite(UiArt::kCoin);
    face->raycastTarget = false;
    GameObject* numberBox = element(s, "coinNumber", coin, {112.f, 76.f}, {1.f, 0.5f});
    rectOf(numberBox)->pivot = {0.f, 0.5f};
    Text* number = text(numberBox, "0", 46.f);
    number->bold = true;
    addWired<QuilletCoinController>(coin, false, [&](QuilletCoinController& c) { c.coinNumber = number; });
    return coin;
}

} // namespace

const Prefab& colorPinPrefab() {
    static const Prefab& prefab = Prefab::add("color pin", buildPin);
    return prefab;
}

// --- Main scene ---

namespace {

// What the steps hand on to the ones after them.
struct MainBuild {
    explicit MainBuild(Scene& s) : scene(s) {}
    Scene& scene;
    StoryStage storyStage{};
    Rig rig{};
    GameObject* canvasObj = nullptr;
    Canvas* canvas = nullptr;
    Image* bgImage = nullptr;
    Pages pages{};
    PlayUi play{};
    Finish* finish = nullptr;
};

void buildCanvas(MainBuild& b) {
    Scene& scene = b.scene;
    b.canvasObj = scene.createObject<RectTransform>("canvas");
    b.canvas = b.canvasObj->addComponent<Canvas>();
    b.canvas->setScreenSize(Canvas::kReferenceSize);
    b.canvasObj->addComponent<CanvasScreenAutoFix>();
    // Presses on the UI go to its buttons and scroll views (the frame loop runs
    // it in the gesture phase, before the gestures).
    b.canvasObj->addComponent<EventSystem>();
    GameObject* bg = fullScreen(scene, "gameBg", b.canvasObj);
    b.bgImage = image(bg);
    b.bgImage->raycastTarget = false; // touches on the background reach the model
}

void buildFinishAndCoins(MainBuild& b) {
    Scene& scene = b.scene;
    b.finish = buildFinish(scene, b.canvasObj, b.play.panel->gameObject());
    // Over both pages it is shown with, under the page transition.
    GameObject* coin = buildCoinCounter(scene, b.canvasObj);
    // On the story page the counter is up while the reward tip is, the coins'
    // target.
    for (GameObject* host : {b.pages.home, b.play.panel->gameObject(), b.finish->gameObject(),
                             b.pages.storyParts.page->storyFinishRewardTip.get()})
        host->addComponent<CoinCounterHost>()->counter = coin;
}

void buildPageManager(MainBuild& b) {
    Scene& scene = b.scene;
    const Pages& pages = b.pages;
    GameObject* pageManager = scene.createObject<RectTransform>("page manager", b.canvasObj);
    // The start-up's cover: the loading scene's art with its bar full, over
    // everything while the pages make their first build.
    GameObject* cover = fullScreen(scene, "loadingBg", b.canvasObj);
    ownLayer(cover, kStartupCoverLayer);
    buildLoadingArt(scene, cover)->setValue(1.f);
    cover->setActive(false);
    addWired<PageManager>(pageManager, true, [&](PageManager& m) {
        m.loadingBg = cover;
        m.homePage = pages.home;
        m.achievePanel = pages.achievement;
        m.payPage = b.play.panel->gameObject();
        m.bottomBtns = pages.bottomBtns;
        m.topicPage = pages.topic;
        m.workBtn = pages.bottomBtns->find("work btn");
        m.achieveBtn = pages.bottomBtns->find("achieve btn");
        m.topicBtn = pages.bottomBtns->find("topic btn");
    });
    buildClickShow(scene, b.canvasObj, pages.storyParts);
    bindBottomBar(pages.bottomBtns);
}

void buildOverlays(MainBuild& b) {
    Scene& scene = b.scene;
    buildPageDialogs(scene, b.canvasObj);
    buildTransition(scene, b.canvasObj);
    buildTips(scene, b.canvasObj);
    buildRewardVideo(scene, b.canvasObj);
    buildSaveNotice(scene, b.canvasObj);
    // Files dropped on the window become the player's own models.
    scene.createObject("model importer")->addComponent<ModelImporter>();
    buildMovieExport(scene, b.canvasObj);
}

void buildColoring(MainBuild& b) {
    const Rig& rig = b.rig;
    const PlayUi& play = b.play;
    auto* game = rig.root->addComponent<PixelBuilderManager>();
    game->setScene({
        .shapes = rig.shapes,
        .shapeParentTrans = rig.shapeParentTrans,
        .rotateFlage = rig.rotateFlage,
        .plane = rig.plane,
        .prop_Using = rig.propUsing,
        .modelFinisheEff = rig.finishEffect,
        .gameBg = b.bgImage,
        .totalProgress = play.progress,
        .progressDesp = play.progressText,
        .colorPin = &colorPinPrefab(),
        .colorPinsScroll = play.pins,
        .playPanel = play.panel,
        .finish = b.finish,
        .host = std::make_unique<PagesColoringHost>(Ref<StoryPageManager>(b.pages.storyParts.page)),
        .achievementPage = b.pages.achievement,
        .bottomBtns = b.pages.bottomBtns,
        .bombPropBtn = play.bombPropBtn,
        .flyCoin = play.flyCoin,
        .positionDesp = play.positionDesp,
        .rotationDesp = play.rotationDesp,
        .canvas = b.canvas,
    });
    // The cells live in the batch on `shapes`.
    game->session().cells().bind(rig.cells);
}

} // namespace

std::vector<SceneLoad::Step> mainSceneSteps(Scene& scene) {
    auto b = std::make_shared<MainBuild>(scene);
    // The weights are about what each step costs (a debug build on this
    // machine), so that the loading bar moves with the work done.
    return {
        {"services", 1.f, [&scene] { addServices(scene.createObject("services")); }},
        {"camera and story stage", 1.f, [b] {
             buildCamera(b->scene);
             b->storyStage = buildStoryStage(b->scene);
         }},
        {"colouring rig", 1.f, [b] { b->rig = buildRig(b->scene); }},
        {"canvas", 1.f, [b] { buildCanvas(*b); }},
        {"home and topic pages", 4.f, [b] { b->pages = buildHomeAndTopic(b->scene, b->canvasObj); }},
        {"story page", 3.f, [b] { buildStoryPageOf(b->scene, b->canvasObj, b->pages, b->storyStage); }},
        {"play panel", 3.f, [b] { b->play = buildPlayPanel(b->scene, b->canvasObj); }},
        {"finish and coins", 2.f, [b] { buildFinishAndCoins(*b); }},
        {"page manager", 1.f, [b] { buildPageManager(*b); }},
        {"dialogs and overlays", 2.f, [b] { buildOverlays(*b); }},
        {"colouring", 1.f, [b] { buildColoring(*b); }},
    };
}

GameObject* buildMainScene(Scene& scene) {
    for (SceneLoad::Step& step : mainSceneSteps(scene)) step.run();
    // Built at once for a caller that opens its own page (tests, tools).
    if (PageManager* pages = PageManager::Instance.get()) pages->startupPage = PageManager::StartupPage::None;
    return scene.find("services");
}

} // namespace vb

namespace vb {

namespace {
// The play background is the backdrop of the 3D view: the camera clears with
// the background image's colour, and the image itself stays undrawn, since
// the UI is drawn over the model.
// While the story page shows, its two theme colours are the backdrop instead:
// a gradient from storyBg at the bottom to storyBg_up at the top.
class CameraBackdrop : public Component {
public:
    Ref<Image> source;
    Ref<Image> storyBg, storyBgUp;
    void lateUpdate() override {
        Camera* cam = gameObject()->getComponent<Camera>();
        if (!cam) return;
        const Image* bottom = storyBg.get();
        const Image* top = storyBgUp.get();
        const bool story = bottom && top && bottom->gameObject()->activeInHierarchy();
        cam->backgroundGradient = story;
        if (story) {
            cam->backgroundColor = {bottom->color.r, bottom->color.g, bottom->color.b, 1.f};
            cam->backgroundTop = {top->color.r, top->color.g, top->color.b, 1.f};
        } else if (Image* img = source.get()) {
            cam->backgroundColor = {img->color.r, img->color.g, img->color.b, 1.f};
        }
    }
    const char* typeName() const override { return "CameraBackdrop"; }
};
} // namespace

void enableDrawing(Scene& scene) {
    if (!PixelBuilderManager::Instance || !scene.find("coloring/rotateFlage/shapeParentTrans/shapes")) {
        Log::error("the colouring rig is missing; nothing to draw the model with");
        return;
    }
    GameObject* camera = scene.find("Main Camera");
    if (camera && camera->getComponent<CameraBackdrop>()) return;
    Image* bg = PixelBuilderManager::Instance->scene().gameBg.get();
    if (bg && camera) {
        bg->setEnabled(false);
        auto* backdrop = camera->addComponent<CameraBackdrop>();
        backdrop->source = bg;
        if (StoryPageManager* page = StoryPageManager::Instance.get()) {
            for (Image* img : {page->storyBg.get(), page->storyBg_up.get()})
                if (img) img->setEnabled(false);
            backdrop->storyBg = page->storyBg;
            backdrop->storyBgUp = page->storyBg_up;
        }
    }
}

} // namespace vb
