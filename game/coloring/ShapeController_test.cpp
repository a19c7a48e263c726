/*
 * Follows one group of three cells through its life: white while hidden, their own colours once
 * shown, and white again after the store is cleared.
 */
#include "game/coloring/ShapeController.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "game/coloring/CellStore.hpp"
#include "game/model/Point.hpp"

#include <gtest/gtest.h>

using namespace vb;

TEST(ShapeController, TintsItsCubesWhenShown) {
    Scene scene;
    CellStore store;
    store.bind(scene.createObject("shapes")->addComponent<VoxelBatch>());
    std::vector<ShapeDescription> cells;
    for (int i = 0; i < 3; ++i) {
        Point p;
        p.pos = {float(i), 0.f, 0.f};
        p.color = {0.1f * float(i), 0.5f, 0.9f, 1.f};
        p.number = i;
        cells.push_back(store.create(p, ShapeType::CUBE, false));
    }
    GameObject* group = scene.createObject("group");
    // The object is hidden before the component is added, so the cells are in place by the time
    // activation tints them.
    group->setActive(false);
    auto* controller = group->addComponent<ShapeController>();
    controller->cells = cells;
    EXPECT_EQ(controller->cubeTint(cells[1]), glm::vec4(1.f)); // not tinted while hidden
    group->setActive(true);
    EXPECT_EQ(controller->count, 3);
    for (const ShapeDescription& c : cells)
        EXPECT_EQ(controller->cubeTint(c), c.color());
    // The cells of a left model are gone: nothing to tint.
    store.clear();
    // The controller still remembers this handle, but it no longer names a cell, so white is
    // returned.
    EXPECT_EQ(controller->cubeTint(cells[1]), glm::vec4(1.f));
}
