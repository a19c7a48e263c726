#include "game/coloring/ShapeController.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "game/coloring/CellStore.hpp"

#include <gtest/gtest.h>

using namespace vb;

TEST(ShapeController, TintsItsCubesWhenShown) {
    CellStore store;
    std::vector<ShapeDescription*> cells;
    for (int i = 0; i < 3; ++i) {
        ShapeDescription& c = store.create();
        c.SetData({float(i), 0.f, 0.f}, {0.1f * float(i), 0.5f, 0.9f, 1.f}, {}, ShapeType::CUBE, i, 0, false);
        cells.push_back(&c);
    }
    Scene scene;
    GameObject* group = scene.createObject("group");
    group->setActive(false);
    auto* controller = group->addComponent<ShapeController>();
    controller->cells = cells;
    EXPECT_EQ(cells[1]->cubeTint(), glm::vec4(1.f)); // not tinted while hidden
    group->setActive(true);
    EXPECT_EQ(controller->count, 3);
    for (ShapeDescription* c : cells)
        EXPECT_EQ(c->cubeTint(), c->color());
}
