#include "engine/ui/ScrollEdgeFade.hpp"

#include "engine/runtime/Engine.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"

#include <gtest/gtest.h>

using namespace vb;

namespace {

// A horizontal strip 1000 wide whose content, anchored at its upper left
// corner, holds items 200 wide side by side.
struct Strip : ::testing::Test {
    Engine e = Engine::forTests();
    Runtime& rt = e.runtime;
    GameObject* root = rt.scene.createObject<RectTransform>("canvas");
    GameObject* view = rt.scene.createObject<RectTransform>("strip", root);
    GameObject* content = rt.scene.createObject<RectTransform>("content", view);
    GameObject* left = rt.scene.createObject<RectTransform>("left fade", view);
    GameObject* right = rt.scene.createObject<RectTransform>("right fade", view);
    ScrollRect* scroll = view->addComponent<ScrollRect>();
    ScrollEdgeFade* fade = nullptr;

    Strip() {
        root->addComponent<Canvas>()->setScreenSize({1080, 1920});
        rect(view)->setSizeDelta({1000, 200});
        RectTransform* c = rect(content);
        c->anchorMin = c->anchorMax = c->pivot = {0, 1};
        c->setSizeDelta({1000, 200});
        scroll->content = c;
        scroll->vertical = false;
        fade = view->addComponent<ScrollEdgeFade>();
        fade->scroll = scroll;
        fade->start = left;
        fade->end = right;
    }
    static RectTransform* rect(GameObject* o) { return static_cast<RectTransform*>(o->transform()); }
    RectTransform* item(int i) {
        GameObject* o = rt.scene.createObject<RectTransform>("item", content);
        RectTransform* r = rect(o);
        r->anchorMin = r->anchorMax = r->pivot = {0, 1};
        r->setSizeDelta({200, 200});
        r->setAnchoredPosition({200.f * static_cast<float>(i), 0});
        return r;
    }
    float x() const { return scroll->content->anchoredPosition().x; }
};

TEST_F(Strip, ScrollToShowMovesTheLeastThatBringsAnItemIn) {
    std::vector<RectTransform*> items;
    for (int i = 0; i < 12; ++i) items.push_back(item(i));
    rect(content)->setSizeDelta({2400, 200});
    struct Case {
        float from;
        int item;
        float margin;
        float to;
    };
    const Case cases[] = {
        {0, 2, 0, 0},            // in view already: nothing moves
        {0, 7, 0, -600},         // its right edge (1600) comes to the view's (1000)
        {0, 7, 50, -650},        // with room to spare
        {-1400, 1, 0, -200},     // back left: its left edge comes to the view's
        {-1400, 1, 50, -150},
        {0, 11, 100, -1400},     // no further than the content's end
        {-1400, 0, 100, 0},      // nor beyond its start
    };
    for (const Case& c : cases) {
        rect(content)->setAnchoredPosition({c.from, 0});
        scroll->scrollToShow(*items[static_cast<std::size_t>(c.item)], c.margin);
        EXPECT_FLOAT_EQ(x(), c.to) << "item " << c.item << " from " << c.from;
    }
}

TEST_F(Strip, TheFadesShowWhereMoreLiesBeyondAnEdge) {
    rt.runFrame();
    EXPECT_FALSE(left->activeSelf());
    EXPECT_FALSE(right->activeSelf()) << "everything fits: no fade";
    rect(content)->setSizeDelta({2400, 200});
    rt.runFrame();
    EXPECT_FALSE(left->activeSelf()) << "at the start";
    EXPECT_TRUE(right->activeSelf());
    scroll->scrollBy({-700, 0});
    rt.runFrame();
    EXPECT_TRUE(left->activeSelf());
    EXPECT_TRUE(right->activeSelf()) << "in the middle: both";
    scroll->setNormalizedPosition({1, 0});
    rt.runFrame();
    EXPECT_TRUE(left->activeSelf());
    EXPECT_FALSE(right->activeSelf()) << "at the end";
    EXPECT_EQ(scroll->overflow(), glm::vec4(1400, 0, 0, 0));

    // The view grows (a wider window): the content keeps inside its bounds.
    rect(view)->setSizeDelta({2000, 200});
    rt.runFrame();
    EXPECT_FLOAT_EQ(x(), -400.f);
    EXPECT_FALSE(right->activeSelf());

    // Wider than the content: at its start, or with what it holds in the
    // middle when asked (items 1..10, 200..2200 in it: 800 to spare on each side).
    for (int i = 1; i <= 10; ++i) item(i);
    rect(view)->setSizeDelta({3600, 200});
    rt.runFrame();
    EXPECT_FLOAT_EQ(x(), 0.f);
    scroll->centerWhenSmaller = true;
    rt.runFrame();
    EXPECT_FLOAT_EQ(x(), 600.f) << "the items' middle (1200 in the content) on the view's (1800)";
    EXPECT_FALSE(left->activeSelf());
    EXPECT_FALSE(right->activeSelf());
    rect(view)->setSizeDelta({1000, 200});
    rt.runFrame();
    EXPECT_FLOAT_EQ(x(), 0.f) << "too wide again: back inside the bounds";
}

} // namespace
