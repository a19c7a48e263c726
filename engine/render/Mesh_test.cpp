/*
 * Checks meshes through their public accessors, with the 24-vertex cube as the main fixture.
 * Geometry tests recompute normals from triangle winding and compare them with the supplied ones.
 * Validation tests break one array of a fresh cube at a time and look for a fragment of the error
 * text, and the clone test edits the copy and reads back the source.
 */
#include "engine/render/Mesh.hpp"
#include "engine/render/VoxelCube.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

using namespace vb;

namespace {

TEST(Mesh, TheCubeIsTheCellCubeAndItsWindingGivesOutwardNormals) {
    auto cube = Mesh::makeCube();
    ASSERT_EQ(cube->vertexCount(), 24u);
    std::string error;
    EXPECT_TRUE(cube->validate(error)) << error;
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(cube->positions()[static_cast<std::size_t>(i)], VoxelCube::corner(i));
    // Normals recomputed from the triangles alone match the faces: the
    // triangles are wound the way the renderer treats as front.
    const auto given = cube->normals();
    // The earlier auto took a copy, so given still holds the supplied normals once this call
    // overwrites the mesh's own.
    cube->recalculateNormals();
    for (std::size_t i = 0; i < 24; ++i)
        EXPECT_NEAR(glm::distance(cube->normals()[i], given[i]), 0.f, 1e-6f) << i;

    auto quad = Mesh::makeTileQuad();
    quad->recalculateNormals();
    for (const glm::vec3& n : quad->normals())
        EXPECT_EQ(n, glm::vec3(0, 1, 0)) << "a tile faces up";
    EXPECT_EQ(quad->uv()[1], glm::vec2(0, 1));
    EXPECT_EQ(quad->positions()[1].z, 0.5f) << "v grows away from a camera in front";
}

TEST(Mesh, ValidateNamesWhatIsWrong) {
    struct Case {
        const char* what;
        void (*edit)(Mesh&);
        // Each message follows from the cube's sizes: 24 - 1 = 23 colours, 24 + 1 = 25 normals, 36
        // - 1 = 35 indices. Index 24 is the first bad one, as vertices run from 0 to 23.
        const char* message;
    } cases[] = {
        {"short colours", [](Mesh& m) { m.editColors().pop_back(); }, "23 colours for 24 vertices"},
        {"long normals",
         [](Mesh& m) {
             auto n = m.normals();
             n.push_back({});
             m.setNormals(n);
         },
         "25 normals"},
        {"half a triangle", [](Mesh& m) { m.editTriangles().pop_back(); }, "35 triangle indices"},
        {"an index past the end", [](Mesh& m) { m.editTriangles()[7] = 24; },
         "index 24 past the 24 vertices"},
    };
    for (const Case& c : cases) {
        // A new cube per case keeps one case's damage out of the next.
        auto m = Mesh::makeCube();
        c.edit(*m);
        EXPECT_TRUE(m->dirty());
        std::string error;
        EXPECT_FALSE(m->validate(error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
    Mesh empty;
    std::string error;
    EXPECT_TRUE(empty.validate(error)) << "no vertices, nothing to draw";
}

TEST(Mesh, CloneIsIndependent) {
    auto a = Mesh::makeCube();
    auto b = a->clone();
    b->editColors()[0] = {1, 0, 0, 0.63f};
    EXPECT_EQ(a->colors()[0], glm::vec4(1.f));
    EXPECT_EQ(b->triangles(), a->triangles());
    EXPECT_EQ(a->boundsCenter(), glm::vec3(0.f));
}

} // namespace
