/*
 * Checks that coordinates map to the right flat cells and that filled cells are counted, for grids
 * set cell by cell, built from a vector or filled with one value.
 */
#include "game/model/VoxelGrid.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(VoxelGridTest, CellsRunOverXThenZThenY) {
    // Three different extents make swapped axes show: (1, 2, 3) must be flat cell 23.
    VoxelGrid g(2, 3, 4);
    EXPECT_EQ(g.countFilled(), 0);
    g.set(1, 2, 3, 7);
    g.set(0, 1, 0, 2);
    EXPECT_EQ(g.at(1, 2, 3), 7);
    EXPECT_EQ(g.at(0, 1, 0), 2);
    EXPECT_EQ(g.at(1, 2, 2), VoxelGrid::kEmpty);
    // [x][z][y] flat: (x * sz + z) * sy + y.
    EXPECT_EQ(g.cells()[(1 * 3 + 2) * 4 + 3], 7);
    EXPECT_EQ(g.cells()[(0 * 3 + 1) * 4 + 0], 2);
    EXPECT_EQ(g.countFilled(), 2);
    EXPECT_FALSE(g.layerEmpty(0));
    EXPECT_TRUE(g.layerEmpty(1));
    EXPECT_TRUE(g.layerEmpty(2));
    EXPECT_FALSE(g.layerEmpty(3));
}

TEST(VoxelGridTest, FromCellsAndFill) {
    // 0 is a palette number, not an empty cell, so three of these four count.
    const VoxelGrid g(1, 2, 2, std::vector<std::uint8_t>{0, 255, 1, 2});
    EXPECT_EQ(g.at(0, 0, 0), 0);
    EXPECT_EQ(g.at(0, 0, 1), 255);
    EXPECT_EQ(g.at(0, 1, 0), 1);
    EXPECT_EQ(g.at(0, 1, 1), 2);
    EXPECT_EQ(g.countFilled(), 3);
    EXPECT_EQ(VoxelGrid(2, 2, 2, 4).countFilled(), 8);
    EXPECT_TRUE(VoxelGrid().empty());
}

} // namespace
} // namespace vb
