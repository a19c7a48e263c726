#include "game/coloring/ColorPinController.hpp"

#include "engine/core/Prefab.hpp"
#include "engine/core/Transform.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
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
    }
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
