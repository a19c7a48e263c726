/*
 * Turns a box of palette-indexed cells into a single mesh, with each corner's occlusion factor
 * stored in the alpha of its vertex colour. The box is validated first; then each filled cell
 * emits four vertices and two triangles for every face that no filled neighbour covers. Corners,
 * vertex order and quad diagonals come from the VoxelCube tables, so the winding matches theirs.
 */
#include "engine/render/VoxelMesh.hpp"

#include "engine/render/VoxelCube.hpp"
#include "engine/render/VoxelLook.hpp"

namespace vb {

bool VoxelBox::valid() const {
    if (size.x <= 0 || size.y <= 0 || size.z <= 0) return false;
    if (cells.size() != cellCount() || palette.size() > kMaxColors) return false;
    // kEmpty is a marker, not a palette index, so it is exempt; the check on the rest lets build()
    // index the palette directly.
    for (std::uint8_t c : cells)
        if (c != kEmpty && c >= palette.size()) return false;
    return true;
}

// Result k belongs to vertex kFaceVertices[face][k], the order in which build() emits the corners.
std::array<float, 4> VoxelMesh::faceOcclusion(const VoxelBox& box, glm::ivec3 cell, int face) {
    std::array<float, 4> out{};
    const auto& verts = VoxelCube::kFaceVertices[static_cast<std::size_t>(face)];
    for (std::size_t k = 0; k < 4; ++k) {
        const VoxelCube::Axes& a = VoxelCube::kAxes[verts[k]];
        // Samples lie in the layer the face looks into and may fall outside the box. For vertex 4
        // of cell (1, 0, 1), the sides are (1, 1, 0) and (2, 1, 1), the diagonal (2, 1, 0).
        const glm::ivec3 front = cell + a.n;
        auto at = [&](glm::ivec3 p) { return box.filled(p.x, p.y, p.z); };
        out[k] = VoxelLook::occlusion(at(front + a.s1), at(front + a.s2), at(front + a.s1 + a.s2));
    }
    return out;
}

std::shared_ptr<Mesh> VoxelMesh::build(const VoxelBox& box) {
    auto mesh = std::make_shared<Mesh>();
    // An invalid box yields an empty mesh, not a null pointer.
    if (!box.valid()) return mesh;
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec4> colors;
    std::vector<std::uint32_t> triangles;
    // The cell's lower corner in mesh space: the box's bottom face is centred
    // on the origin.
    const glm::vec3 offset(-0.5f * float(box.size.x), 0.f, -0.5f * float(box.size.z));
    for (int y = 0; y < box.size.y; ++y)
        for (int z = 0; z < box.size.z; ++z)
            for (int x = 0; x < box.size.x; ++x) {
                const std::uint8_t c = box.cells[box.index(x, y, z)];
                if (c == VoxelBox::kEmpty) continue;
                const glm::vec3 rgb(box.palette[c]);
                const glm::ivec3 cell(x, y, z);
                // With a width of 3 the offset is -1.5, so the cell at x = 0 is centred on -1.
                const glm::vec3 centre = offset + glm::vec3(cell) + 0.5f;
                for (int f = 0; f < VoxelCube::kFaces; ++f) {
                    const glm::ivec3 n = VoxelCube::kFaceNormals[static_cast<std::size_t>(f)];
                    if (box.filled(x + n.x, y + n.y, z + n.z)) continue;
                    const std::array<float, 4> ao = faceOcclusion(box, cell, f);
                    const auto& verts = VoxelCube::kFaceVertices[static_cast<std::size_t>(f)];
                    // The split the colouring cubes take for these factors.
                    std::array<std::uint8_t, 24> codes{};
                    for (std::size_t k = 0; k < 4; ++k)
                        codes[verts[k]] = static_cast<std::uint8_t>(ao[k] * 255.f + 0.5f);
                    // Starting from split 0 makes a tie keep the a-c diagonal; only bit f means
                    // anything, as the other faces' codes are all zero.
                    const bool other = (VoxelCube::resplit(0, codes) >> f) & 1u;
                    // Must be read before this face's vertices are pushed, since its indices count
                    // from here.
                    const auto base = static_cast<std::uint32_t>(positions.size());
                    for (std::size_t k = 0; k < 4; ++k) {
                        positions.push_back(centre + VoxelCube::corner(verts[k]));
                        normals.push_back(glm::vec3(n));
                        colors.emplace_back(rgb, ao[k]);
                    }
                    for (std::uint8_t v : VoxelCube::faceRun(f, other))
                        triangles.push_back(base + VoxelCube::kSlotInFace[v]);
                }
            }
    mesh->setPositions(std::move(positions));
    mesh->setNormals(std::move(normals));
    mesh->setColors(std::move(colors));
    mesh->setTriangles(std::move(triangles));
    return mesh;
}

} // namespace vb
