#include "game/scene/SceneParts.hpp"
#include "game/scene/SceneKit.hpp"

#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Mask.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollEdgeFade.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiArt.hpp"
#include "engine/render/Camera.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/ui/SpriteCache.hpp"
#include "engine/ui/TextSprite.hpp"
#include "game/coloring/PixelBuilderManager.hpp"
#include "game/pages/ButtonScaleAni.hpp"
#include "game/pages/PageShowAni.hpp"
#include "game/coloring/PlayPanel.hpp"

#include <string>
#include <string_view>

namespace vb {

using namespace scenekit;

namespace {

// The palette strip: its height, how far below its top the pins' row starts,
// its colour and the width of the fades at its ends.
constexpr float kStripHeight = 290.f;
constexpr float kPinsTop = 36.f;
constexpr glm::vec4 kStripColor{0.96f, 0.95f, 0.97f, 1.f};
constexpr float kFadeWidth = 140.f;

// Icons drawn by code (UiArt).
constexpr std::string_view kBombSprite = UiArt::kBomb;
constexpr std::string_view kCoinSprite = UiArt::kCoin;
constexpr std::string_view kBrushSprite = UiArt::kBrush;
constexpr std::string_view kVideoSprite = UiArt::kVideoBadge;

// What each panel of the prop dialog says: title, message and the label of
// its button. The English texts are the translation keys.
struct TipText {
    std::string_view panel;
    const char* title;
    const char* message;
    const char* button;
};

constexpr TipText kTipTexts[] = {
    {"unlock bomb prop", "Bomb", "Your first bomb is free! Tap a tile to color every tile with its number.", nullptr},
    {"ad ensure get bomb", "Not enough coins", "Watch a video to get 30 coins?", "Watch"},
    {"get more coloring", "Time's up!", "Watch a video to keep the magic brush for 60 more seconds?", "Watch"},
    {"unlock coloring prop", "Magic Brush", "Color every tile you touch for 60 seconds!", "Start"},
    {"tutor finish", "Well done!", "You know the basics. Have fun coloring!", "Let's Go!"},
    {"want to use?", "Bomb", "Tap a tile to color every tile with its number.", "OK"},
    {"cost coin get bomg", "Not enough coins!", "Watch a video to get 30 coins?", "Watch"},
};

GameObject* buildTipDialog(Scene& s, GameObject* panelRoot) {
    GameObject* dialog = fullScreen(s, "obtainProp", panelRoot);
    ownLayer(dialog, kDialogLayer);
    image(dialog, {0.08f, 0.06f, 0.12f, 0.55f}); // dims the model and the counter, and takes the touches
    for (const TipText& tip : kTipTexts) {
        GameObject* panel = element(s, std::string(tip.panel).c_str(), dialog, {860.f, 760.f});
        shadowedFace(s, panel, UiArt::kRoundedRect, kPanel);
        Text* title = label(element(s, "title", panel, {760.f, 110.f}, {0.5f, 1.f}, {0.f, -70.f}), tip.title, 76.f);
        title->bold = true;
        label(element(s, "message", panel, {720.f, 300.f}, {0.5f, 0.5f}, {0.f, 30.f}), tip.message, 50.f);
        GameObject* ok = button(s, "button", panel, {520.f, 150.f}, {0.5f, 0.f}, {0.f, 70.f}, tip.button);
        // The free first bomb's message has nothing to confirm: the player
        // closes it and taps a tile.
        if (tip.panel == "unlock bomb prop") ok->setActive(false);
        // The close button closes the dialog unless the panel's offer gives it
        // another action when it opens.
        GameObject* close =
            roundButton(s, "close btn", panel, 100.f, {1.f, 1.f}, {-26.f, -26.f}, "\u2715", {0.75f, 0.72f, 0.78f, 1.f});
        close->getComponent<Button>()->onClick.add([] {
            if (PlayPanel* p = PlayPanel::Instance.get()) p->CloseObtainProp();
        });
        panel->addComponent<PageShowAni>();
        panel->setActive(false);
    }
    dialog->setActive(false);
    return dialog;
}

// The countdown's numbers, drawn from the UI font once.
std::vector<std::string> countdownSprites() {
    std::vector<std::string> names;
    for (int n = 1; n <= 4; ++n) {
        std::string name = "countdown/" + std::to_string(n);
        if (auto sprite = TextSprite::make(std::to_string(n), 300, 16, {0.95f, 0.45f, 0.3f, 1.f}))
            SpriteCache::shared().add(name, std::move(sprite));
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace

PlayUi buildPlayPanel(Scene& s, GameObject* canvas) {
    PlayUi ui{};
    GameObject* root = fullScreen(s, "play panel", canvas);

    // Top: back, progress, focus. retryBtn is part of the panel but no code
    // uses it, so it stays hidden.
    button(s, "retryBtn", root, {130.f, 130.f}, {0.f, 1.f}, {30.f, -40.f})->setActive(false);
    GameObject* back = roundButton(s, "backBtn", root, 120.f, {0.f, 1.f}, {40.f, -50.f}, "\u2039");
    back->getComponent<Button>()->onClick.add([] {
        if (PixelBuilderManager* g = PixelBuilderManager::Instance.get()) g->ReturnLevelsPanel();
    });
    GameObject* focus = roundButton(s, "focusBtn", root, 120.f, {1.f, 1.f}, {-40.f, -200.f}, "\u25CE",
                                    {0.45f, 0.62f, 0.9f, 1.f});
    focus->getComponent<Button>()->onClick.add([] {
        if (PixelBuilderManager* g = PixelBuilderManager::Instance.get()) g->OnFocusCameraClick();
    });

    // Under it, the find button: a magnifier with the count of tiles left.
    GameObject* find = roundButton(s, "findBtn", root, 120.f, {1.f, 1.f}, {-40.f, -350.f}, nullptr,
                                   {1.f, 0.97f, 0.9f, 1.f});
    GameObject* lens = element(s, "icon", find, {84.f, 84.f});
    image(lens)->setSprite(UiArt::kMagnifier);
    lens->getComponent<Image>()->raycastTarget = false;
    GameObject* findBadge = element(s, "count badge", find, {56.f, 56.f}, {0.f, 1.f}, {-4.f, 4.f});
    image(findBadge, {1.f, 0.42f, 0.24f, 1.f})->setSprite(UiArt::kCircle);
    findBadge->getComponent<Image>()->raycastTarget = false;
    Text* findCount = text(fullScreen(s, "count", findBadge), "", 34.f, {1.f, 1.f, 1.f, 1.f});
    findCount->bold = true;
    find->getComponent<Button>()->onClick.add([] {
        if (PlayPanel* p = PlayPanel::Instance.get()) p->OnFindClick();
    });
    find->setActive(false);
    // The arrows at the screen's edge toward the tiles being found that are
    // off the screen: one for each of up to ten tiles.
    GameObject* findArrows = fullScreen(s, "findArrows", root);
    for (int i = 0; i < PixelBuilderManager::kFindShowAt; ++i) {
        GameObject* arrow = element(s, ("arrow " + std::to_string(i)).c_str(), findArrows, {84.f, 84.f});
        GameObject* glow = element(s, "glow", arrow, {96.f, 96.f});
        Image* halo = image(glow, {1.f, 1.f, 1.f, 0.7f});
        halo->setSprite(UiArt::kCircle);
        halo->raycastTarget = false;
        GameObject* tip = element(s, "pointer", arrow, {64.f, 64.f}, {0.5f, 0.5f}, {0.f, -6.f});
        Image* pointer = image(tip, {1.f, 0.42f, 0.24f, 1.f});
        pointer->setSprite(UiArt::kPointer);
        pointer->raycastTarget = false;
        arrow->setActive(false);
    }

    GameObject* bar = element(s, "totalProgress", root, {620.f, 36.f}, {0.5f, 1.f}, {0.f, -92.f});
    panelImage(bar, {0.88f, 0.86f, 0.9f, 1.f});
    GameObject* fill = s.createObject<RectTransform>("fill", bar);
    RectTransform* fillRect = rectOf(fill);
    fillRect->anchorMin = {0.f, 0.f};
    fillRect->anchorMax = {0.f, 1.f};
    fillRect->pivot = {0.f, 0.5f};
    fillRect->setSizeDelta({0.f, 0.f});
    panelImage(fill, kAccent);
    ui.progress = bar->addComponent<Slider>();
    ui.progress->interactable = false;
    ui.progress->fillRect = fillRect;
    ui.progressText = text(element(s, "progressDesp", root, {400.f, 60.f}, {0.5f, 1.f}, {0.f, -136.f}), "0/0", 40.f);
    ui.progressText->bold = true;
    ui.positionDesp = element(s, "positionDesp", root, {500.f, 50.f}, {0.f, 1.f}, {20.f, -200.f});
    text(ui.positionDesp, "", 30.f);
    ui.positionDesp->setActive(false);
    ui.rotationDesp = element(s, "rotationDesp", root, {500.f, 50.f}, {0.f, 1.f}, {20.f, -250.f});
    text(ui.rotationDesp, "", 30.f);
    ui.rotationDesp->setActive(false);

    // The palette strip along the bottom edge, as wide as the screen. The
    // controller puts the content at the strip's own origin and hangs the pins
    // 85 (raised) to 105 units below it, so the origin (the strip's pivot) is
    // kPinsTop below the strip's top edge: a raised pin and its halo stay
    // inside the strip, which clips what it scrolls.
    // A soft shade along its top edge, under it (the strip clips its own children).
    GameObject* stripShade = element(s, "colorPinsShade", root, {0.f, 40.f}, {0.f, 0.f}, {0.f, kStripHeight - 20.f});
    rectOf(stripShade)->anchorMax = {1.f, 0.f};
    Image* edge = image(stripShade, {0.f, 0.f, 0.f, 0.1f});
    edge->setSprite(UiArt::kSoftShadow);
    edge->type = Image::Type::Sliced;
    edge->raycastTarget = false;
    GameObject* strip = element(s, "colorPinsScroll", root, {0.f, kStripHeight}, {0.f, 0.f});
    RectTransform* stripRect = rectOf(strip);
    stripRect->anchorMax = {1.f, 0.f};
    stripRect->pivot = {0.f, 1.f - kPinsTop / kStripHeight};
    stripRect->setAnchoredPosition({0.f, kStripHeight - kPinsTop});
    image(strip, kStripColor); // opaque, and it takes the drags that scroll it
    GameObject* content = s.createObject<RectTransform>("content", strip);
    RectTransform* contentRect = rectOf(content);
    // The pins' row: their anchored height of -14.5 from its middle is the
    // lowered pin's -105 from its top.
    contentRect->anchorMin = contentRect->anchorMax = contentRect->pivot = {0.f, 1.f};
    contentRect->setSizeDelta({0.f, 181.f});
    ui.pins = strip->addComponent<ScrollRect>();
    ui.pins->content = contentRect;
    ui.pins->vertical = false;
    ui.pins->centerWhenSmaller = true; // a short palette in a wide window sits in the middle
    // Fades over both ends while more pins lie beyond them.
    auto fade = [&](const char* name, float anchorX, float turn) {
        GameObject* f = element(s, name, strip, {kFadeWidth, 0.f}, {anchorX, 0.5f},
                                {anchorX == 0.f ? kFadeWidth / 2.f : -kFadeWidth / 2.f, 0.f});
        RectTransform* r = rectOf(f);
        r->anchorMin.y = 0.f;
        r->anchorMax.y = 1.f;
        r->pivot = {0.5f, 0.5f};
        f->transform()->setLocalEulerAngles({0.f, 0.f, turn});
        Image* shade = image(f, kStripColor);
        shade->setSprite(UiArt::kEdgeFade);
        shade->raycastTarget = false;
        f->setActive(false);
        return f;
    };
    auto* fades = strip->addComponent<ScrollEdgeFade>();
    fades->scroll = ui.pins;
    fades->start = fade("fade left", 0.f, 0.f);
    fades->end = fade("fade right", 1.f, 180.f);

    // The props, stacked on the right above the strip.
    ui.bombPropBtn = roundButton(s, "bombPropBtn", root, 170.f, {1.f, 0.f}, {-30.f, 310.f}, nullptr,
                                 {0.36f, 0.33f, 0.45f, 1.f});
    GameObject* bombIcon = element(s, "icon", ui.bombPropBtn, {120.f, 120.f});
    image(bombIcon)->setSprite(kBombSprite);
    bombIcon->getComponent<Image>()->raycastTarget = false;
    GameObject* left = element(s, "bombStatus_left", ui.bombPropBtn, {70.f, 70.f}, {1.f, 1.f}, {6.f, 6.f});
    image(left, {0.93f, 0.3f, 0.32f, 1.f})->setSprite(UiArt::kCircle);
    text(fullScreen(s, "prop count", left), "3", 42.f, {1.f, 1.f, 1.f, 1.f})->bold = true;
    GameObject* purchase = element(s, "bombStatus_purchase", ui.bombPropBtn, {130.f, 56.f}, {0.5f, 0.f}, {0.f, -24.f});
    panelImage(purchase, {1.f, 0.84f, 0.3f, 1.f});
    GameObject* coin = element(s, "coin icon", purchase, {40.f, 40.f}, {0.f, 0.5f}, {10.f, 0.f});
    image(coin)->setSprite(kCoinSprite);
    Text* price = text(element(s, "price", purchase, {80.f, 56.f}, {1.f, 0.5f}, {-8.f, 0.f}), "30", 38.f);
    price->bold = true;
    purchase->setActive(false);
    ui.bombPropBtn->getComponent<Button>()->onClick.add([] {
        if (PixelBuilderManager* g = PixelBuilderManager::Instance.get()) g->OnBombPropClicked();
    });
    ui.bombPropBtn->setActive(false);

    GameObject* video = roundButton(s, "videoReward", root, 170.f, {1.f, 0.f}, {-30.f, 520.f}, nullptr,
                                    {0.55f, 0.4f, 0.85f, 1.f});
    GameObject* brush = element(s, "icon", video, {110.f, 110.f});
    image(brush)->setSprite(kBrushSprite);
    brush->getComponent<Image>()->raycastTarget = false;
    // The light sweeps across the disc only: its holder masks it to the
    // circle, so the badge and the shadow stay whole.
    GameObject* shine = fullScreen(s, "shine", video);
    shine->addComponent<Mask>()->shape = Mask::Shape::Ellipse;
    GameObject* streak = element(s, "light", shine, {40.f, 220.f});
    Image* light = image(streak, {1.f, 1.f, 1.f, 0.45f});
    light->raycastTarget = false;
    streak->transform()->setLocalEulerAngles({0.f, 0.f, 20.f});
    GameObject* adMark = element(s, "ad", video, {64.f, 64.f}, {1.f, 1.f}, {6.f, 6.f});
    image(adMark)->setSprite(kVideoSprite);
    video->getComponent<Button>()->onClick.add([] {
        if (PlayPanel* p = PlayPanel::Instance.get()) p->OnRewardVideoClicked();
    });
    video->setActive(false);
    auto* pulse = video->addComponent<ButtonScaleAni>();
    pulse->_light = light;

    // The colouring prop's timer, under the progress bar.
    GameObject* timerDisplay = element(s, "time count down", root, {440.f, 120.f}, {0.5f, 1.f}, {0.f, -200.f});
    panelImage(timerDisplay, {1.f, 1.f, 1.f, 0.92f});
    Text* timer = text(element(s, "timeCountDown", timerDisplay, {420.f, 70.f}, {0.5f, 1.f}, {0.f, -6.f}),
                       "00:60:00", 50.f);
    timer->bold = true;
    GameObject* timerTrack = element(s, "track", timerDisplay, {380.f, 22.f}, {0.5f, 0.f}, {0.f, 18.f});
    image(timerTrack, {0.88f, 0.86f, 0.9f, 1.f});
    GameObject* timerFill = element(s, "countDownSlider", timerTrack, {380.f, 22.f});
    Image* timerImage = image(timerFill, {0.55f, 0.4f, 0.85f, 1.f}); // a plain bar: a filled sprite would pinch
    timerImage->type = Image::Type::Filled;
    timerImage->fillMethod = Image::FillMethod::Horizontal;
    timerDisplay->setActive(false);
    GameObject* countdown = fullScreen(s, "countDown3Seconds", root);
    image(element(s, "digit", countdown, {300.f, 300.f}))->raycastTarget = false;
    countdown->setActive(false);

    Text* tutorLine = text(element(s, "TutorDespText", root, {900.f, 90.f}, {0.5f, 0.5f}, {0.f, 560.f}), "", 60.f);
    tutorLine->bold = true;
    tutorLine->gameObject()->setActive(false);
    // The tutorial pointers: an arrow whose tip rests on the point (the
    // element's pivot) and bobs above it, over a soft ring. They only point, so
    // a tap through them still reaches the tile or pin underneath.
    auto hand = [&](const char* name) {
        GameObject* h = element(s, name, root, {96.f, 96.f});
        rectOf(h)->pivot = {0.5f, 0.f};
        GameObject* ring = element(s, "ring", h, {70.f, 70.f}, {0.5f, 0.f});
        rectOf(ring)->pivot = {0.5f, 0.5f};
        Image* halo = image(ring, {1.f, 1.f, 1.f, 0.55f});
        halo->setSprite(UiArt::kCircle);
        halo->raycastTarget = false;
        GameObject* arrow = element(s, "pointer", h, {96.f, 96.f}, {0.5f, 0.f}, {0.f, 16.f});
        rectOf(arrow)->pivot = {0.5f, 0.f};
        Image* tip = image(arrow, kAccent);
        tip->setSprite(UiArt::kPointer);
        tip->raycastTarget = false;
        tween(arrow->transform()).localMoveY(40.f, 0.45f).loops(-1, LoopType::Yoyo).ease(Ease::InOutSine);
        h->setActive(false);
        return h;
    };
    GameObject* slideHand = hand("finger_dot_slide");
    GameObject* dotHand = hand("fingerDot");
    GameObject* slideHint = hand("fingerSlide");
    GameObject* propIcon = hand("PropIcon");
    GameObject* dialog = buildTipDialog(s, root);
    ui.flyCoin = element(s, "flyCoin", root, {80.f, 80.f});
    image(ui.flyCoin)->setSprite(kCoinSprite);
    ui.flyCoin->setActive(false);

    // The timer, the bars and every other picture let touches through to the
    // tiles under them; the dialog holds them while it is up.
    letTouchesThrough(root, {dialog});

    // The capture camera: the model against black, for its pictures.
    GameObject* captureObj = s.createObject("capture camera");
    auto* capture = captureObj->addComponent<Camera>();
    capture->fieldOfView = 16.f;
    capture->backgroundColor = {0.f, 0.f, 0.f, 1.f};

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
        p.countNumbers = countdownSprites();
        p.cam = capture;
        p.findBtn = find;
        p.findCount = findCount;
        p.findArrows = findArrows;
    });
    return ui;
}

} // namespace vb
