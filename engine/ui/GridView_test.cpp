/*
 * Runs a grid on an engine made for tests and checks which cells it shows, places, hands back and
 * reuses. The fixture builds a canvas, a view and a content, and its three callbacks keep their
 * own record of what each cell shows, so tests can compare the grid's answers with what it told
 * its caller. Scrolling and resizing take effect in a frame, so those tests call runFrame before
 * they look; setItemCount and scrollToStart are checked without one.
 */
#include "engine/ui/GridView.hpp"

#include "engine/runtime/Engine.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace vb;

namespace {

// A 1000 × 1000 viewport with a content anchored to its top edge, and a grid
// of 2 columns of 400 × 300 cells with 100 between them and 50 above the
// first row: rows start 50, 450, 850, 1250... below the content's top.
struct Grid : ::testing::Test {
    // The initializers below use the members declared above them, so this order has to stay:
    // engine, scene access, then parents before children.
    Engine e = Engine::forTests();
    Runtime& rt = e.runtime;
    GameObject* root = rt.scene.createObject<RectTransform>("canvas");
    GameObject* view = rt.scene.createObject<RectTransform>("view", root);
    GameObject* content = rt.scene.createObject<RectTransform>("content", view);
    ScrollRect* scroll = view->addComponent<ScrollRect>();
    GridView* grid = view->addComponent<GridView>();
    int made = 0;
    std::map<const GameObject*, int> bound; // what each cell shows, by the callbacks
    std::vector<std::pair<int, int>> recycled; // (cell number, item)
    // Counts from 0 in order of creation. Entries are not erased, so a key may be dereferenced
    // only in a test that destroys no cell.
    std::map<const GameObject*, int> number;

