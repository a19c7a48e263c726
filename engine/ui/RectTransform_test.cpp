/*
 * Checks canvas scaling, anchored layout, the slider, the scroll view and plain text extraction.
 * Each Ui test gets a fresh scene whose root object carries the Canvas, and sets a screen size
 * first where its numbers depend on one. The root's pivot is in its middle, so a 1080 × 1920
 * canvas runs from -540 to 540 across and from -960 to 960 up.
 */
#include "engine/core/Scene.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace vb;

namespace {

struct Ui : ::testing::Test {
    // The members are initialized in this order: the root needs the scene, and the canvas needs
    // the root.
    Scene scene;
    GameObject* root = scene.createObject<RectTransform>("canvas");
    Canvas* canvas = root->addComponent<Canvas>();
    RectTransform* make(const char* name, GameObject* parent) {
        return dynamic_cast<RectTransform*>(scene.createObject<RectTransform>(name, parent)->transform());
    }
};

TEST_F(Ui, CanvasScaleFollowsTheShorterFit) {
    struct Case {
        glm::vec2 screen;
        float scale;
        glm::vec2 canvasSize;
    };
    // The scale is the smaller of width / 1080 and height / 1920. For 1000 × 1000 that is 0.521
    // rather than 0.926, and 1000 / 0.521 makes the canvas 1920 units on both sides.
    const Case cases[] = {{{540, 960}, 0.5f, {1080, 1920}},
                          {{1080, 1920}, 1.f, {1080, 1920}},
                          {{1000, 1000}, 1000.f / 1920.f, {1920, 1920}},
                          {{2160, 1920}, 1.f, {2160, 1920}}};
    for (const Case& c : cases) {
        canvas->setScreenSize(c.screen);
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.scale);
        const Rect r = canvas->rectTransform()->rect();
        EXPECT_NEAR(r.width, c.canvasSize.x, 1e-2f);
        EXPECT_NEAR(r.height, c.canvasSize.y, 1e-2f);
        EXPECT_NEAR(r.width * c.scale, c.screen.x, 1e-3f);
        EXPECT_NEAR(r.height * c.scale, c.screen.y, 1e-3f);
    }
    canvas->setScreenSize({540, 960});
    // Root space starts at the screen's centre. At scale 0.5 the corner (540, 960) lies (270, 480)
    // pixels from it, which is (540, 960) units.
    EXPECT_EQ(canvas->rootToScreen({0, 0}), glm::vec2(270, 480));
    EXPECT_EQ(canvas->screenToRoot({540, 960}), glm::vec2(540, 960));
}

TEST_F(Ui, ACanvasTellsOfEachNewScreenSizeOnceAtOnce) {
    std::vector<glm::vec2> told;
    canvas->onScreenSizeChanged.add([&](glm::vec2 px) {
        // The canvas has its new rectangle by then.
        EXPECT_FLOAT_EQ(canvas->rectTransform()->rect().width * canvas->scaleFactor(), px.x);
        told.push_back(px);
    });
    const glm::vec2 start = canvas->screenSize();
    // Six calls must give four notices: the first repeats the current size and the third repeats
    // the second.
    for (glm::vec2 px : {start, glm::vec2(1280, 720), glm::vec2(1280, 720), glm::vec2(0, 0), glm::vec2(-5, 3),
                         glm::vec2(540, 960)})
        canvas->setScreenSize(px);
    // The same size again is no change; a size below one pixel is one pixel.
    EXPECT_EQ(told, (std::vector<glm::vec2>{{1280, 720}, {1, 1}, {1, 3}, {540, 960}}));
    EXPECT_EQ(Canvas::scaleFor({1080, 1920}), 1.f);
    // The height decides here: 720 / 1920 is 0.375, while 1280 / 1080 is above 1.
    EXPECT_FLOAT_EQ(Canvas::scaleFor({1280, 720}), 0.375f);
}

