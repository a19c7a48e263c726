#pragma once
// VoxelMesh: one static mesh from a box of voxels and a palette, shaded like
// the colouring scene's cubes, for models that are only looked at (the story
// dioramas).
//
//   VoxelBox box{.size = {2, 1, 1}, .palette = {{1, 0, 0, 1}}, .cells = {0, VoxelBox::kEmpty}};
//   std::shared_ptr<Mesh> mesh = VoxelMesh::build(box);
//   renderer->mesh = mesh;                              // with a Ovix/StoryDiffuse material
//   float h = mesh->bounds().size().y;                  // 1
//
// The look. One unit per cell; the mesh's origin is the centre of the box's
// bottom face, so cell (x, y, z) spans x − sx/2 .. x + 1 − sx/2, y .. y + 1,
// z − sz/2 .. z + 1 − sz/2. Only faces between a filled cell and an empty one
// (or the outside) are made, each with its four own vertices (VoxelCube's
// vertex numbers and corners) and its face normal. A vertex's colour is the
// cell's palette colour in r g b and the ambient-occlusion factor of its
// corner in a, by the colouring cubes' rule (VoxelLook::occlusion over the
// three cells beside and diagonal to the corner, in front of the face), and
// each face is split along the diagonal VoxelCube::resplit picks for its
// factors. The story and cube shaders multiply r g b by a; a shader that
// reads the colour as it is shows the cubes without the occlusion.

#include "engine/render/Mesh.hpp"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vb {

// A box of voxels: cells[x + sx × (z + sz × y)] (x fastest, then z, then y,
// bottom layer first) is a palette index, or kEmpty.
struct VoxelBox {
    static constexpr std::uint8_t kEmpty = 255;
    // The most colours a box can index (0..254).
    static constexpr std::size_t kMaxColors = 255;

    glm::ivec3 size{0};
    std::vector<glm::vec4> palette; // colours 0..1
    std::vector<std::uint8_t> cells;

    std::size_t index(int x, int y, int z) const {
        return static_cast<std::size_t>(x) +
               static_cast<std::size_t>(size.x) *
                   (static_cast<std::size_t>(z) + static_cast<std::size_t>(size.z) * static_cast<std::size_t>(y));
    }
    // A filled cell; anything outside the box is empty.
    bool filled(int x, int y, int z) const {
        if (x < 0 || y < 0 || z < 0 || x >= size.x || y >= size.y || z >= size.z) return false;
        return cells[index(x, y, z)] != kEmpty;
    }
    std::size_t cellCount() const {
        return static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * static_cast<std::size_t>(size.z);
    }
    // cells holds cellCount() entries, each kEmpty or an index into the palette.
    bool valid() const;

    bool operator==(const VoxelBox&) const = default;
};

class VoxelMesh {
public:
    // The mesh of a box (see the header comment); an empty mesh for a box
    // without filled cells or one that is not valid().
    static std::shared_ptr<Mesh> build(const VoxelBox& box);

    // The occlusion factors of the four corners of face f (VoxelCube's face
    // numbers) of cell (x, y, z), in the order of VoxelCube::kFaceVertices[f],
    // as VoxelMesh::build gives them to the corners' vertices.
    static std::array<float, 4> faceOcclusion(const VoxelBox& box, glm::ivec3 cell, int face);
};

} // namespace vb
