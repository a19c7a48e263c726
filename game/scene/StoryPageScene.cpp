// The story page and what plays over its diorama:
//   story                        the page's 3D objects, shown with the page
//     flageRotate                the rotation pivot the story hangs under
//     light                      the page's own light
//     clickFinishModeEff         the reveal burst, storyFinishedEff (two bursts),
//     storyFinishedEff1          the sparkles of the finish show
//   canvas/story page            StoryPageManager
//     storyBg, storyBg_up        the two theme colours (the camera's backdrop)
//     top                        return btn, sceneName, progress (star, progressDesp)
//     strip                      its band and the scroll of tiles (scroll/content)
//     tutorFinger, flyCoin
//     storyFinishRewardTip       veil, bg (title, coin, video, NoThanks btn)
//   canvas/click show            ClickShowManager: the tap-hint template (tipImage)
//   canvas/switch bg             the white cover of a story's finish
//   canvas/store review          StoreReviewDialog: box with its four buttons
// Prefabs: "story tile" (bg, bg/mode icon, progress/text, clickedTips) and
// "story card" (icon, name, progress).
//
// Index:
//   --- Colours ---
//   --- Templates ---   the tile and the story card
//   --- 3D ---          pivot, light, effects
//   --- Page ---
//   --- Overlays ---    tap hints, the white cover, the rating dialog
//   --- Home list ---

#include "game/scene/SceneKit.hpp"
#include "game/scene/SceneParts.hpp"

#include "engine/core/Prefab.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiArt.hpp"
#include "game/pages/StoreReviewDialog.hpp"
#include "game/pages/StoryPage2DImgController.hpp"
#include "game/pages/StoryPageManager.hpp"
#include "game/story/ClickShowManager.hpp"

#include <glm/glm.hpp>

#include <tuple>