TEST_F(Ui, AnchorsPivotAndAnchoredPosition) {
    canvas->setScreenSize({1080, 1920});
    RectTransform* bar = make("top bar", root);
    bar->anchorMin = {0, 1};
    bar->anchorMax = {1, 1}; // stretched across the top
    bar->pivot = {0.5f, 1};
    bar->setSizeDelta({0, 200});
    bar->setAnchoredPosition({0, 0});
    EXPECT_EQ(bar->rect().size(), glm::vec2(1080, 200));
    const Rect br = bar->rootRect();
    // The pivot is on the bar's top edge and both anchors are at the canvas top, so an anchored y
    // of 0 makes the two edges meet at 960.
    EXPECT_FLOAT_EQ(br.y + br.height, 960.f) << "its top edge at the canvas top";
    EXPECT_FLOAT_EQ(br.x, -540.f);

    RectTransform* pin = make("pin", bar->gameObject());
    pin->anchorMin = pin->anchorMax = {0, 0.5f};
    pin->setSizeDelta({198, 198});
    pin->setAnchoredPosition({90 + 198 * 2, 0});
    // The pin is measured from the bar's left edge at -540. Vertically it sits on the middle of
    // the bar, which spans 760 to 960, hence 860.
    EXPECT_FLOAT_EQ(pin->rootRect().center().x, -540.f + 90 + 396);
    EXPECT_FLOAT_EQ(pin->rootRect().center().y, 960.f - 100);

    // Local position and anchored position are two views of one value.
    pin->setLocalPosition({0, 0, 5});
    // In the bar's own space its left middle, the pin's anchor, is (-540, -100), so a local
    // position of (0, 0) is (540, 100) away from it.
    EXPECT_EQ(pin->anchoredPosition(), glm::vec2(540, 100)) << "the bar's pivot sits at its top centre";
    EXPECT_EQ(pin->localPosition().z, 5.f);
    // The parent growing moves a stretched child's edges with it.
    canvas->setScreenSize({2160, 1920});
    EXPECT_EQ(bar->rect().width, 2160.f);
}

TEST_F(Ui, SliderClampsAndNotifiesOnChangeOnly) {
    auto* s = root->addComponent<Slider>();
    RectTransform* fill = make("fill", root);
    s->fillRect = fill;
    std::vector<float> seen;
    s->onValueChanged.add([&](float v) { seen.push_back(v); });
    s->setValue(0.25f);
    s->setValue(0.25f);
    // 7 is clamped to 1 and told as 1. The repeated 0.25 before it and the silent 0.5 after it add
    // nothing to the list, though the fill still follows to 0.5.
    s->setValue(7.f);
    s->setValueWithoutNotify(0.5f);
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 1.f}));
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.5f);
}

TEST_F(Ui, ScrollRectNormalizedPositionStaysInBounds) {
    canvas->setScreenSize({1080, 1920});
    RectTransform* view = make("scroll", root);
    view->setSizeDelta({1000, 200});
    auto* scroll = view->gameObject()->addComponent<ScrollRect>();
    RectTransform* content = make("content", view->gameObject());
    content->anchorMin = content->anchorMax = content->pivot = {0, 1};
    content->setSizeDelta({3000, 200});
    scroll->content = content;
    scroll->vertical = false;
    scroll->setNormalizedPosition({0.5f, 0});
    // The content can travel 3000 - 1000 = 2000 units, and half of that to the left is -1000.
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -1000.f);
    // -1000 - 5000 stops at -2000, the far end; adding 9000 to that then stops at 0, the start.
    scroll->scrollBy({-5000, 0});
    EXPECT_FLOAT_EQ(scroll->normalizedPosition().x, 1.f);
    scroll->scrollBy({+9000, 0});
    EXPECT_FLOAT_EQ(scroll->normalizedPosition().x, 0.f);
}

TEST(Text, PlainTextDropsColourTagsOnly) {
    Text t;
    // The last "<" opens no colour tag, so it has to survive as text.
    t.text = "<color=#ff0000>3</color>/10 <3";
    EXPECT_EQ(t.plainText(), "3/10 <3");
    t.richText = false;
    EXPECT_EQ(t.plainText(), t.text);
}

} // namespace
