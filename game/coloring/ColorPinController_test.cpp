#include "game/coloring/ColorPinController.hpp"

#include "engine/core/Prefab.hpp"
#include "engine/core/Transform.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"
#include "game/scene/MainScene.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

struct PinWorld {
    Engine e = Engine::forTests();
    Runtime& rt = e.runtime;
    ColorPinController* make() {
        return instantiate(colorPinPrefab(), rt.scene.createObject("strip"))->getComponent<ColorPinController>();
    }
};

TEST(ColorPinController, DarkPinsGetAWhiteLabelAndMark) {
    struct Case {
        glm::vec4 color;
        bool dark;
    };
    const Case cases[] = {
        {{0.4f, 0.2f, 0.1f, 1.f}, true},  // value 0.4 exactly
        {{0.1f, 0.41f, 0.2f, 1.f}, false}, // 0.41
        {{0.f, 0.f, 0.f, 1.f}, true},
    };
    for (const Case& c : cases) {
        PinWorld w;
        ColorPinController* pin = w.make();
        const glm::vec4 templateInk = pin->label()->color;
        pin->Init(0, c.color, nullptr, false);
        EXPECT_EQ(pin->face()->color, c.color);
        EXPECT_EQ(pin->Used->color, c.dark ? glm::vec4(1.f) : glm::vec4(0, 0, 0, 1));
        EXPECT_EQ(pin->label()->color, c.dark ? glm::vec4(1.f) : templateInk);
        // The outline is of the opposite kind, so the label reads on any face.
        const glm::vec4 ring = pin->label()->outlineColor;
        EXPECT_GT(pin->label()->outlineWidth, 0.f);
        EXPECT_GT(ring.a, 0.4f);
        EXPECT_EQ(ring.r < 0.5f, c.dark) << "a dark ring around a white label, a light one around a dark label";
    }
}

// The selected pin never hides beyond the strip's edge: the strip scrolls to it.
TEST(ColorPinController, APinScrollsItselfIntoTheStrip) {
    PinWorld w;
    GameObject* canvas = w.rt.scene.createObject<RectTransform>("canvas");
    GameObject* strip = w.rt.scene.createObject<RectTransform>("strip", canvas);
    static_cast<RectTransform*>(strip->transform())->setSizeDelta({1000, 260});
    GameObject* content = w.rt.scene.createObject<RectTransform>("content", strip);
    auto* c = static_cast<RectTransform*>(content->transform());
    c->anchorMin = c->anchorMax = c->pivot = {0, 1};
    c->setSizeDelta({80 + 198 * 12, 181});
    auto* scroll = strip->addComponent<ScrollRect>();
    scroll->content = c;
    scroll->vertical = false;
    std::vector<ColorPinController*> pins;
    for (int i = 0; i < 12; ++i) {
        ColorPinController* pin = instantiate(colorPinPrefab(), content)->getComponent<ColorPinController>();
        auto* r = static_cast<RectTransform*>(pin->transform());
        r->anchorMin = r->anchorMax = r->pivot = {0, 0.5f};
        r->setAnchoredPosition({90.f + 198.f * static_cast<float>(i), -14.5f});
        pins.push_back(pin);
    }
    pins[9]->selectedState(true);
    EXPECT_FLOAT_EQ(c->anchoredPosition().x, 0.f) << "the selected look alone scrolls nothing (props raise them all)";
    pins[9]->scrollIntoView(); // 1872..2050: beyond the strip's 1000
    EXPECT_FLOAT_EQ(c->anchoredPosition().x, 1000.f - ColorPinController::kInViewMargin - 2050.f)
        << "just in, with room to spare";
    pins[0]->scrollIntoView();
    EXPECT_FLOAT_EQ(c->anchoredPosition().x, 0.f) << "back to the start";
}

TEST(ColorPinController, TheLabelIsTheNumberPlusOneAndSixAndNineAreUnderlined) {
    struct Case {
        int number;
        const char* label;
        bool underline;
    };
    for (const Case& c : {Case{0, "1", false}, Case{5, "6", true}, Case{6, "7", false}, Case{8, "9", true}}) {
        PinWorld w;
        ColorPinController* pin = w.make();
        pin->Init(c.number, glm::vec4(0.8f), nullptr, false);
        EXPECT_EQ(pin->label()->text, c.label);
        EXPECT_EQ(pin->label()->underline, c.underline);
        EXPECT_TRUE(pin->isSame(c.number));
        EXPECT_EQ(pin->ColorNumber(), c.number);
    }
}

TEST(ColorPinController, AUsedPinShowsItsMarkInsteadOfItsLabel) {
    PinWorld w;
    ColorPinController* fresh = w.make();
    fresh->Init(1, glm::vec4(0.8f), nullptr, true);
    EXPECT_TRUE(fresh->used());
    EXPECT_FALSE(fresh->label()->gameObject()->activeSelf());

    int clicks = 0;
    ColorPinController* pin = w.make();
    pin->Init(2, glm::vec4(0.8f), [&] { ++clicks; }, false);
    EXPECT_FALSE(pin->used());
    EXPECT_TRUE(pin->button()->click());
    EXPECT_EQ(clicks, 1);
    tween(pin->transform()).scaleTo({2.f, 2.f, 2.f}, 1.f);
    w.rt.runFrame();
    w.rt.runFrame();
    pin->ColorUsed();
    EXPECT_TRUE(pin->used());
    EXPECT_FALSE(pin->label()->gameObject()->activeSelf());
    EXPECT_EQ(pin->transform()->localScale(), glm::vec3(1.f));
    w.rt.runFrame(); // the scale tween was finished, not left running
    EXPECT_EQ(pin->transform()->localScale(), glm::vec3(1.f));
    pin->selectedState(true);
    EXPECT_TRUE(pin->selected());
}

} // namespace
} // namespace vb
