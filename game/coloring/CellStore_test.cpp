#include "game/coloring/CellStore.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace vb;

TEST(CellStore, CellsKeepTheirAddressesAcrossChunks) {
    CellStore store;
    const std::size_t n = 2 * CellStore::kChunkCells + 5;
    std::vector<ShapeDescription*> made;
    for (std::size_t i = 0; i < n; ++i) {
        ShapeDescription& c = store.create();
        c.SetData({float(i), 0.f, 0.f}, glm::vec4(1.f), {}, ShapeType::TILE, int(i % 50), 0, true);
        made.push_back(&c);
    }
    ASSERT_EQ(store.size(), n);
    std::size_t i = 0;
    store.forEach([&](ShapeDescription& c) {
        EXPECT_EQ(&c, made[i]);
        EXPECT_EQ(c.index(), i);
        EXPECT_EQ(&store.cell(i), made[i]);
        EXPECT_EQ(c.pos().x, float(i));
        ++i;
    });
    EXPECT_EQ(i, n);
    // Every new cell reaches the renderer once.
    EXPECT_EQ(store.takeDirty(), made);
    EXPECT_EQ(store.dirtyCount(), 0u);
}

TEST(CellStore, ClearEndsCellsAndEmptiesTheGrid) {
    CellStore store;
    store.paintedShape.reset({2, 2, 2});
    ShapeDescription& c = store.create();
    store.paintedShape.set(1, 1, 1, &c);
    const auto before = store.generation();
    store.clear();
    EXPECT_EQ(store.size(), 0u);
    EXPECT_EQ(store.dirtyCount(), 0u);
    EXPECT_EQ(store.paintedShape.size(), glm::ivec3(0));
    EXPECT_EQ(store.paintedShape.at(1, 1, 1), nullptr);
    EXPECT_NE(store.generation(), before);
    // The store is usable again and numbers cells from 0.
    EXPECT_EQ(store.create().index(), 0u);
}
