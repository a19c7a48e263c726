#include "engine/render/VoxelCube.hpp"
#include "engine/render/VoxelLook.hpp"
#include "engine/render/VoxelMesh.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

using namespace vb;

namespace {

constexpr std::uint8_t E = VoxelBox::kEmpty;

// A 3 × 2 × 3 box: a floor of colour 0, and on top two cubes of colour 1 at
// (0, 1, 1) and (1, 1, 0), an L around the floor's corner cell (0, 0, 0)'s
// far side.
VoxelBox lBox() {
    VoxelBox b;
    b.size = {3, 2, 3};
    b.palette = {{1.f, 0.f, 0.f, 1.f}, {0.f, 0.5f, 1.f, 1.f}};
    b.cells.assign(b.cellCount(), E);
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x) b.cells[b.index(x, 0, z)] = 0;
    b.cells[b.index(0, 1, 1)] = 1;
    b.cells[b.index(1, 1, 0)] = 1;
    return b;
}

// The centre of the face (four vertices in a row) that vertex i is on.
glm::vec3 centreOf(const Mesh& m, std::size_t i) {
    const std::size_t q = i - i % 4;
    glm::vec3 c(0.f);
    for (std::size_t k = 0; k < 4; ++k) c += m.positions()[q + k] * 0.25f;
    return c;
}

// The four vertices of the face of `cell` with this normal, by their corner
// relative to the face centre; nullptr when the mesh has no such face.
struct Face {
    std::size_t first = 0;
    bool found = false;
};
Face findFace(const Mesh& m, const VoxelBox& box, glm::ivec3 cell, glm::ivec3 normal) {
    const glm::vec3 offset(-0.5f * float(box.size.x), 0.f, -0.5f * float(box.size.z));
    const glm::vec3 centre = offset + glm::vec3(cell) + 0.5f + glm::vec3(normal) * 0.5f;
    for (std::size_t q = 0; q + 3 < m.positions().size(); q += 4) {
        const glm::vec3 c = centreOf(m, q);
        if (glm::distance(c, centre) < 1e-4f && m.normals()[q] == glm::vec3(normal)) return {q, true};
    }
    return {};
}

