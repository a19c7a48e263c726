#include "game/coloring/VertexAOUtils.hpp"

#include "engine/core/Random.hpp"
#include "engine/core/Scene.hpp"
#include "game/coloring/CellStore.hpp"
#include "engine/render/VoxelMesh.hpp"
#include "game/model/Point.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <tuple>

using namespace vb;

namespace {

// A model of coloured cubes: every cube is a cell entered into the grid.
struct Model {
    explicit Model(ShapeSize size) {
        store.bind(scene.createObject("shapes")->addComponent<VoxelBatch>());
        store.paintedShape.reset(size);
    }
    ShapeDescription cube(int x, int y, int z) {
        const ShapeDescription c = cell(x, y, z);
        store.paintedShape.set(x, y, z, c.index());
        return c;
    }
    // A cell that is not (yet) in the grid.
    ShapeDescription cell(int x, int y, int z) {
        Point p;
        p.pos = glm::vec3(x, y, z);
        p.color = {0.2f, 0.4f, 0.6f, 1.f};
        return store.create(p, ShapeType::CUBE, false);
    }
    // Every cell's factors set to a value no occlusion gives, to see which
    // ones a refresh reaches.
    void mark() {
        for (std::size_t i = 0; i < store.size(); ++i)
            store.batch()->edit(store.cell(i).handle(), [](VoxelBatch::Cell& c) { c.ao.fill(0); });
    }
    std::vector<ShapeDescription> reached() const {
        std::vector<ShapeDescription> out;
        for (std::size_t i = 0; i < store.size(); ++i)
            if (store.cell(i).aoCodes()[0] != 0) out.push_back(store.cell(i));
        return out;
    }
    Scene scene;
    CellStore store;
};

glm::ivec3 cornerOf(int v) {
    return glm::ivec3(VertexAOUtils::cubeVertex(v) * 2.f);
}

int dot(glm::ivec3 a, glm::ivec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

TEST(VertexAOUtils, PadsRowsAreNormalSidesAndDiagonal) {
    // Row 0: N (0,0,1), s1 (1,0,0), s2 (0,-1,0); row 23: N (1,0,0), s1 (0,0,1), s2 (0,-1,0).
    using R = detail::PadRow;
    EXPECT_EQ(VertexAOUtils::Pads[0], (R{{{0, 0, 1}, {1, 0, 1}, {0, -1, 1}, {1, -1, 1}}}));
    EXPECT_EQ(VertexAOUtils::Pads[23], (R{{{1, 0, 0}, {1, 0, 1}, {1, -1, 0}, {1, -1, 1}}}));
    EXPECT_EQ(VertexAOUtils::cubeVertex(0), glm::vec3(0.5f, -0.5f, 0.5f));
    EXPECT_EQ(VertexAOUtils::cubeVertex(4), glm::vec3(0.5f, 0.5f, -0.5f));
    // Every vertex is a cube corner on its own face, four different corners a face.
    std::set<std::tuple<int, int, int, int, int, int>> seen;
    for (int i = 0; i < 24; ++i) {
        const glm::ivec3 n = VertexAOUtils::Pads[i][0], c = cornerOf(i);
        EXPECT_EQ(dot(c, n), 1) << "vertex " << i;
        EXPECT_EQ(std::abs(c.x) + std::abs(c.y) + std::abs(c.z), 3) << "vertex " << i;
        EXPECT_TRUE(seen.insert({n.x, n.y, n.z, c.x, c.y, c.z}).second) << "vertex " << i << " repeats";
    }
}

TEST(VertexAOUtils, FactorsReadBackExactly) {
    for (float f : {1.f, 0.87f, 0.82f, 0.63f})
        EXPECT_EQ(VertexAOUtils::aoFactor(VertexAOUtils::aoCode(f)), f);
    EXPECT_EQ(VertexAOUtils::aoCode(0.5f), 128);
    EXPECT_EQ(VertexAOUtils::aoCode(2.f), 255);
    EXPECT_EQ(VertexAOUtils::aoCode(-1.f), 0);
    EXPECT_EQ(VertexAOUtils::aoCode(std::numeric_limits<float>::quiet_NaN()), 0);
}

// Vertex 0 of the cube at (2, 2, 2) is on the +z face at the (+x, -y) corner:
// face voxel (2, 2, 3), sides (3, 2, 3) and (2, 1, 3), diagonal (3, 1, 3).
TEST(VertexAOUtils, CornerFactorByNeighbours) {
    struct Case {
        const char* name;
        bool face, sideA, sideB, diagonal;
        float factor;
    } cases[] = {
        {"nothing around", false, false, false, false, 1.f},
        {"covered face, all around", true, true, true, true, 1.f},
        {"covered face only", true, false, false, false, 1.f},
        {"both sides", false, true, true, false, 0.63f},
        {"both sides and the corner", false, true, true, true, 0.63f},
        {"one side and the corner", false, true, false, true, 0.82f},
        {"other side and the corner", false, false, true, true, 0.82f},
        {"one side", false, false, true, false, 0.87f},
        {"only the corner", false, false, false, true, 0.87f},
    };
    for (const Case& c : cases) {
        Model m({5, 5, 5});
        const ShapeDescription cell = m.cube(2, 2, 2);
        if (c.face) m.cube(2, 2, 3);
        if (c.sideA) m.cube(3, 2, 3);
        if (c.sideB) m.cube(2, 1, 3);
        if (c.diagonal) m.cube(3, 1, 3);
        const auto colors = VertexAOUtils::GetAOVetexColorsByPosAndColor(m.store.paintedShape, {2, 2, 2},
                                                                         {0.1f, 0.2f, 0.3f, 0.5f});
        EXPECT_EQ(colors[0], glm::vec4(0.1f, 0.2f, 0.3f, c.factor)) << c.name;
        cell.UpdateAOColor();
        EXPECT_EQ(cell.aoFactor(0), c.factor) << c.name;
    }
}

TEST(VertexAOUtils, LoneCubeIsOpenAndKeepsItsTriangles) {
    Model m({3, 3, 3});
    const ShapeDescription cell = m.cube(1, 1, 1);
    cell.UpdateAOColor();
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(cell.aoFactor(i), 1.f) << "vertex " << i;
    EXPECT_EQ(cell.triangles(), VoxelCube::kTriangles);
}

TEST(VertexAOUtils, OccupancyTruncatesAndTreatsOutsideAsEmpty) {
    Model m({3, 2, 4});
    m.cube(0, 0, 0);
    m.cube(2, 1, 3);
    const auto& g = m.store.paintedShape;
    struct Case {
        glm::vec3 pos;
        int expected;
    } cases[] = {
        {{0, 0, 0}, 1},          {{0.9f, 0.5f, 0.99f}, 1}, {{-0.5f, 0, 0}, 1}, // truncates to 0
        {{-1, 0, 0}, 0},         {{0, -1, 0}, 0},          {{0, 0, -1.5f}, 0},  {{2, 1, 3}, 1},
        {{2.9f, 1.9f, 3.9f}, 1}, {{3, 1, 3}, 0},           {{2, 2, 3}, 0},      {{2, 1, 4}, 0},
        {{1, 0, 0}, 0},          {{1e30f, 0, 0}, 0},       {{-1e30f, 0, 0}, 0}, {{std::nanf(""), 0, 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VertexAOUtils::isOccupied(g, c.pos), c.expected)
            << "(" << c.pos.x << ", " << c.pos.y << ", " << c.pos.z << ")";
}

TEST(VertexAOUtils, GridBordersAreOpenToTheOutside) {
    // A full 3 x 3 x 3 block: the cubes on the border see nothing beyond it.
    Model m({3, 3, 3});
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            for (int z = 0; z < 3; ++z)
                m.cube(x, y, z);
    const ShapeDescription low = m.store.cubeAt({0, 1, 1});  // -x face at x = 0
    const ShapeDescription high = m.store.cubeAt({2, 1, 1}); // +x face at x = size - 1
    low.UpdateAOColor();
    high.UpdateAOColor();
    for (int v = 0; v < 24; ++v) {
        const glm::ivec3 n = VertexAOUtils::Pads[v][0];
        if (n == glm::ivec3(-1, 0, 0)) {
            EXPECT_EQ(low.aoFactor(v), 1.f) << "vertex " << v;
        }
        if (n == glm::ivec3(1, 0, 0)) {
            EXPECT_EQ(high.aoFactor(v), 1.f) << "vertex " << v;
        }
    }
}

TEST(VertexAOUtils, FastCodesMatchTheLookUpRule) {
    Random::seed(11);
    for (int round = 0; round < 4; ++round) {
        Model m({5, 4, 6});
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 4; ++y)
                for (int z = 0; z < 6; ++z)
                    if (Random::chance(0.45f)) m.cube(x, y, z);
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 4; ++y)
                for (int z = 0; z < 6; ++z) {
                    const auto codes = VertexAOUtils::aoCodesAt(m.store.paintedShape, {x, y, z});
                    const auto colors = VertexAOUtils::GetAOVetexColorsByPosAndColor(m.store.paintedShape,
                                                                                     glm::vec3(x, y, z), {});
                    for (int v = 0; v < 24; ++v)
                        ASSERT_EQ(VertexAOUtils::aoFactor(codes[v]), colors[v].a)
                            << "(" << x << ", " << y << ", " << z << ") vertex " << v;
                }
    }
}

// The story's static meshes shade their corners exactly like the colouring
// cubes: the same factor on every visible face of every cube.
TEST(VertexAOUtils, StoryMeshesShadeLikeTheColouringCubes) {
    Random::seed(23);
    for (int round = 0; round < 3; ++round) {
        Model m({5, 4, 6});
        VoxelBox box{.size = {5, 4, 6}, .palette = {{1.f, 1.f, 1.f, 1.f}}, .cells = {}};
        box.cells.assign(box.cellCount(), VoxelBox::kEmpty);
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 4; ++y)
                for (int z = 0; z < 6; ++z)
                    if (Random::chance(0.5f)) {
                        m.cube(x, y, z);
                        box.cells[box.index(x, y, z)] = 0;
                    }
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 4; ++y)
                for (int z = 0; z < 6; ++z) {
                    if (!box.filled(x, y, z)) continue;
                    const auto codes = VertexAOUtils::aoCodesAt(m.store.paintedShape, {x, y, z});
                    for (int f = 0; f < VoxelCube::kFaces; ++f) {
                        const glm::ivec3 n = VoxelCube::kFaceNormals[static_cast<std::size_t>(f)];
                        if (box.filled(x + n.x, y + n.y, z + n.z)) continue; // hidden: not in the mesh
                        const auto ao = VoxelMesh::faceOcclusion(box, {x, y, z}, f);
                        for (std::size_t k = 0; k < 4; ++k)
                            ASSERT_EQ(ao[k], VertexAOUtils::aoFactor(codes[VoxelCube::kFaceVertices[f][k]]))
                                << "(" << x << ", " << y << ", " << z << ") face " << f << " corner " << k;
                    }
                }
    }
}