    Grid() {
        root->addComponent<Canvas>()->setScreenSize({1000, 1000});
        auto* v = static_cast<RectTransform*>(view->transform());
        v->setSizeDelta({1000, 1000});
        auto* c = static_cast<RectTransform*>(content->transform());
        // With the anchors at both sides, a sizeDelta x of 0 means exactly as wide as the view.
        // The pivot at the top centre puts local x at -500 to 500 and lets a growing height extend
        // downwards.
        c->anchorMin = {0.f, 1.f};
        c->anchorMax = {1.f, 1.f};
        c->pivot = {0.5f, 1.f};
        c->setSizeDelta({0.f, 0.f});
        scroll->content = c;
        scroll->horizontal = false;
        grid->scroll = scroll;
        grid->columns = 2;
        grid->cellSize = {400.f, 300.f};
        grid->spacing = {100.f, 100.f};
        grid->paddingTop = 50.f;
        grid->paddingBottom = 50.f;
        grid->createCell = [this](GameObject* parent) {
            GameObject* cell = rt.scene.createObject<RectTransform>("cell " + std::to_string(made), parent);
            // The name was built before `made` goes up, so a cell's name and number agree.
            number[cell] = made++;
            return cell;
        };
        grid->bindCell = [this](GameObject* cell, int i) {
            EXPECT_TRUE(cell->activeSelf()) << "a cell is shown before it is filled";
            bound[cell] = i;
        };
        grid->recycleCell = [this](GameObject* cell, int i) {
            EXPECT_EQ(bound[cell], i) << "a cell is handed back with the item it showed";
            recycled.emplace_back(number[cell], i);
            bound.erase(cell);
        };
    }
    RectTransform* contentRect() const { return static_cast<RectTransform*>(content->transform()); }
    std::vector<int> shownByCallbacks() const {
        std::set<int> s;
        // The map is ordered by cell pointer; the set puts the items in ascending order, as
        // shownIndices gives them.
        for (const auto& [cell, i] : bound) s.insert(i);
        return {s.begin(), s.end()};
    }
};

TEST_F(Grid, OnlyTheRowsInViewGetCells) {
    grid->setItemCount(1000);
    // Rows 0..2 overlap [0, 1000]: the third starts at 850.
    EXPECT_EQ(grid->shownIndices(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(shownByCallbacks(), grid->shownIndices());
    EXPECT_EQ(grid->cellCount(), 6);
    // 1000 items in 2 columns make 500 rows with 499 gaps: 200000 in all.
    EXPECT_FLOAT_EQ(contentRect()->rect().height, 50.f + 500 * 300.f + 499 * 100.f + 50.f);
    // Item 6 opens row 3, which starts at 1250, below the view's lower edge at 1000.
    EXPECT_EQ(grid->cellOf(6), nullptr);
    ASSERT_NE(grid->cellOf(3), nullptr);
    EXPECT_EQ(grid->indexOf(grid->cellOf(3)), 3);
}

TEST_F(Grid, CellsArePlacedInCentredColumns) {
    grid->setItemCount(5);
    struct Case {
        int index;
        float x, top;
    };
    // The two columns are 900 wide in a 1000 wide content: 50 on each side.
    for (const Case& c : {Case{0, 50.f, 50.f}, Case{1, 550.f, 50.f}, Case{2, 50.f, 450.f}, Case{4, 50.f, 850.f}}) {
        const Rect r = grid->itemRect(c.index);
        EXPECT_FLOAT_EQ(r.x, c.x) << c.index;
        // With y up, r.y is the lower edge: item 0 has y = -350 and height 300, so its top is at
        // -50.
        EXPECT_FLOAT_EQ(r.y + r.height, -c.top) << c.index;
        auto* cell = static_cast<RectTransform*>(grid->cellOf(c.index)->transform());
        // The content's upper left corner is at (-500, 0) in its own space.
        EXPECT_FLOAT_EQ(cell->localPosition().x, -500.f + c.x) << c.index;
        EXPECT_FLOAT_EQ(cell->localPosition().y, -c.top) << c.index;
        EXPECT_EQ(cell->rect().size(), glm::vec2(400.f, 300.f));
    }
}

TEST_F(Grid, ColumnsStayCentredWhenTheViewChangesWidth) {
    grid->setItemCount(4);
    auto* cell = static_cast<RectTransform*>(grid->cellOf(1)->transform());
    const glm::vec2 before = glm::vec2(cell->rootRect().center());
    static_cast<RectTransform*>(view->transform())->setSizeDelta({2000, 1000}); // a landscape window
    // The grid takes up the new width during a frame. The margin grows from 50 to (2000 - 900) / 2
    // = 550, so column 1 starts at 550 + 500 = 1050.
    rt.runFrame();
    EXPECT_EQ(glm::vec2(cell->rootRect().center()), before) << "the middle of the view did not move";
    EXPECT_FLOAT_EQ(grid->itemRect(1).x, 1050.f) << "50 right of the middle of 2000";
}

TEST_F(Grid, ScrollingRecyclesTheCellsThatLeave) {
    grid->setItemCount(1000);
    // Down by 460: row 0 (50..350) and row 1 (450..750) leave... row 1 still
    // overlaps [460, 1460]; rows 1..3 show.
    scroll->scrollBy({0.f, 460.f});
    rt.runFrame();
    // Row 3 (1250..1550) has come into [460, 1460]; row 4 starts at 1650 and stays out.
    EXPECT_EQ(grid->shownIndices(), (std::vector<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(shownByCallbacks(), grid->shownIndices());
    // Compared as sets, because the order in which leaving cells are handed back does not matter.
    EXPECT_EQ((std::set<std::pair<int, int>>(recycled.begin(), recycled.end())),
              (std::set<std::pair<int, int>>{{0, 0}, {1, 1}}));
    EXPECT_EQ(grid->cellCount(), 6) << "the two cells that left show items 6 and 7";

    // A long way down and back up never makes more than a screenful of cells.
    for (int step = 0; step < 300; ++step) {
        // 300 steps of 777 come to 233100, more than the 199000 there is to scroll, so the last
        // steps push against the end.
        scroll->scrollBy({0.f, 777.f});
        rt.runFrame();
    }
    // Rows repeat every 400, so a 1000 high view touches at most four: at 300 it overlaps the rows
    // from 50, 450, 850 and 1250. Four rows of two are 8 cells.
    EXPECT_LE(grid->cellCount(), 8);
    EXPECT_EQ(grid->shownIndices().back(), 999);
    grid->scrollToStart();
    EXPECT_EQ(grid->shownIndices(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(shownByCallbacks(), grid->shownIndices());
    EXPECT_LE(grid->cellCount(), 8);
}

TEST_F(Grid, NewItemsReplaceWhatWasShown) {
    grid->setItemCount(10);
    // Leaves only the second call's recycling to be counted.
    recycled.clear();
    grid->setItemCount(3);
    EXPECT_EQ(recycled.size(), 6u) << "every shown cell is handed back, also those that show again";
    EXPECT_EQ(grid->shownIndices(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(shownByCallbacks(), grid->shownIndices());
    int spare = 0;
    for (const auto& [cell, n] : number)
        if (!cell->activeSelf()) ++spare;
    EXPECT_EQ(spare, 3) << "cells beyond the items are hidden and kept";
    EXPECT_EQ(grid->cellCount(), 6);

    grid->setItemCount(0);
    EXPECT_TRUE(grid->shownIndices().empty());
    EXPECT_TRUE(bound.empty());
    // Without rows there must be no gap either: counting rows - 1 = -1 gaps would take 100 off and
    // give 0.
    EXPECT_FLOAT_EQ(contentRect()->rect().height, 100.f) << "only the padding";
}

TEST_F(Grid, AShorterListPullsTheScrollBackInsideIt) {
    grid->setItemCount(100);
    scroll->setNormalizedPosition({0.f, 0.f}); // the end
    rt.runFrame();
    EXPECT_EQ(grid->shownIndices().back(), 99);
    grid->setItemCount(8); // 4 rows: 50 + 1500 + 50 = 1600 high, 600 of scroll
    // No frame has run since the end of the long list, at 19000, so setItemCount itself has to
    // bring the scroll back before it picks the visible rows.
    EXPECT_FLOAT_EQ(contentRect()->anchoredPosition().y, 600.f);
    EXPECT_EQ(grid->shownIndices(), (std::vector<int>{2, 3, 4, 5, 6, 7}));
}

TEST_F(Grid, ACellDestroyedFromOutsideIsReplaced) {
    grid->setItemCount(4);
    GameObject* gone = grid->cellOf(1);
    // The pointer goes stale once the cell is destroyed. No recycleCell is expected for it either:
    // the lookup there would give 0 and fail against item 1.
    bound.erase(gone);
    destroy(gone);
    rt.runFrame(); // destroyed at the end of this frame
    rt.runFrame(); // and replaced in the next
    ASSERT_NE(grid->cellOf(1), nullptr);
    EXPECT_EQ(grid->shownIndices(), (std::vector<int>{0, 1, 2, 3}));
    // Four cells at first and one replacement; the other three keep theirs.
    EXPECT_EQ(made, 5);
}

} // namespace
