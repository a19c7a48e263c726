#include "game/model/ModelBox.hpp"

#include "engine/render/SceneTemplate.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(ModelBox, AModelGridBecomesAVoxelBoxCellForCell) {
    VoxelGrid g(2, 3, 2); // x, z, y
    g.set(0, 0, 0, 1);
    g.set(1, 2, 1, 0);
    const VoxelBox box = modelBox(g, {{255, 0, 0, 255}, {0, 0, 255, 255}});
    EXPECT_EQ(box.size, glm::ivec3(2, 2, 3));
    EXPECT_EQ(box.palette[1], glm::vec4(0.f, 0.f, 1.f, 1.f));
    for (int y = 0; y < 2; ++y)
        for (int z = 0; z < 3; ++z)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(box.cells[box.index(x, y, z)], g.at(x, z, y)) << x << y << z;
    EXPECT_EQ(SceneTemplate::encodeVoxels(box), "1 10*- 0");
}

// Only the lowest layers: the box keeps the model's size, the layers above
// are empty; out-of-range counts mean none or all.
TEST(ModelBox, TheLowestLayersOnlyKeepTheBoxSize) {
    VoxelGrid g(2, 2, 3, 0); // every cell palette number 0
    const struct {
        int layers;
        int filled;
    } rows[] = {{0, 0}, {1, 4}, {2, 8}, {3, 12}, {99, 12}, {-4, 0}};
    for (const auto& row : rows) {
        const VoxelBox box = modelBox(g, {{10, 20, 30, 255}}, row.layers);
        EXPECT_EQ(box.size, glm::ivec3(2, 3, 2)) << row.layers;
        EXPECT_EQ(std::count(box.cells.begin(), box.cells.end(), 0), row.filled) << row.layers;
        EXPECT_TRUE(box.valid());
    }
}

} // namespace
} // namespace vb