TEST(VertexAOUtils, ResplitTurnsTheQuadAwayFromADarkCorner) {
    // Both sides of vertex 0 coloured: vertex 0 is 0.63, its neighbours on the
    // face 0.87, vertex 3 open. The +z quad (0, 2, 3, 0, 3, 1) is split along
    // 0-3 (1.63) but 1-2 is lighter (1.74): it becomes 1, 0, 2, 1, 2, 3.
    Model m({5, 5, 5});
    const ShapeDescription cell = m.cube(2, 2, 2);
    m.cube(3, 2, 3);
    m.cube(2, 1, 3);
    cell.UpdateAOColor();
    ASSERT_EQ(cell.aoFactor(0), 0.63f);
    ASSERT_EQ(cell.aoFactor(1), 0.87f);
    ASSERT_EQ(cell.aoFactor(2), 0.87f);
    ASSERT_EQ(cell.aoFactor(3), 1.f);
    auto t = cell.triangles();
    EXPECT_EQ((std::array<int, 6>{t[0], t[1], t[2], t[3], t[4], t[5]}),
              (std::array<int, 6>{1, 0, 2, 1, 2, 3}));
    // Shading again with the same neighbours keeps the new split.
    cell.UpdateAOColor();
    t = cell.triangles();
    EXPECT_EQ((std::array<int, 6>{t[0], t[1], t[2], t[3], t[4], t[5]}),
              (std::array<int, 6>{1, 0, 2, 1, 2, 3}));
    // The faces without shading keep their order.
    for (std::size_t k = 6; k < 36; ++k)
        EXPECT_EQ(t[k], VoxelCube::kTriangles[k]) << k;

    // Darkening vertex 1 instead (sides (1, 2, 3) and (2, 1, 3)): the split
    // 0-3 sums 1.74 against 1.63 for 1-2 and stays.
    Model m2({5, 5, 5});
    const ShapeDescription other = m2.cube(2, 2, 2);
    m2.cube(1, 2, 3);
    m2.cube(2, 1, 3);
    other.UpdateAOColor();
    ASSERT_EQ(other.aoFactor(1), 0.63f);
    EXPECT_EQ(other.triangles(), VoxelCube::kTriangles);
}

