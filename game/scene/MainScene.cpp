#include "game/scene/MainScene.hpp"

#include "engine/render/VoxelBatch.hpp"
#include "game/coloring/CellRenderer.hpp"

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
#include "game/coloring/ColorPinController.hpp"
#include "game/coloring/PixelBuilderManager.hpp"
#include "game/pages/Finish.hpp"
#include "game/pages/HomePageManager.hpp"
#include "game/pages/PageManager.hpp"
#include "game/pages/PlayPanel.hpp"
#include "game/pages/StoryPageManager.hpp"
#include "game/pages/SwitchPagesManager.hpp"
#include "game/pages/TipsManager.hpp"
#include "game/pages/TopicPageManager.hpp"
#include "game/services/OvixADManager.hpp"
#include "game/services/StatisticsController.hpp"

// Index:
//   --- Services ---      the single-instance services every page calls
//   --- Building blocks --- UI elements and wiring a component before it wakes
//   --- Pin template ---
//   --- The 3D scene ---  camera and model rig
//   --- Play panel ---
//   --- Pages ---
//   --- Main scene ---    the order the parts are built in

namespace vb {

namespace {

// --- Services ---

// First, so that everything built after it can log and ask for videos while
// it wakes.
void addServices(GameObject* services) {
    services->addComponent<StatisticsController>();
    services->addComponent<OvixADManager>();
}

// --- Building blocks ---

constexpr glm::vec4 kInk{0.2f, 0.18f, 0.25f, 1.f};

RectTransform* rectOf(GameObject* obj) {
    return dynamic_cast<RectTransform*>(obj->transform());
}

// A UI element of a fixed size, anchored and pivoted at `anchor` of its parent.
GameObject* element(Scene& s, const char* name, GameObject* parent, glm::vec2 size, glm::vec2 anchor = {0.5f, 0.5f},
                    glm::vec2 position = {0.f, 0.f}) {
    GameObject* obj = s.createObject<RectTransform>(name, parent);
    RectTransform* rt = rectOf(obj);
    rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
    rt->setSizeDelta(size);
    rt->setAnchoredPosition(position);
    return obj;
}

// A UI element that covers its parent.
GameObject* fullScreen(Scene& s, const char* name, GameObject* parent) {
    GameObject* obj = s.createObject<RectTransform>(name, parent);
    RectTransform* rt = rectOf(obj);
    rt->anchorMin = {0.f, 0.f};
    rt->anchorMax = {1.f, 1.f};
    rt->setSizeDelta({0.f, 0.f});
    return obj;
}

Image* image(GameObject* obj, glm::vec4 color = {1.f, 1.f, 1.f, 1.f}) {
    Image* img = obj->addComponent<Image>();
    img->color = color;
    return img;
}

Text* text(GameObject* obj, std::string content, float size = 48.f, glm::vec4 color = kInk) {
    Text* t = obj->addComponent<Text>();
    t->text = std::move(content);
    t->fontSize = size;
    t->color = color;
    return t;
}

GameObject* button(Scene& s, const char* name, GameObject* parent, glm::vec2 size, glm::vec2 anchor,
                   glm::vec2 position, const char* label = nullptr) {
    GameObject* obj = element(s, name, parent, size, anchor, position);
    image(obj);
    obj->addComponent<Button>();
    if (label) text(fullScreen(s, "text", obj), label, 44.f);
    return obj;
}

// Adds a component whose references must be in place when it wakes: it is
// added while its object is inactive, wired, and then woken by activating the
// object, which is hidden again when it does not start shown.
template <class C, class Wire> C* addWired(GameObject* obj, bool startShown, Wire&& wire) {
    obj->setActive(false);
    C* c = obj->addComponent<C>();
    wire(*c);
    obj->setActive(true);
    if (!startShown) obj->setActive(false);
    return c;
}

// --- Pin template ---

GameObject* buildPin(Scene& s, GameObject* parent) {
    GameObject* pin = element(s, "color pin", parent, {178.f, 178.f}, {0.f, 0.5f});
    GameObject* shadow = element(s, "shadow", pin, {196.f, 196.f});
    image(shadow, {0.f, 0.f, 0.f, 0.25f});
    shadow->setActive(false);
    image(pin);
    pin->addComponent<Button>();
    text(fullScreen(s, "label", pin), "1", 72.f);
    GameObject* used = element(s, "Used", pin, {120.f, 120.f});
    image(used, {0.f, 0.f, 0.f, 1.f});
    used->setActive(false);
    auto* controller = pin->addComponent<ColorPinController>();
    controller->Used = used->getComponent<Image>();
    controller->shadow = shadow;
    return pin;
}

// --- The 3D scene ---

struct Rig {
    GameObject* root;
    Transform* rotateFlage;
    Transform* shapeParentTrans;
    Transform* shapes;
    GameObject* plane;
    GameObject* propUsing;
    GameObject* finishEffect;
};

constexpr float kCameraFieldOfView = 16.f;

GameObject* buildCamera(Scene& s) {
    GameObject* cam = s.createObject("Main Camera");
    auto* camera = cam->addComponent<Camera>();
    camera->setPixelSize(Canvas::kReferenceSize);
    // The camera distances of the models (50 to 250, 180 by default) are
    // meant for a narrow lens: at 180 a 24-cell model fills the width and a
    // cell is about 19 pixels high on a 960-pixel screen.
    camera->fieldOfView = kCameraFieldOfView;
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
    return rig;
}

// --- Play panel ---

struct PlayUi {
    PlayPanel* panel;
    Slider* progress;
    Text* progressText;
    ScrollRect* pins;
    GameObject* bombPropBtn;
    GameObject* flyCoin;
    GameObject* positionDesp;
    GameObject* rotationDesp;
};

GameObject* buildTipDialog(Scene& s, GameObject* panelRoot) {
    GameObject* dialog = fullScreen(s, "obtainProp", panelRoot);
    image(dialog, {0.f, 0.f, 0.f, 0.6f});
    for (std::string_view name : PlayPanel::tipPanels()) {
        GameObject* panel = element(s, std::string(name).c_str(), dialog, {900.f, 900.f});
        image(panel);
        button(s, "button", panel, {520.f, 150.f}, {0.5f, 0.f}, {0.f, 80.f}, "OK");
        button(s, "close btn", panel, {110.f, 110.f}, {1.f, 1.f}, {-20.f, -20.f}, "X");
        panel->setActive(false);
    }
    dialog->setActive(false);
    return dialog;
}

PlayUi buildPlayPanel(Scene& s, GameObject* canvas) {
    PlayUi ui{};
    GameObject* root = fullScreen(s, "play panel", canvas);

    button(s, "retryBtn", root, {130.f, 130.f}, {0.f, 1.f}, {30.f, -40.f}, "<");
    GameObject* bar = element(s, "totalProgress", root, {700.f, 40.f}, {0.5f, 1.f}, {0.f, -80.f});
    image(bar, {0.9f, 0.9f, 0.9f, 1.f});
    GameObject* fill = s.createObject<RectTransform>("fill", bar);
    RectTransform* fillRect = rectOf(fill);
    fillRect->anchorMin = {0.f, 0.f};
    fillRect->anchorMax = {0.f, 1.f};
    fillRect->pivot = {0.f, 0.5f};
    fillRect->setSizeDelta({0.f, 0.f});
    image(fill, {0.98f, 0.62f, 0.36f, 1.f});
    ui.progress = bar->addComponent<Slider>();
    ui.progress->interactable = false;
    ui.progress->fillRect = fillRect;
    ui.progressText = text(element(s, "progressDesp", root, {400.f, 60.f}, {0.5f, 1.f}, {0.f, -130.f}), "0/0", 40.f);
    ui.positionDesp = element(s, "positionDesp", root, {500.f, 50.f}, {0.f, 1.f}, {20.f, -200.f});
    text(ui.positionDesp, "", 30.f);
    ui.positionDesp->setActive(false);
    ui.rotationDesp = element(s, "rotationDesp", root, {500.f, 50.f}, {0.f, 1.f}, {20.f, -250.f});
    text(ui.rotationDesp, "", 30.f);
    ui.rotationDesp->setActive(false);

    // The palette strip along the bottom edge. The controller puts the content
    // at the strip's own origin and hangs the pins 85 to 105 units below it, so
    // the strip's pivot (and the content's) is its upper left corner.
    GameObject* strip = element(s, "colorPinsScroll", root, {1080.f, 260.f}, {0.f, 0.f}, {0.f, 280.f});
    rectOf(strip)->pivot = {0.f, 1.f};
    image(strip, {1.f, 1.f, 1.f, 0.85f});
    GameObject* content = s.createObject<RectTransform>("content", strip);
    RectTransform* contentRect = rectOf(content);
    contentRect->anchorMin = {0.f, 0.f};
    contentRect->anchorMax = {0.f, 1.f};
    contentRect->pivot = {0.f, 1.f};
    contentRect->setSizeDelta({0.f, 0.f});
    ui.pins = strip->addComponent<ScrollRect>();
    ui.pins->content = contentRect;
    ui.pins->vertical = false;

    ui.bombPropBtn = button(s, "bombPropBtn", root, {170.f, 170.f}, {1.f, 0.f}, {-30.f, 280.f});
    GameObject* left = element(s, "bombStatus_left", ui.bombPropBtn, {70.f, 70.f}, {1.f, 1.f});
    image(left, {0.95f, 0.3f, 0.3f, 1.f});
    text(fullScreen(s, "prop count", left), "3", 40.f, {1.f, 1.f, 1.f, 1.f});
    GameObject* purchase = element(s, "bombStatus_purchase", ui.bombPropBtn, {120.f, 60.f}, {0.5f, 0.f});
    image(purchase);
    text(fullScreen(s, "price", purchase), "30", 36.f);
    purchase->setActive(false);
    ui.bombPropBtn->setActive(false);

    GameObject* video = button(s, "videoReward", root, {170.f, 170.f}, {1.f, 0.f}, {-30.f, 480.f});
    video->setActive(false);
    GameObject* timerDisplay = element(s, "time count down", root, {420.f, 110.f}, {0.5f, 1.f}, {0.f, -200.f});
    Text* timer = text(element(s, "timeCountDown", timerDisplay, {420.f, 60.f}), "00:60:00", 44.f);
    GameObject* timerFill = element(s, "countDownSlider", timerDisplay, {420.f, 20.f}, {0.5f, 0.f});
    Image* timerImage = image(timerFill, {0.98f, 0.62f, 0.36f, 1.f});
    timerImage->type = Image::Type::Filled;
    timerImage->fillMethod = Image::FillMethod::Horizontal;
    timerDisplay->setActive(false);
    GameObject* countdown = fullScreen(s, "countDown3Seconds", root);
    image(element(s, "digit", countdown, {300.f, 300.f}));
    countdown->setActive(false);

    Text* tutorLine = text(element(s, "TutorDespText", root, {900.f, 90.f}, {0.5f, 0.5f}, {0.f, 500.f}), "", 52.f);
    tutorLine->gameObject()->setActive(false);
    // The tutorial pointers: soft dots over the model. They only point, so a
    // tap through them still reaches the tile underneath.
    auto hand = [&](const char* name) {
        GameObject* h = element(s, name, root, {110.f, 110.f});
        Image* dot = image(h, {1.f, 1.f, 1.f, 0.8f});
        dot->setSprite(UiArt::kCircle);
        dot->raycastTarget = false;
        h->setActive(false);
        return h;
    };
    GameObject* slideHand = hand("finger_dot_slide");
    GameObject* dotHand = hand("fingerDot");
    GameObject* slideHint = hand("fingerSlide");
    GameObject* propIcon = hand("PropIcon");
    GameObject* dialog = buildTipDialog(s, root);
    ui.flyCoin = element(s, "flyCoin", root, {80.f, 80.f});
    image(ui.flyCoin, {1.f, 0.84f, 0.2f, 1.f});
    ui.flyCoin->setActive(false);

    ui.panel = addWired<PlayPanel>(root, false, [&](PlayPanel& p) {
        p.retryBtn = root->find("retryBtn");
        p.obtainProp = dialog;
        p.PropIcon = propIcon;
        p.fingerDot = dotHand;
        p.fingerSlide = slideHint;
        p.TutorDespText = tutorLine;
        p.finger_dot_slide = slideHand;
        p.videoReward = video;
        p.bombStatus_left = left;
        p.bombStatus_purchase = purchase;
        p.timeCountDown = timer;
        p.countDownSlider = timerImage;
        p.countDown3Seconds = countdown;
        p.countNumbers = {"countdown/1", "countdown/2", "countdown/3", "countdown/go"};
    });
    return ui;
}

// --- Pages ---

struct Pages {
    GameObject* home;
    GameObject* topic;
    GameObject* story;
    GameObject* achievement;
    GameObject* bottomBtns;
    Finish* finish;
    StoryPageManager* storyPage;
};

GameObject* buildBottomBar(Scene& s, GameObject* canvas) {
    GameObject* bar = element(s, "bottom btns", canvas, {1080.f, 220.f}, {0.5f, 0.f});
    image(bar);
    for (const char* name : {"topic btn", "work btn", "achieve btn"}) {
        GameObject* b = button(s, name, bar, {200.f, 180.f}, {0.5f, 0.5f}, {0.f, 0.f});
        element(s, "shadow", b, {220.f, 200.f})->setActive(false);
    }
    return bar;
}

Finish* buildFinish(Scene& s, GameObject* canvas, GameObject* playPanel, GameObject* flyCoin) {
    GameObject* root = fullScreen(s, "finish", canvas);
    image(root, {1.f, 1.f, 1.f, 0.92f});
    GameObject* top = element(s, "top", root, {1080.f, 600.f}, {0.5f, 1.f});
    GameObject* bottom = element(s, "bottom", root, {1080.f, 600.f}, {0.5f, 0.f});
    Text* reward = text(element(s, "baseRewardText", top, {500.f, 120.f}), "+0", 90.f);
    GameObject* single = button(s, "singleRewardBtn", bottom, {500.f, 150.f}, {0.5f, 0.5f}, {0.f, 200.f}, "x1");
    GameObject* multy = button(s, "multyRewardBtn", bottom, {500.f, 150.f}, {0.5f, 0.5f}, {0.f, 20.f}, "x3");
    GameObject* ok = button(s, "okBtn", bottom, {500.f, 150.f}, {0.5f, 0.5f}, {0.f, -160.f}, "OK");
    return addWired<Finish>(root, false, [&](Finish& f) {
        f.top = top;
        f.bottom = bottom;
        f.singleRewardBtn = single->getComponent<Button>();
        f.multyRewardBtn = multy->getComponent<Button>();
        f.okBtn = ok->getComponent<Button>();
        f.playPanel = playPanel;
        f.baseRewardText = reward;
        f.flyCoin = flyCoin;
        f.canvas = canvas->getComponent<Canvas>();
    });
}

Pages buildPages(Scene& s, GameObject* canvas) {
    Pages p{};
    p.home = fullScreen(s, "home page", canvas);
    p.topic = fullScreen(s, "topic page", canvas);
    GameObject* topics = fullScreen(s, "topics", p.topic);
    GameObject* models = fullScreen(s, "models", p.topic);
    models->setActive(false);
    p.story = fullScreen(s, "story page", canvas);
    p.achievement = fullScreen(s, "achievement page", canvas);
    p.achievement->setActive(false);
    p.bottomBtns = buildBottomBar(s, canvas);
    addWired<HomePageManager>(p.home, true, [&](HomePageManager& h) { h.bottomBtns = p.bottomBtns; });
    addWired<TopicPageManager>(p.topic, false, [&](TopicPageManager& t) {
        t.topicsScroll = topics;
        t.modelsScroll = models;
        t.bottomBtns = p.bottomBtns;
    });
    p.storyPage = addWired<StoryPageManager>(p.story, false, [](StoryPageManager&) {});
    return p;
}

GameObject* buildTransition(Scene& s, GameObject* canvas) {
    GameObject* root = fullScreen(s, "switch pages", canvas);
    GameObject* bg = fullScreen(s, "bg", root);
    image(bg, {1.f, 1.f, 1.f, 0.f}); // no cover up
    bg->setActive(false);
    GameObject* circleBg = element(s, "circle_bg", root, {300.f, 300.f});
    image(circleBg);
    circleBg->setActive(false);
    GameObject* circle = element(s, "circle", root, {200.f, 200.f});
    image(circle);
    circle->setActive(false);
    GameObject* anim = element(s, "_animation", root, {240.f, 240.f});
    image(anim, {1.f, 1.f, 1.f, 0.f});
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
    GameObject* toast = element(s, "TipsGo", root, {800.f, 140.f});
    image(toast, {0.f, 0.f, 0.f, 0.75f});
    Text* line = text(fullScreen(s, "text", toast), "No video is available right now.", 44.f, {1.f, 1.f, 1.f, 1.f});
    addWired<TipsManager>(root, true, [&](TipsManager& t) {
        t.TipsGo = toast;
        t.tipsText = line;
    });
    return root;
}

} // namespace

const Prefab& colorPinPrefab() {
    static const Prefab& prefab = Prefab::add("color pin", buildPin);
    return prefab;
}

// --- Main scene ---

GameObject* buildMainScene(Scene& scene) {
    GameObject* root = scene.createObject("services");
    addServices(root);

    buildCamera(scene);
    const Rig rig = buildRig(scene);

    GameObject* canvasObj = scene.createObject<RectTransform>("canvas");
    auto* canvas = canvasObj->addComponent<Canvas>();
    canvas->setScreenSize(Canvas::kReferenceSize);
    // Presses on the UI go to its buttons and scroll views (the frame loop runs
    // it in the gesture phase, before the gestures).
    canvasObj->addComponent<EventSystem>();
    GameObject* bg = fullScreen(scene, "gameBg", canvasObj);
    Image* bgImage = image(bg);
    bgImage->raycastTarget = false; // touches on the background reach the model
    const Pages pages = buildPages(scene, canvasObj);
    const PlayUi play = buildPlayPanel(scene, canvasObj);
    Finish* finish = buildFinish(scene, canvasObj, play.panel->gameObject(), play.flyCoin);
    GameObject* pageManager = scene.createObject<RectTransform>("page manager", canvasObj);
    addWired<PageManager>(pageManager, true, [&](PageManager& m) {
        m.homePage = pages.home;
        m.achievePanel = pages.achievement;
        m.payPage = play.panel->gameObject();
        m.bottomBtns = pages.bottomBtns;
        m.topicPage = pages.topic;
        m.workBtn = pages.bottomBtns->find("work btn");
        m.achieveBtn = pages.bottomBtns->find("achieve btn");
        m.topicBtn = pages.bottomBtns->find("topic btn");
    });
    buildTransition(scene, canvasObj);
    buildTips(scene, canvasObj);

    auto* game = rig.root->addComponent<PixelBuilderManager>();
    game->shapes = rig.shapes;
    game->shapeParentTrans = rig.shapeParentTrans;
    game->rotateFlage = rig.rotateFlage;
    game->plane = rig.plane;
    game->prop_Using = rig.propUsing;
    game->modelFinisheEff = rig.finishEffect;
    game->gameBg = bgImage;
    game->totalProgress = play.progress;
    game->progressDesp = play.progressText;
    game->colorPin = &colorPinPrefab();
    game->colorPinsScroll = play.pins;
    game->playPanel = play.panel;
    game->finish = finish;
    game->storyPage = pages.storyPage;
    game->achievementPage = pages.achievement;
    game->bottomBtns = pages.bottomBtns;
    game->bombPropBtn = play.bombPropBtn;
    game->flyCoin = play.flyCoin;
    game->canvas = canvas;
    game->positionDesp = play.positionDesp;
    game->rotationDesp = play.rotationDesp;
    return root;
}

} // namespace vb

