#include "game/scene/SceneParts.hpp"
#include "game/scene/SceneKit.hpp"

#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Mask.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiArt.hpp"
#include "game/effects/StarFlashEff.hpp"
#include "game/coloring/Finish.hpp"
#include "game/pages/PageShowAni.hpp"
#include "game/coloring/PixelFarewellSystem.hpp"

// The finish screen over the finished model, which keeps turning behind it:
//   finish
//     top          the title "Well done!" with twinkling stars
//     bottom       the reward card (coin icon, baseRewardText) and okBtn; the
//                  two reward buttons stay hidden
//     flyCoin      the coin icon template of the coin fly (hidden)
//     farewell     the farewell roll's overlay (hidden): roll (PixelFarewellSystem)
//                  with its reel window, pointer and "spin btn"

namespace vb {

using namespace scenekit;

namespace {

constexpr glm::vec4 kWhite{1.f, 1.f, 1.f, 1.f};
constexpr glm::vec4 kTitleShade{0.18f, 0.12f, 0.28f, 0.28f};
constexpr glm::vec4 kCoinInk{0.86f, 0.49f, 0.08f, 1.f}; // coin amounts on light cards
constexpr glm::vec4 kSoftInk{0.2f, 0.18f, 0.25f, 0.6f};

// A title in white with a soft shade a little below it.
Text* title(Scene& s, GameObject* parent, const char* english, float size, glm::vec2 position) {
    GameObject* shade = element(s, "title shade", parent, {1000.f, size * 1.5f}, {0.5f, 1.f}, position + glm::vec2(0.f, -8.f));
    label(shade, english, size, kTitleShade)->bold = true;
    Text* t = label(element(s, "title", parent, {1000.f, size * 1.5f}, {0.5f, 1.f}, position), english, size, kWhite);
    t->bold = true;
    return t;
}

// The screen leaves the middle to the turning model: the title keeps to the
// top edge (under the coin counter's row), the reward card and its button to
// the bottom edge, so that every shipped model shows whole between them.
void buildTop(Scene& s, GameObject* top) {
    title(s, top, "Well done!", 110.f, {0.f, -112.f});
    // Stars around the title, each twinkling on its own.
    struct Star {
        glm::vec2 at;
        float size;
    };
    const Star stars[] = {{{-400.f, -150.f}, 70.f}, {{410.f, -140.f}, 58.f}, {{-330.f, -270.f}, 42.f},
                          {{350.f, -265.f}, 48.f},  {{-150.f, -100.f}, 34.f}, {{190.f, -290.f}, 32.f}};
    int n = 0;
    for (const Star& st : stars) {
        const std::string name = "star " + std::to_string(++n);
        GameObject* star = element(s, name.c_str(), top, {st.size, st.size}, {0.5f, 1.f}, st.at);
        rectOf(star)->pivot = {0.5f, 0.5f};
        decoration(star, UiArt::kStar);
        star->addComponent<StarFlashEff>();
    }
}

struct Bottom {
    Text* reward;
    GameObject *single, *multy, *ok;
};

Bottom buildBottom(Scene& s, GameObject* bottom) {
    Bottom b{};
    const glm::vec2 cardSize{720.f, 240.f}, cardAt{0.f, 250.f};
    GameObject* card = element(s, "reward", bottom, cardSize, {0.5f, 0.f}, cardAt);
    GameObject* shadow = element(s, "shadow", card, cardSize + glm::vec2(60.f), {0.5f, 0.5f}, {0.f, -14.f});
    Image* shade = decoration(shadow, UiArt::kSoftShadow, {0.f, 0.f, 0.f, 0.32f});
    shade->type = Image::Type::Sliced;
    GameObject* face = fullScreen(s, "bg", card);
    panelImage(face)->raycastTarget = false;
    label(element(s, "caption", card, {600.f, 60.f}, {0.5f, 1.f}, {0.f, -22.f}), "Reward earned!", 42.f, kSoftInk);
    GameObject* coin = element(s, "coin icon", card, {110.f, 110.f}, {0.5f, 0.5f}, {-95.f, -32.f});
    decoration(coin, UiArt::kCoin);
    GameObject* amount = element(s, "baseRewardText", card, {320.f, 130.f}, {0.5f, 0.5f}, {-25.f, -32.f});
    rectOf(amount)->pivot = {0.f, 0.5f};
    b.reward = text(amount, "+0", 108.f, kCoinInk);
    b.reward->bold = true;
    b.reward->alignment = Text::Alignment::MiddleLeft;
    card->addComponent<PageShowAni>();

    // The two reward buttons are part of the screen but never offered.
    b.single = button(s, "singleRewardBtn", bottom, {520.f, 150.f}, {0.5f, 0.f}, {0.f, 70.f}, "Claim");
    b.multy = button(s, "multyRewardBtn", bottom, {520.f, 150.f}, {0.5f, 0.f}, {0.f, 70.f}, "Watch");
    b.ok = button(s, "okBtn", bottom, {520.f, 150.f}, {0.5f, 0.f}, {0.f, 70.f}, "Claim");
    return b;
}

// The farewell roll: an overlay with a panel whose reel rolls multipliers
// past a window under a pointer. Built while the screen is still active, so
// that the roll wakes (and the driver finds it) before the overlay hides.
void buildFarewell(Scene& s, GameObject* root, GameObject* flyCoin, Canvas* canvas) {
    GameObject* overlay = fullScreen(s, "farewell", root);
    ownLayer(overlay, kDialogLayer);
    image(overlay, {0.08f, 0.06f, 0.12f, 0.55f});
    const glm::vec2 panelSize{820.f, 880.f};
    GameObject* roll = element(s, "roll", overlay, panelSize);
    GameObject* shadow = element(s, "shadow", roll, panelSize + glm::vec2(60.f), {0.5f, 0.5f}, {0.f, -14.f});
    decoration(shadow, UiArt::kSoftShadow, {0.f, 0.f, 0.f, 0.4f})->type = Image::Type::Sliced;
    panelImage(fullScreen(s, "bg", roll));
    label(element(s, "title", roll, {760.f, 110.f}, {0.5f, 1.f}, {0.f, -60.f}), "Bonus Roll", 80.f)->bold = true;
    label(element(s, "caption", roll, {720.f, 70.f}, {0.5f, 1.f}, {0.f, -170.f}), "100 coins for every X", 44.f,
          kSoftInk);

    // The window shows one row: a text waiting above it (110 units up) is out of sight.
    GameObject* reel = element(s, "reel", roll, {380.f, 124.f}, {0.5f, 0.5f}, {0.f, 20.f});
    panelImage(reel, {0.95f, 0.93f, 0.98f, 1.f});
    reel->addComponent<Mask>();
    std::vector<Ref<Text>> rows;
    for (const char* name : {"text 1", "text 2"}) {
        Text* t = text(element(s, name, reel, {380.f, 110.f}), "X10", 96.f, {0.55f, 0.4f, 0.85f, 1.f});
        t->bold = true;
        rows.emplace_back(t);
    }
    GameObject* pointer = element(s, "pointer", roll, {84.f, 66.f}, {0.5f, 0.5f}, {0.f, 124.f});
    decoration(pointer, UiArt::kPointer, kAccent);
    GameObject* coin = element(s, "coin icon", roll, {84.f, 84.f}, {0.5f, 0.5f}, {-250.f, 20.f});
    decoration(coin, UiArt::kCoin);
    decoration(element(s, "coin icon 2", roll, {84.f, 84.f}, {0.5f, 0.5f}, {250.f, 20.f}), UiArt::kCoin);

    GameObject* spin = button(s, "spin btn", roll, {480.f, 150.f}, {0.5f, 0.f}, {0.f, 80.f}, "Start");
    roll->addComponent<PageShowAni>();
    PixelFarewellSystem* farewell = addWired<PixelFarewellSystem>(roll, true, [&](PixelFarewellSystem& f) {
        f.texts = rows;
        f.pointer = pointer;
        f.flyCoin = flyCoin;
        f.canvas = canvas;
    });
    spin->getComponent<Button>()->onClick.add([system = Ref<PixelFarewellSystem>(farewell)] {
        if (PixelFarewellSystem* r = system.get()) r->StartAnimation();
    });
    overlay->setActive(false);
}

} // namespace

Finish* buildFinish(Scene& s, GameObject* canvas, GameObject* playPanel) {
    GameObject* root = fullScreen(s, "finish", canvas);
    // A faint veil that also holds the touches: the finished model is looked
    // at, no longer turned or coloured.
    image(root, {1.f, 1.f, 1.f, 0.1f});
    GameObject* top = element(s, "top", root, {1080.f, 340.f}, {0.5f, 1.f});
    GameObject* bottom = element(s, "bottom", root, {1080.f, 520.f}, {0.5f, 0.f});
    buildTop(s, top);
    const Bottom b = buildBottom(s, bottom);

    GameObject* flyCoin = element(s, "flyCoin", root, {96.f, 96.f});
    decoration(flyCoin, UiArt::kCoin);
    flyCoin->setActive(false);
    Canvas* ui = canvas->getComponent<Canvas>();
    buildFarewell(s, root, flyCoin, ui);

    return addWired<Finish>(root, false, [&](Finish& f) {
        f.top = top;
        f.bottom = bottom;
        f.singleRewardBtn = b.single->getComponent<Button>();
        f.multyRewardBtn = b.multy->getComponent<Button>();
        f.okBtn = b.ok->getComponent<Button>();
        f.playPanel = playPanel;
        f.baseRewardText = b.reward;
        f.flyCoin = flyCoin;
        f.canvas = ui;
    });
}

} // namespace vb
