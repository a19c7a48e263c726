#include "engine/ui/PagedScrollView.hpp"

#include "engine/runtime/Engine.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace vb;

namespace {

// A view 600 × 400 with three pages of any size in its content.
struct Pager : ::testing::Test {
    Engine e = Engine::forTests();
    Runtime& rt = e.runtime;
    GameObject* root = rt.scene.createObject<RectTransform>("canvas");
    GameObject* view = rt.scene.createObject<RectTransform>("pager", root);
    GameObject* content = rt.scene.createObject<RectTransform>("content", view);
    ScrollRect* scroll = view->addComponent<ScrollRect>();
    PagedScrollView* pager = nullptr;
    std::vector<std::pair<char, int>> events; // 's' start / 'e' end, page

    Pager() {
        root->addComponent<Canvas>()->setScreenSize({1080, 1920});
        rect(view)->setSizeDelta({600, 400});
        for (int i = 0; i < 3; ++i) rect(rt.scene.createObject<RectTransform>("page", content))->setSizeDelta({50, 50});
        scroll->content = rect(content);
        pager = view->addComponent<PagedScrollView>();
        pager->onPageChangeStart.add([this](int p) { events.push_back({'s', p}); });
        pager->onPageChangeEnd.add([this](int p) { events.push_back({'e', p}); });
        rt.runFrame();
    }
    static RectTransform* rect(GameObject* o) { return static_cast<RectTransform*>(o->transform()); }
    float x() const { return rect(content)->anchoredPosition().x; }
    void runFor(float seconds) {
        for (float t = 0.f; t < seconds; t += 1.f / 60.f) rt.runFrame();
    }
    void drag(float dx) {
        scroll->onBeginDrag();
        scroll->scrollBy({dx, 0.f});
        scroll->onEndDrag();
    }
};

TEST_F(Pager, PagesAreOneViewportWideSideBySideAndFollowAResize) {
    EXPECT_EQ(pager->pageCount(), 3);
    EXPECT_FLOAT_EQ(pager->pageWidth(), 600.f);
    EXPECT_FLOAT_EQ(rect(content)->rect().width, 1800.f);
    for (int i = 0; i < 3; ++i) {
        const RectTransform* page = rect(content->children()[static_cast<std::size_t>(i)].get());
        EXPECT_FLOAT_EQ(page->rect().width, 600.f);
        EXPECT_FLOAT_EQ(page->rect().height, 400.f);
        EXPECT_FLOAT_EQ(page->anchoredPosition().x, 600.f * static_cast<float>(i));
    }
    pager->moveToPage(2, 0.f);
    EXPECT_FLOAT_EQ(x(), -1200.f);
    // A narrower window: the pages narrow with it and the same page stays in view.
    rect(view)->setSizeDelta({500, 400});
    rt.runFrame();
    EXPECT_FLOAT_EQ(rect(content)->rect().width, 1500.f);
    EXPECT_FLOAT_EQ(x(), -1000.f);
    EXPECT_EQ(pager->currentPage(), 2);
}

TEST_F(Pager, ADragSnapsToTheNeighbourPastTheFlickDistanceElseBack) {
    struct Case {
        int from;
        float drag; // finger movement: to the left is negative
        int to;
    };
    const Case cases[] = {
        {0, -80.f, 0},   // under 0.15 of a page: back
        {0, -100.f, 1},  // past it: the next page
        {0, -500.f, 1},  // most of a page
        {0, -1000.f, 2}, // beyond the next page: the nearest
        {0, 200.f, 0},   // before the first: stays
        {1, 100.f, 0},   // back a page
        {1, 60.f, 1},
        {2, -300.f, 2},  // past the last: stays
        {2, 1100.f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " drag " << c.drag);
        pager->moveToPage(c.from, 0.f);
        events.clear();
        drag(c.drag);
        EXPECT_TRUE(pager->moving());
        runFor(pager->snapSeconds + 0.1f);
        EXPECT_FALSE(pager->moving());
        EXPECT_EQ(pager->currentPage(), c.to);
        EXPECT_FLOAT_EQ(x(), -600.f * static_cast<float>(c.to));
        // One change, started from the page the drag left, ended where it rests.
        EXPECT_EQ(events, (std::vector<std::pair<char, int>>{{'s', c.from}, {'e', c.to}}));
    }
}

TEST_F(Pager, AMoveRaisesOneStartAndOneEndAndClampsToThePages) {
    pager->moveToPage(1, 0.3f);
    rt.runFrame();
    EXPECT_TRUE(pager->moving());
    EXPECT_EQ(pager->currentPage(), 0) << "the page it rests on until it arrives";
    // A drag during the move carries the same change on.
    drag(-400.f);
    runFor(0.5f);
    EXPECT_EQ(pager->currentPage(), 1);
    pager->moveToPage(7, 0.2f);
    runFor(0.3f);
    EXPECT_EQ(pager->currentPage(), 2);
    pager->moveToPage(-3, 0.f);
    EXPECT_EQ(pager->currentPage(), 0);
    EXPECT_EQ(events, (std::vector<std::pair<char, int>>{{'s', 1}, {'e', 1}, {'s', 2}, {'e', 2}, {'s', 0}, {'e', 0}}));
}

} // namespace
