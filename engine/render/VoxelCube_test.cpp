#include "engine/render/VoxelCube.hpp"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <map>
#include <random>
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

// Every triangle faces out of the cube, and each face's six indices use
// exactly the four vertices of that face.
void expectOutwardQuads(const std::array<std::uint8_t, 36>& t) {
    ASSERT_TRUE(VoxelCube::validTriangles(t));
    for (std::size_t tri = 0; tri < 36; tri += 3) {
        const glm::vec3 a = VoxelCube::corner(t[tri]), b = VoxelCube::corner(t[tri + 1]),
                        c = VoxelCube::corner(t[tri + 2]);
        const glm::vec3 n(VoxelCube::kAxes[t[tri]].n);
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), n), 0.f) << "triangle at " << tri << " faces inward";
    }
}

TEST(VoxelCube, SplitsTurnQuadsAndKeepThemWholeAndOutward) {
    // First face: the +z quad fanned from vertex 0 across to vertex 3; turned,
    // it is split along 1-2 instead.
    const auto plain = VoxelCube::triangles(0);
    EXPECT_EQ(plain, VoxelCube::kTriangles);
    EXPECT_EQ((std::array<int, 6>{plain[0], plain[1], plain[2], plain[3], plain[4], plain[5]}),
              (std::array<int, 6>{0, 2, 3, 0, 3, 1}));
    const auto turned = VoxelCube::triangles(1u << VoxelCube::PosZ);
    EXPECT_EQ((std::array<int, 6>{turned[0], turned[1], turned[2], turned[3], turned[4], turned[5]}),
              (std::array<int, 6>{1, 0, 2, 1, 2, 3}));
    for (std::size_t k = 6; k < 36; ++k)
        EXPECT_EQ(turned[k], plain[k]) << k;
    // Any shading, re-split again and again, keeps every quad whole and outward.
    std::mt19937 random(7);
    const std::uint8_t codes[4] = {255, 222, 209, 161}; // the occlusion factors 1, 0.87, 0.82, 0.63
    std::uint8_t split = 0;
    for (int round = 0; round < 50; ++round) {
        std::array<std::uint8_t, 24> shade;
        for (auto& c : shade)
            c = codes[random() % 4];
        split = VoxelCube::resplit(split, shade);
        expectOutwardQuads(VoxelCube::triangles(split));
        // Each face is split along the diagonal with the larger sum, or either on a tie.
        for (int f = 0; f < VoxelCube::kFaces; ++f) {
            const auto run = VoxelCube::faceRun(f, (split >> f) & 1u);
            const int along = shade[run[0]] + shade[run[2]];
            const int across = shade[run[1]] + shade[run[5]];
            EXPECT_GE(along, across) << "face " << f << " in round " << round;
        }
    }
}

} // namespace
