#include "game/scene/SceneParts.hpp"
#include "game/scene/SceneKit.hpp"

#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiArt.hpp"
#include "game/pages/PlayPanel.hpp"

#include <string>
#include <string_view>

namespace vb {

using namespace scenekit;

namespace {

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

} // namespace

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

} // namespace vb