namespace vb {

using namespace scenekit;

namespace {

// --- Colours ---

constexpr glm::vec4 kWhite{1.f, 1.f, 1.f, 1.f};
constexpr glm::vec4 kDeepAccent{0.75f, 0.3f, 0.08f, 1.f}; // white text reads on it
constexpr glm::vec4 kGold{1.f, 0.78f, 0.25f, 1.f};
constexpr glm::vec4 kCoinInk{0.86f, 0.49f, 0.08f, 1.f};
constexpr glm::vec2 kTileSize{232.f, 262.f};
constexpr float kStripHeight = 320.f;

// --- Templates ---

// A tile: a white card with the mode's icon, the progress pill at its foot
// and, in its upper right corner, the golden tip that the mode waits to be
// revealed. The whole tile is the button.
GameObject* buildTile(Scene& s, GameObject* parent) {
    GameObject* tile = element(s, "story tile", parent, kTileSize, {0.f, 0.5f});
    rectOf(tile)->pivot = {0.f, 0.5f};
    softShadow(s, tile, kTileSize + glm::vec2(40.f), {0.f, -10.f}, 0.25f);
    GameObject* bg = fullScreen(s, "bg", tile);
    panelImage(bg, {1.f, 0.99f, 0.97f, 1.f});
    // Until an icon is set: a soft rounded square of the tile's size class.
    GameObject* icon = element(s, "mode icon", bg, {150.f, 150.f}, {0.5f, 0.5f}, {0.f, 18.f});
    Image* iconImage = image(icon, StoryPage2DImgController::kSilhouette);
    iconImage->setSprite(UiArt::kRoundedRect);
    iconImage->type = Image::Type::Sliced;
    iconImage->raycastTarget = false;

    GameObject* pill = element(s, "progress", tile, {128.f, 54.f}, {0.5f, 0.f}, {0.f, 16.f});
    Image* pillImage = image(pill, kDeepAccent);
    pillImage->setSprite(UiArt::kCircle);
    pillImage->type = Image::Type::Sliced;
    pillImage->raycastTarget = false;
    Text* percent = text(fullScreen(s, "text", pill), "", 38.f, kWhite);
    percent->bold = true;
    pill->setActive(false);

    GameObject* tips = element(s, "clickedTips", tile, {84.f, 84.f}, {1.f, 1.f}, {12.f, 12.f});
    rectOf(tips)->pivot = {1.f, 1.f};
    decoration(tips, UiArt::kCircle, kGold);
    decoration(element(s, "star", tips, {56.f, 56.f}), UiArt::kStar);
    // It breathes, so a finished mode's tile calls for the tap.
    tween(tips->transform()).scaleTo(glm::vec3(1.15f), 0.5f).loops(-1, LoopType::Yoyo).ease(Ease::InOutSine);
    tips->setActive(false);

    tile->addComponent<Button>();
    auto* controller = tile->addComponent<StoryPage2DImgController>();
    controller->img = iconImage;
    controller->progressText = percent;
    controller->clickedTips = tips;
    return tile;
}

const Prefab& tilePrefab() {
    static const Prefab& prefab = Prefab::add("story tile", buildTile);
    return prefab;
}

// --- 3D ---

// A burst of particles: a short, bright puff that the effects play.
ParticleSystem* burst(Scene& s, const char* name, GameObject* parent, glm::vec4 from, glm::vec4 to, float speed,
                      float size) {
    GameObject* obj = s.createObject(name, parent);
    auto* fx = obj->addComponent<ParticleSystem>();
    fx->startSpeed = {speed * 0.5f, speed};
    fx->startLifetime = {0.6f, 1.2f};
    fx->startSize = {size * 0.6f, size};
    fx->startColorMin = from;
    fx->startColorMax = to;
    fx->gravity = {0.f, -6.f, 0.f};
    fx->damping = 1.5f;
    fx->coneAngle = 70.f;
    fx->additive = true;
    return fx;
}

} // namespace

StoryStage buildStoryStage(Scene& s) {
    StoryStage d{};
    d.root = s.createObject("story");
    d.pivot = s.createObject("flageRotate", d.root);
    GameObject* sun = s.createObject("light", d.root);
    // From the viewer's upper left, like the colouring scene's light.
    sun->transform()->setLocalEulerAngles({50.f, 30.f, 0.f});
    d.light = sun->addComponent<Light>();
    d.light->intensity = StoryPageManager::kMainLightHidden;

    d.revealEff = s.createObject("clickFinishModeEff", d.root);
    burst(s, "sparkles", d.revealEff, {1.f, 0.85f, 0.4f, 1.f}, {1.f, 1.f, 0.85f, 1.f}, 14.f, 1.4f);
    d.revealEff->setActive(false);

    d.finishedEff = s.createObject("storyFinishedEff", d.root);
    d.finishedEff->transform()->setPosition({0.f, 8.f, 0.f});
    ParticleSystem* confetti = burst(s, "confetti", d.finishedEff, {1.f, 0.4f, 0.4f, 1.f}, {0.4f, 0.8f, 1.f, 1.f},
                                     30.f, 1.6f);
    confetti->coneAngle = 60.f;
    confetti->additive = false;
    burst(s, "glitter", d.finishedEff, {1.f, 0.9f, 0.5f, 1.f}, {1.f, 1.f, 1.f, 1.f}, 22.f, 1.f);

    d.finishedEff1 = s.createObject("storyFinishedEff1", d.root);
    d.finishedEff1->transform()->setPosition({0.f, 4.f, 0.f});
    ParticleSystem* glow = burst(s, "sparkles", d.finishedEff1, {1.f, 0.95f, 0.7f, 0.9f}, {1.f, 1.f, 1.f, 1.f},
                                 6.f, 0.9f);
    glow->rateOverTime = 40.f;
    glow->coneAngle = 180.f;
    glow->gravity = {0.f, 1.5f, 0.f};
    glow->playOnEnable = true;
    d.finishedEff1->setActive(false);

    d.root->setActive(false);
    return d;
}

namespace {

// --- Page ---

// The reward tip: a veil over the page and a card with the reward, the video
// button that triples it and, after a while, "No thanks".
GameObject* buildRewardTip(Scene& s, GameObject* page) {
    // In the page's place, under the coin counter: the coins fly over it.
    GameObject* tip = fullScreen(s, "storyFinishRewardTip", page);
    // A light veil: the finished diorama still shows around the card.
    image(fullScreen(s, "veil", tip), {0.08f, 0.05f, 0.12f, 0.3f});
    GameObject* bg = element(s, "bg", tip, {860.f, 820.f});
    softShadow(s, bg, {900.f, 860.f}, {0.f, -14.f}, 0.3f);
    panelImage(fullScreen(s, "face", bg), kPanel);
    Text* heading = label(element(s, "title", bg, {800.f, 110.f}, {0.5f, 1.f}, {0.f, -70.f}), "Story complete!", 76.f);
    heading->bold = true;
    label(element(s, "desp", bg, {760.f, 70.f}, {0.5f, 1.f}, {0.f, -170.f}), "Watch a video to triple your reward!", 40.f,
          {0.2f, 0.18f, 0.25f, 0.75f});
    GameObject* reward = element(s, "reward", bg, {400.f, 150.f}, {0.5f, 0.5f}, {0.f, 40.f});
    GameObject* coin = element(s, "coin icon", reward, {130.f, 130.f}, {0.f, 0.5f}, {20.f, 0.f});
    rectOf(coin)->pivot = {0.f, 0.5f};
    decoration(coin, UiArt::kCoin);
    GameObject* amount = element(s, "amount", reward, {230.f, 130.f}, {1.f, 0.5f});
    rectOf(amount)->pivot = {1.f, 0.5f};
    Text* coins = text(amount, "+" + std::to_string(StoryPageManager::kRewardCoins), 90.f, kCoinInk);
    coins->bold = true;
    coins->alignment = Text::Alignment::MiddleLeft;

    GameObject* video = button(s, "video", bg, {620.f, 150.f}, {0.5f, 0.f}, {0.f, 190.f});
    GameObject* badge = element(s, "badge", video, {96.f, 96.f}, {0.f, 0.5f}, {40.f, 0.f});
    rectOf(badge)->pivot = {0.f, 0.5f};
    decoration(badge, UiArt::kVideoBadge);
    GameObject* videoText = element(s, "text", video, {460.f, 150.f}, {1.f, 0.5f}, {-30.f, 0.f});
    rectOf(videoText)->pivot = {1.f, 0.5f};
    Text* triple = label(videoText, "Watch", 58.f, kWhite);
    triple->bold = true;

    GameObject* noThanks = element(s, "NoThanks btn", bg, {400.f, 100.f}, {0.5f, 0.f}, {0.f, 60.f});
    image(noThanks, {1.f, 1.f, 1.f, 0.f});
    noThanks->addComponent<Button>();
    label(fullScreen(s, "text", noThanks), "No Thanks", 46.f, {0.2f, 0.18f, 0.25f, 0.7f});
    noThanks->setActive(false);
    tip->setActive(false);
    return tip;
}

// The first-run pointer: an arrow whose tip rests on the point and bobs
// above it, over a soft ring, like the colouring tutorial's.
GameObject* buildFinger(Scene& s, GameObject* page) {
    GameObject* finger = element(s, "tutorFinger", page, {110.f, 110.f}, {0.f, 0.f});
    rectOf(finger)->pivot = {0.5f, 0.f};
    GameObject* ring = element(s, "ring", finger, {80.f, 80.f}, {0.5f, 0.f});
    rectOf(ring)->pivot = {0.5f, 0.5f};
    decoration(ring, UiArt::kCircle, {1.f, 1.f, 1.f, 0.6f});
    GameObject* arrow = element(s, "pointer", finger, {110.f, 110.f}, {0.5f, 0.f}, {0.f, 18.f});
    rectOf(arrow)->pivot = {0.5f, 0.f};
    decoration(arrow, UiArt::kPointer, kAccent);
    tween(arrow->transform()).localMoveY(40.f, 0.45f).loops(-1, LoopType::Yoyo).ease(Ease::InOutSine);
    finger->setActive(false);
    return finger;
}

ScrollRect* buildStrip(Scene& s, GameObject* page) {
    GameObject* strip = element(s, "strip", page, {0.f, kStripHeight + 60.f}, {0.5f, 0.f}, {0.f, 0.f});
    RectTransform* rt = rectOf(strip);
    rt->anchorMin.x = 0.f;
    rt->anchorMax.x = 1.f;
    rt->pivot = {0.5f, 0.f};
    // A frosted band under the tiles, with a soft edge towards the diorama.
    GameObject* edge = element(s, "edge", strip, {0.f, 60.f}, {0.5f, 1.f}, {0.f, 24.f});
    rectOf(edge)->anchorMin.x = 0.f;
    rectOf(edge)->anchorMax.x = 1.f;
    Image* edgeImage = image(edge, {0.f, 0.f, 0.f, 0.08f});
    edgeImage->setSprite(UiArt::kSoftShadow);
    edgeImage->type = Image::Type::Sliced;
    edgeImage->raycastTarget = false;
    image(fullScreen(s, "band", strip), {1.f, 1.f, 1.f, 0.55f})->raycastTarget = false;

    GameObject* view = element(s, "scroll", strip, {0.f, kStripHeight}, {0.5f, 0.5f});
    rectOf(view)->anchorMin.x = 0.f;
    rectOf(view)->anchorMax.x = 1.f;
    GameObject* content = s.createObject<RectTransform>("content", view);
    RectTransform* c = rectOf(content);
    c->anchorMin = {0.f, 0.f};
    c->anchorMax = {0.f, 1.f};
    c->pivot = {0.f, 0.5f};
    c->setSizeDelta({0.f, 0.f});
    image(view, {1.f, 1.f, 1.f, 0.f}); // clear, but a drag between tiles scrolls too
    auto* scroll = view->addComponent<ScrollRect>();
    scroll->content = c;
    scroll->vertical = false;
    scroll->centerWhenSmaller = true;
    return scroll;
}

} // namespace

StoryPageParts buildStoryPage(Scene& s, GameObject* page, GameObject* canvas, GameObject* homePage,
                              GameObject* bottomBtns, const StoryStage& d) {
    StoryPageParts parts{};
    parts.stage = d;

    // The two theme colours: the camera's backdrop runs from storyBg at the
    // bottom to storyBg_up at the top behind the diorama (CameraBackdrop).
    parts.storyBg = image(fullScreen(s, "storyBg", page));
    parts.storyBg->raycastTarget = false;
    parts.storyBgUp = image(fullScreen(s, "storyBg_up", page));
    parts.storyBgUp->raycastTarget = false;

    GameObject* top = fullScreen(s, "top", page);
    // Pivoted at its centre: the tutorial finger points at the button's position.
    GameObject* back = roundButton(s, "return btn", top, 120.f, {0.f, 1.f}, {100.f, -90.f}, "\u2039");
    rectOf(back)->pivot = {0.5f, 0.5f};
    back->getComponent<Button>()->onClick.add([] {
        if (StoryPageManager* p = StoryPageManager::Instance.get()) p->OnReturnClick();
    });
    // Between the return button and the right edge's coin counter.
    Text* title = text(element(s, "sceneName", top, {700.f, 120.f}, {0.5f, 1.f}, {0.f, -48.f}), "", 64.f, kWhite);
    title->bold = true;
    title->outlineWidth = 6.f;
    title->outlineColor = {0.2f, 0.14f, 0.25f, 0.6f};

    GameObject* progress = element(s, "progress", top, {230.f, 80.f}, {0.5f, 1.f}, {0.f, -176.f});
    Image* pill = image(progress, {1.f, 1.f, 1.f, 0.9f});
    pill->setSprite(UiArt::kCircle);
    pill->type = Image::Type::Sliced;
    pill->raycastTarget = false;
    GameObject* star = element(s, "star", progress, {56.f, 56.f}, {0.f, 0.5f}, {20.f, 0.f});
    rectOf(star)->pivot = {0.f, 0.5f};
    decoration(star, UiArt::kStar, kGold);
    GameObject* count = element(s, "progressDesp", progress, {140.f, 80.f}, {1.f, 0.5f}, {-20.f, 0.f});
    rectOf(count)->pivot = {1.f, 0.5f};
    Text* progressText = text(count, "0/0", 48.f, kInk);
    progressText->bold = true;

    ScrollRect* strip = buildStrip(s, page);
    GameObject* finger = buildFinger(s, page);
    GameObject* flyCoin = element(s, "flyCoin", page, {80.f, 80.f});
    image(flyCoin)->setSprite(UiArt::kCoin);
    flyCoin->setActive(false);
    GameObject* tip = buildRewardTip(s, page);

    // Labels, panels and the backgrounds let touches through to the diorama;
    // the reward tip holds them while it is up.
    letTouchesThrough(page, {tip});

    parts.review = buildRatingDialog(s, canvas);
    parts.page = addWired<StoryPageManager>(page, false, [&](StoryPageManager& m) {
        m.scorll = strip;
        m.shape_2D = &tilePrefab();
        m.homePage = homePage;
        m.bottomBtns = bottomBtns;
        m.storyBg_up = parts.storyBgUp;
        m.storyBg = parts.storyBg;
        m.progressDesp = progressText;
        m.sceneName = title;
        m.tutorFinger = finger;
        m.storyFinishRewardTip = tip;
        m.returnBtn = back;
        m.flageRotate = d.pivot;
        m.storyRoot = d.root;
        m.mainLight = d.light;
        if (GameObject* cam = s.find("Main Camera")) m.camera = cam->getComponent<Camera>();
        m.flyCoin = flyCoin;
        m.canvas = canvas->getComponent<Canvas>();
        m.review = parts.review;
    });
    return parts;
}

// --- Overlays ---

void buildClickShow(Scene& s, GameObject* canvas, const StoryPageParts& parts) {
    GameObject* root = fullScreen(s, "click show", canvas);
    // The tap hint: a golden disc with a star that breathes, anchored at the
    // overlay's lower left corner so its placed position lands on its point.
    GameObject* hint = element(s, "tipImage", root, {120.f, 120.f}, {0.f, 0.f});
    rectOf(hint)->pivot = {0.5f, 0.5f};
    GameObject* ring = element(s, "ring", hint, {168.f, 168.f});
    decoration(ring, UiArt::kCircle, {1.f, 0.95f, 0.7f, 0.45f});
    Image* face = shadowedFace(s, hint, UiArt::kCircle, kGold);
    face->raycastTarget = true;
    decoration(element(s, "star", hint, {76.f, 76.f}), UiArt::kStar);
    hint->addComponent<Button>();
    tween(hint->transform()).scaleTo(glm::vec3(1.12f), 0.55f).loops(-1, LoopType::Yoyo).ease(Ease::InOutSine);
    hint->setActive(false);

    GameObject* cover = fullScreen(s, "switch bg", canvas);
    ownLayer(cover, kTransitionLayer - 1);
    Image* white = image(cover, {1.f, 1.f, 1.f, 0.f});
    cover->setActive(false);

    addWired<ClickShowManager>(root, true, [&](ClickShowManager& m) {
        m.tipImage = hint;
        m.clickFinishModeEff = parts.stage.revealEff;
        m.storyFinishedEff = parts.stage.finishedEff;
        m.storyFinishedEff1 = parts.stage.finishedEff1;
        m.switchBg = white;
    });
}

StoreReviewDialog* buildRatingDialog(Scene& s, GameObject* canvas) {
    GameObject* root = fullScreen(s, "store review", canvas);
    ownLayer(root, kDialogLayer + 1);
    image(fullScreen(s, "veil", root), {0.08f, 0.05f, 0.12f, 0.55f});
    GameObject* box = element(s, "box", root, {860.f, 1000.f});
    softShadow(s, box, {900.f, 1040.f}, {0.f, -14.f}, 0.3f);
    panelImage(fullScreen(s, "face", box), kPanel);
    GameObject* stars = element(s, "stars", box, {500.f, 100.f}, {0.5f, 1.f}, {0.f, -60.f});
    for (int i = 0; i < 5; ++i)
        decoration(element(s, "star", stars, {90.f, 90.f}, {0.5f, 0.5f}, {(i - 2) * 100.f, 0.f}), UiArt::kStar, kGold);
    Text* heading = label(element(s, "title", box, {800.f, 100.f}, {0.5f, 1.f}, {0.f, -190.f}), "Enjoying Voxbloom?", 66.f);
    heading->bold = true;
    label(element(s, "desp", box, {760.f, 80.f}, {0.5f, 1.f}, {0.f, -280.f}), "A rating helps us a lot.", 44.f,
          {0.2f, 0.18f, 0.25f, 0.75f});
    button(s, "rate btn", box, {640.f, 130.f}, {0.5f, 1.f}, {0.f, -440.f}, "Rate it");
    GameObject* feedback = button(s, "feedback btn", box, {640.f, 130.f}, {0.5f, 1.f}, {0.f, -600.f}, "Write to us");
    feedback->getComponent<Image>()->color = {0.45f, 0.62f, 0.85f, 1.f};
    for (auto [name, english, x] : {std::tuple{"later btn", "Later", -170.f}, std::tuple{"never btn", "No Thanks", 170.f}}) {
        GameObject* b = element(s, name, box, {300.f, 100.f}, {0.5f, 0.f}, {x, 70.f});
        image(b, {1.f, 1.f, 1.f, 0.f});
        b->addComponent<Button>();
        label(fullScreen(s, "text", b), english, 44.f, {0.2f, 0.18f, 0.25f, 0.7f});
    }
    return addWired<StoreReviewDialog>(root, false, [](StoreReviewDialog&) {});
}

} // namespace vb
