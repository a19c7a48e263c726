#include "engine/ui/GridLayout.hpp"

#include "engine/runtime/Engine.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace vb;

namespace {

RectTransform* rt(GameObject* o) {
    return static_cast<RectTransform*>(o->transform());
}

// A content of a given width, anchored to the top of a 2000-unit-high
// parent, with cells of 400 × 300, 100 between them and 50 above the first
// row and 20 below the last.
struct GridLayoutCase : ::testing::Test {
    Engine e = Engine::forTests();
    Runtime& r = e.runtime;
    GameObject* root = r.scene.createObject<RectTransform>("canvas");
    GameObject* content = r.scene.createObject<RectTransform>("content", root);
    GridLayout* grid = content->addComponent<GridLayout>();
    std::vector<GameObject*> cells;

    GridLayoutCase() {
        root->addComponent<Canvas>()->setScreenSize({4000, 2000});
        rt(content)->anchorMin = rt(content)->anchorMax = rt(content)->pivot = {0.5f, 1.f};
        grid->cellSize = {400, 300};
        grid->spacing = {100, 100};
        grid->paddingTop = 50;
        grid->paddingBottom = 20;
        grid->minColumns = 2;
        grid->maxColumns = 3;
        for (int i = 0; i < 5; ++i)
            cells.push_back(r.scene.createObject<RectTransform>("cell", content));
    }
    void width(float w) { rt(content)->setSizeDelta({w, 10}); }
    glm::vec2 at(int i) const { return rt(cells[static_cast<std::size_t>(i)])->anchoredPosition(); }
};

TEST_F(GridLayoutCase, ColumnsFollowTheWidthWithinTheirBounds) {
    struct Case {
        float width;
        int columns;
    };
    // Three cells need 1400, two 900; never fewer than two or more than three.
    const Case cases[] = {{300, 2}, {900, 2}, {1399, 2}, {1400, 3}, {3900, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(grid->columnsFor(c.width), c.columns) << c.width;
    grid->cellSize.x = 0;
    grid->spacing.x = 0;
    EXPECT_EQ(grid->columnsFor(1000), 2) << "no cell width: the fewest columns, no division by zero";
}

TEST_F(GridLayoutCase, RowsFromTheTopCentredAndTheHeightTheyNeed) {
    width(1000);
    grid->layOut();
    EXPECT_EQ(grid->columns(), 2);
    // Two columns of 400 with 100 between: centres at -250 and 250.
    const glm::vec2 expected[] = {{-250, -200}, {250, -200}, {-250, -600}, {250, -600}, {-250, -1000}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(at(i), expected[i]) << "cell " << i;
    EXPECT_EQ(rt(cells[0])->sizeDelta(), glm::vec2(400, 300));
    EXPECT_FLOAT_EQ(rt(content)->rect().height, 50 + 3 * 300 + 2 * 100 + 20);

    // A hidden cell takes no place: the ones after it move up.
    cells[1]->setActive(false);
    width(1600);
    r.runFrame(); // laid out before drawing
    EXPECT_EQ(grid->columns(), 3);
    EXPECT_EQ(at(0), glm::vec2(-500, -200));
    EXPECT_EQ(at(2), glm::vec2(0, -200));
    EXPECT_EQ(at(3), glm::vec2(500, -200));
    EXPECT_EQ(at(4), glm::vec2(-500, -600));
    EXPECT_FLOAT_EQ(rt(content)->rect().height, 50 + 2 * 300 + 100 + 20);

    for (GameObject* c : cells)
        c->setActive(false);
    grid->layOut();
    EXPECT_FLOAT_EQ(rt(content)->rect().height, 70) << "no rows: the padding alone";
}

} // namespace
