#include "engine/render/VoxelCube.hpp"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <map>
#include <tuple>

using namespace vb;

namespace {

// Corners written out by hand from the offset table: N/2 + s1/2 + s2/2.
TEST(VoxelCube, CornersFollowTheOffsetRows) {
    const struct {
        int vertex;
        glm::vec3 corner;
    } rows[] = {
        {0, {0.5f, -0.5f, 0.5f}},    {1, {-0.5f, -0.5f, 0.5f}},   {2, {0.5f, 0.5f, 0.5f}},
        {3, {-0.5f, 0.5f, 0.5f}},    {4, {0.5f, 0.5f, -0.5f}},    {5, {-0.5f, 0.5f, -0.5f}},
        {6, {0.5f, -0.5f, -0.5f}},   {7, {-0.5f, -0.5f, -0.5f}},  {8, {0.5f, 0.5f, 0.5f}},
        {9, {-0.5f, 0.5f, 0.5f}},    {10, {0.5f, 0.5f, -0.5f}},   {11, {-0.5f, 0.5f, -0.5f}},
        {12, {0.5f, -0.5f, -0.5f}},  {13, {0.5f, -0.5f, 0.5f}},   {14, {-0.5f, -0.5f, 0.5f}},
        {15, {-0.5f, -0.5f, -0.5f}}, {16, {-0.5f, -0.5f, 0.5f}},  {17, {-0.5f, 0.5f, 0.5f}},
        {18, {-0.5f, 0.5f, -0.5f}},  {19, {-0.5f, -0.5f, -0.5f}}, {20, {0.5f, -0.5f, -0.5f}},
        {21, {0.5f, 0.5f, -0.5f}},   {22, {0.5f, 0.5f, 0.5f}},    {23, {0.5f, -0.5f, 0.5f}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(VoxelCube::corner(r.vertex), r.corner) << "vertex " << r.vertex;
        // The corner lies on its own face.
        const glm::vec3 n(VoxelCube::kAxes[r.vertex].n);
        EXPECT_FLOAT_EQ(glm::dot(r.corner, n), 0.5f) << "vertex " << r.vertex;
    }
}

TEST(VoxelCube, EveryFaceHasFourDistinctCornersAndEveryCubeCornerThreeFaces) {
    std::map<std::tuple<int, int, int>, int> uses;
    for (int f = 0; f < VoxelCube::kFaces; ++f) {
        std::map<std::tuple<int, int, int>, int> onFace;
        for (std::uint8_t v : VoxelCube::kFaceVertices[f]) {
            EXPECT_EQ(VoxelCube::kFaceOfVertex[v], f);
            EXPECT_EQ(VoxelCube::kAxes[v].n, VoxelCube::kFaceNormals[f]);
            const glm::ivec3 c = VoxelCube::doubledCorner(v);
            ++onFace[{c.x, c.y, c.z}];
            ++uses[{c.x, c.y, c.z}];
        }
        EXPECT_EQ(onFace.size(), 4u) << "face " << f;
    }
    EXPECT_EQ(uses.size(), 8u);
    for (const auto& [corner, n] : uses)
        EXPECT_EQ(n, 3);
}

TEST(VoxelCube, DefaultTrianglesFaceOutAndCoverEachFace) {
    const auto& t = VoxelCube::kTriangles;
    ASSERT_TRUE(VoxelCube::validTriangles(t));
    for (int tri = 0; tri < 12; ++tri) {
        const glm::vec3 a = VoxelCube::corner(t[tri * 3]), b = VoxelCube::corner(t[tri * 3 + 1]),
                        c = VoxelCube::corner(t[tri * 3 + 2]);
        const glm::vec3 n(VoxelCube::kAxes[t[tri * 3]].n);
        const glm::vec3 x = glm::cross(b - a, c - a);
        // Clockwise seen from outside in a left-handed frame: the cross points out.
        EXPECT_GT(glm::dot(x, n), 0.f) << "triangle " << tri;
        EXPECT_FLOAT_EQ(glm::length(x) * 0.5f, 0.5f) << "each triangle is half of its unit face";
    }
    // Faces in order of their first vertex: +z (0), +y (4), -z (6), -y (12), -x (16), +x (20).
    const int first[6] = {0, 4, 6, 12, 16, 20};
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(t[f * 6], first[f]);
}

TEST(VoxelCube, ValidTrianglesRejectsOrdersTheBatchCannotSplitByFace) {
    auto order = VoxelCube::kTriangles;
    // The other diagonal of the first face (l3, l0, l1, l3, l1, l2) is fine.
    const std::uint8_t l0 = order[0], l1 = order[1], l2 = order[2], l3 = order[5];
    std::array<std::uint8_t, 36> resplit = order;
    const std::uint8_t alt[6] = {l3, l0, l1, l3, l1, l2};
    std::copy(alt, alt + 6, resplit.begin());
    EXPECT_TRUE(VoxelCube::validTriangles(resplit));

    struct Case {
        const char* what;
        int at;
        std::uint8_t value;
    } cases[] = {
        {"an index past 23", 3, 24},
        {"a vertex of another face in a run", 2, 4},
        {"a face twice (and one missing)", 6, 0},
        {"a run using only three vertices", 5, l1},
    };
    for (const Case& c : cases) {
        auto bad = order;
        bad[static_cast<std::size_t>(c.at)] = c.value;
        if (c.at == 6) std::copy(order.begin(), order.begin() + 6, bad.begin() + 6);
        EXPECT_FALSE(VoxelCube::validTriangles(bad)) << c.what;
    }
}

} // namespace
