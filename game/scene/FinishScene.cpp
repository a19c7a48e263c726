#include "game/scene/SceneParts.hpp"
#include "game/scene/SceneKit.hpp"

#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "game/pages/Finish.hpp"

namespace vb {

using namespace scenekit;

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

} // namespace vb