namespace vb {

namespace {
// The play background is the backdrop of the 3D view: the camera clears with
// the background image's colour, and the image itself stays undrawn, since
// the UI is drawn over the model.
class CameraBackdrop : public Component {
public:
    Ref<Image> source;
    void lateUpdate() override {
        Image* img = source.get();
        Camera* cam = gameObject()->getComponent<Camera>();
        if (img && cam) cam->backgroundColor = {img->color.r, img->color.g, img->color.b, 1.f};
    }
    const char* typeName() const override { return "CameraBackdrop"; }
};
} // namespace

void enableDrawing(Scene& scene) {
    GameObject* shapes = scene.find("coloring/rotateFlage/shapeParentTrans/shapes");
    if (!shapes || !PixelBuilderManager::Instance) {
        Log::error("the colouring rig is missing; nothing to draw the model with");
        return;
    }
    if (shapes->getComponent<CellRenderer>()) return;
    auto* batch = shapes->addComponent<VoxelBatch>();
    // With the narrow lens a cell is about 19 pixels high at the entry
    // distance of 180: numbers stay readable up to about 220 and give way to
    // the colours as the player zooms out beyond it.
    batch->fadeStart = 220.f;
    batch->fadeEnd = 320.f;
    shapes->addComponent<CellRenderer>()->bind(&PixelBuilderManager::Instance->cells, batch);
    Image* bg = PixelBuilderManager::Instance->gameBg.get();
    GameObject* camera = scene.find("Main Camera");
    if (bg && camera) {
        bg->setEnabled(false);
        camera->addComponent<CameraBackdrop>()->source = bg;
    }
}

} // namespace vb