TEST(VertexAOUtils, RefreshAroundTouchesOwnLayerAndTheOneBelowInsideTheGrid) {
    struct Case {
        glm::ivec3 at;
        std::size_t touched;
    } cases[] = {
        {{1, 1, 1}, 18}, // 3 x 3 in its layer and in the one below
        {{0, 1, 0}, 8},  // corner column: 2 x 2, two layers
        {{1, 0, 1}, 9},  // layer 0: its own layer only
        {{3, 2, 3}, 8},  // the far corner of the top layer
    };
    for (const Case& c : cases) {
        Model m({4, 3, 4});
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 3; ++y)
                for (int z = 0; z < 4; ++z)
                    m.cube(x, y, z);
        m.mark();
        VertexAOUtils::updateAOAround(m.store, m.store.cubeAt(c.at));
        const auto dirty = m.reached();
        EXPECT_EQ(dirty.size(), c.touched) << c.at.x << "," << c.at.y << "," << c.at.z;
        for (const ShapeDescription& d : dirty) {
            const glm::ivec3 p = d.grid();
            EXPECT_LE(std::abs(p.x - c.at.x), 1);
            EXPECT_LE(std::abs(p.z - c.at.z), 1);
            EXPECT_TRUE(p.y == c.at.y || p.y == c.at.y - 1) << "layer " << p.y;
        }
    }
}

TEST(VertexAOUtils, RefreshAllShadesEveryCubeAndNothingElse) {
    Model m({3, 2, 3});
    const ShapeDescription a = m.cube(0, 0, 0);
    const ShapeDescription b = m.cube(1, 1, 0);
    const ShapeDescription tile = m.cell(2, 0, 0); // not in the grid
    m.mark();
    VertexAOUtils::updateAll(m.store);
    EXPECT_EQ(m.reached(), (std::vector<ShapeDescription>{a, b}));
    EXPECT_EQ(tile.aoCodes()[0], 0) << "not a cube of the grid: not shaded";
    // Each sees the other beside a corner: a's top face (vertex 4, +x side)
    // and b's bottom face (vertex 15, -x side).
    EXPECT_EQ(a.aoFactor(4), 0.87f);
    EXPECT_EQ(b.aoFactor(15), 0.87f);
}