TEST(VoxelMesh, MakesOnlyTheFacesBetweenFilledAndEmptyCellsAroundTheBottomCentre) {
    VoxelBox two;
    two.size = {2, 1, 1};
    two.palette = {{1, 0, 0, 1}, {0, 1, 0, 1}};
    two.cells = {0, 1};
    auto m = VoxelMesh::build(two);
    std::string error;
    ASSERT_TRUE(m->validate(error)) << error;
    EXPECT_EQ(m->vertexCount(), 10u * 4u) << "two cubes side by side: 12 faces less the 2 they share";
    EXPECT_EQ(m->triangles().size(), 10u * 6u);
    EXPECT_EQ(m->bounds().min, glm::vec3(-1.f, 0.f, -0.5f));
    EXPECT_EQ(m->bounds().max, glm::vec3(1.f, 1.f, 0.5f));
    EXPECT_FALSE(findFace(*m, two, {0, 0, 0}, {1, 0, 0}).found) << "the shared face is left out";
    EXPECT_TRUE(findFace(*m, two, {0, 0, 0}, {-1, 0, 0}).found);
    // Every triangle faces out: clockwise seen from outside, like the cube.
    for (std::size_t t = 0; t < m->triangles().size(); t += 3) {
        const auto& p = m->positions();
        const std::uint32_t a = m->triangles()[t], b = m->triangles()[t + 1], c = m->triangles()[t + 2];
        const glm::vec3 n = glm::cross(p[b] - p[a], p[c] - p[a]);
        EXPECT_GT(glm::dot(n, m->normals()[a]), 0.f) << "triangle " << t / 3;
    }
    // The colour is the cell's; nothing covers any corner, so every factor is 1.
    for (std::size_t i = 0; i < m->vertexCount(); ++i) {
        const glm::vec4 c = m->colors()[i];
        EXPECT_EQ(c.a, 1.f);
        EXPECT_EQ(glm::vec3(c), centreOf(*m, i).x < 0.f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
    }

    // Nothing to show, or a box that does not hold what it says: an empty mesh.
    VoxelBox empty{.size = {2, 2, 2}, .palette = {}, .cells = std::vector<std::uint8_t>(8, E)};
    VoxelBox broken{.size = {2, 1, 1}, .palette = {{1, 1, 1, 1}}, .cells = {0, 3}};
    VoxelBox shortCells{.size = {2, 1, 1}, .palette = {{1, 1, 1, 1}}, .cells = {0}};
    for (const VoxelBox* b : {&empty, &broken, &shortCells}) {
        EXPECT_EQ(VoxelMesh::build(*b)->vertexCount(), 0u);
        EXPECT_EQ(VoxelMesh::build(*b)->bounds().size(), glm::vec3(0.f));
    }
}

TEST(VoxelMesh, CornersAreDarkenedByTheColouringCubesRule) {
    const VoxelBox box = lBox();
    const auto m = VoxelMesh::build(box);
    const float one = VoxelLook::kAoOneNeighbour, both = VoxelLook::kAoBothSides, open = VoxelLook::kAoOpen;
    // The top face of floor cells: each corner named by its x and z side.
    const struct {
        glm::ivec3 cell;
        glm::vec2 corner; // (x, z) of the corner from the face centre, ±½
        float expect;
    } rows[] = {
        {{0, 0, 0}, {0.5f, 0.5f}, both},   // beside both cubes of the L
        {{0, 0, 0}, {-0.5f, 0.5f}, one},   // beside (0, 1, 1) only
        {{0, 0, 0}, {0.5f, -0.5f}, one},   // beside (1, 1, 0) only
        {{0, 0, 0}, {-0.5f, -0.5f}, open}, // the outer corner
        {{1, 0, 1}, {-0.5f, -0.5f}, both}, // inside the L's bend: both sides
        {{1, 0, 1}, {0.5f, 0.5f}, open},
        {{2, 0, 2}, {-0.5f, -0.5f}, open}, // far from both
        {{2, 0, 1}, {-0.5f, -0.5f}, one},  // diagonal to (1, 1, 0) only
        {{0, 0, 2}, {0.5f, -0.5f}, one},   // beside (0, 1, 1)
    };
    for (const auto& r : rows) {
        const Face f = findFace(*m, box, r.cell, {0, 1, 0});
        ASSERT_TRUE(f.found) << r.cell.x << "," << r.cell.z;
        const glm::vec3 centre = centreOf(*m, f.first);
        bool seen = false;
        for (std::size_t k = 0; k < 4; ++k) {
            const glm::vec3 d = m->positions()[f.first + k] - centre;
            if (glm::distance(glm::vec2(d.x, d.z), r.corner) > 1e-4f) continue;
            seen = true;
            EXPECT_FLOAT_EQ(m->colors()[f.first + k].a, r.expect)
                << "cell " << r.cell.x << "," << r.cell.z << " corner " << r.corner.x << "," << r.corner.y;
        }
        EXPECT_TRUE(seen);
    }
    EXPECT_FALSE(findFace(*m, box, {0, 0, 1}, {0, 1, 0}).found) << "covered by the cube above";
    EXPECT_EQ(m->bounds().max.y, 2.f);
    EXPECT_EQ(m->colors()[findFace(*m, box, {0, 1, 1}, {0, 1, 0}).first], glm::vec4(0.f, 0.5f, 1.f, 1.f));

    // A face is split along the diagonal whose two corners are lighter
    // together, as VoxelCube::resplit picks for the colouring cubes: in the
    // L's bend the darkest corner (0.63, opposite an open one) is off the
    // split line, which runs between the two 0.87 corners.
    const Face f = findFace(*m, box, {1, 0, 1}, {0, 1, 0});
    std::size_t dark = 0;
    for (std::size_t k = 1; k < 4; ++k)
        if (m->colors()[f.first + k].a < m->colors()[f.first + dark].a) dark = k;
    ASSERT_FLOAT_EQ(m->colors()[f.first + dark].a, both);
    int uses = 0;
    for (std::size_t t = 0; t < m->triangles().size(); ++t)
        if (m->triangles()[t] == f.first + dark) ++uses;
    EXPECT_EQ(uses, 1) << "a corner off the split line is in one of the face's two triangles";
}

} // namespace
