/*
 * Builds the reward video's layer: a root that stays active and, under it, a hidden clip holding
 * the backdrop, glow, stars, coin, texts, progress bar and close button. Children are drawn in the
 * order they are made, so the backdrop comes first. The root's RewardVideoScreen is handed the
 * parts it works on, while the close button goes to OvixADManager instead.
 */
#include "game/scene/SceneKit.hpp"
#include "game/scene/SceneParts.hpp"

#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiArt.hpp"
#include "game/services/OvixADManager.hpp"
#include "game/services/RewardVideoScreen.hpp"

namespace vb {

using namespace scenekit;

GameObject* buildRewardVideo(Scene& s, GameObject* canvas) {
    GameObject* root = fullScreen(s, "reward video", canvas);
    ownLayer(root, kRewardVideoLayer);
    GameObject* clip = fullScreen(s, "clip", root);
    image(clip, {0.16f, 0.12f, 0.3f, 1.f}); // covers the game and takes every touch
    GameObject* glow = element(s, "glow", clip, {760.f, 760.f}, {0.5f, 0.5f}, {0.f, 120.f});
    Image* halo = image(glow, {0.62f, 0.52f, 1.f, 0.22f});
    halo->setSprite(UiArt::kCircle);
    std::vector<Ref<GameObject>> stars;
    // Offsets from the coin's centre, which sits 120 above the middle: {-300, 420} ends up at
    // {-300, 540}.
    const glm::vec2 starAt[] = {{-300, 420}, {280, 470}, {-360, -40}, {340, 20}, {0, 560}, {-150, -200}, {190, -180}};
    for (std::size_t i = 0; i < std::size(starAt); ++i) {
        GameObject* star = element(s, ("star " + std::to_string(i)).c_str(), clip, {70.f, 70.f}, {0.5f, 0.5f},
                                   starAt[i] + glm::vec2(0.f, 120.f));
        image(star, {1.f, 0.95f, 0.7f, 1.f})->setSprite(UiArt::kStar);
        stars.emplace_back(star);
    }
    GameObject* coin = element(s, "coin", clip, {320.f, 320.f}, {0.5f, 0.5f}, {0.f, 120.f});
    image(coin)->setSprite(UiArt::kCoin);
    Text* title = label(element(s, "title", clip, {900.f, 120.f}, {0.5f, 0.5f}, {0.f, -260.f}),
                        "Thanks for watching!", 64.f, {1.f, 1.f, 1.f, 1.f});
    title->bold = true;
    Text* countdown = text(element(s, "countdown", clip, {900.f, 90.f}, {0.5f, 0.5f}, {0.f, -360.f}), "", 50.f,
                           {1.f, 0.9f, 0.6f, 1.f});
    GameObject* track = element(s, "bar", clip, {700.f, 28.f}, {0.5f, 0.5f}, {0.f, -450.f});
    image(track, {1.f, 1.f, 1.f, 0.25f});
    Image* fill = image(element(s, "fill", track, {700.f, 28.f}), {1.f, 0.8f, 0.3f, 1.f}); // plain: a filled sprite would pinch
    fill->type = Image::Type::Filled;
    fill->fillMethod = Image::FillMethod::Horizontal;
    fill->setFillAmount(0.f);
    GameObject* close = roundButton(s, "close btn", clip, 100.f, {1.f, 1.f}, {-40.f, -60.f}, "\u2715",
                                    {1.f, 1.f, 1.f, 0.25f});
    // The manager is looked up at each click, not captured here, so a click while there is none
    // does nothing.
    close->getComponent<Button>()->onClick.add([] {
        if (OvixADManager* ads = OvixADManager::Instance.get()) ads->CloseReward();
    });
    // Hidden before addWired activates the root, so waking the screen does not flash the clip.
    clip->setActive(false);
    // The wiring runs inside this call, so capturing locals by reference is sound; `stars` is
    // moved from and must not be used afterwards.
    addWired<RewardVideoScreen>(root, true, [&](RewardVideoScreen& r) {
        r.clip = clip;
        r.coin = coin;
        r.stars = std::move(stars);
        r.countdown = countdown;
        r.bar = fill;
    });
    return root;
}

} // namespace vb
