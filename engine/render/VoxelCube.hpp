#pragma once
// VoxelCube: the 24-vertex cube that every coloured cell shows, as constant
// tables shared by the voxel batch, its shaders and the cube mesh.
//
//   glm::vec3 c = VoxelCube::corner(4);             // (+½, +½, −½): top face
//   int face = VoxelCube::kFaceOfVertex[4];         // 1: the +y face
//   glm::ivec3 n = VoxelCube::kFaceNormals[face];   // (0, 1, 0)
//
// Vertex i lies on the face with outward normal N at the corner reached from
// the face centre by the two in-face directions s1 and s2 (row i of kAxes), so
// its corner is N/2 + s1/2 + s2/2 from the cell centre. The cells' occlusion
// factors are indexed by the same vertex numbers, which is why the rows are
// fixed and not tidied up.
//
// Faces are numbered in the order their first vertex appears: 0 = +z, 1 = +y,
// 2 = −z, 3 = −y, 4 = −x, 5 = +x. The default triangle order has two triangles
// per face, face after face, each fanned from the face's first vertex and wound
// so that cross(b − a, c − a) points out of the cube: clockwise seen from
// outside in our left-handed, y-up frame. The renderer treats clockwise as front.

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>

namespace vb {

namespace detail {

struct CubeAxes {
    glm::ivec3 n, s1, s2;
};

inline constexpr std::array<CubeAxes, 24> kCubeAxes = {{
    {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},   // 0
    {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}},  // 1
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},    // 2
    {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},   // 3
    {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}},   // 4
    {{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}},  // 5
    {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},  // 6
    {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}}, // 7
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},    // 8
    {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},   // 9
    {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},   // 10
    {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},  // 11
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},  // 12
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},   // 13
    {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},  // 14
    {{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}, // 15
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  // 16
    {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   // 17
    {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},  // 18
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, // 19
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  // 20
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}},   // 21
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},    // 22
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   // 23
}};

inline constexpr std::array<glm::ivec3, 6> kCubeFaceNormals = {
    {{0, 0, 1}, {0, 1, 0}, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}}};

constexpr glm::ivec3 doubledCorner(int i) {
    return kCubeAxes[i].n + kCubeAxes[i].s1 + kCubeAxes[i].s2;
}

constexpr int faceOfNormal(glm::ivec3 n) {
    for (int f = 0; f < 6; ++f)
        if (kCubeFaceNormals[f].x == n.x && kCubeFaceNormals[f].y == n.y && kCubeFaceNormals[f].z == n.z)
            return f;
    return -1;
}

inline constexpr std::array<std::uint8_t, 24> kCubeFaceOfVertex = [] {
    std::array<std::uint8_t, 24> out{};
    for (int i = 0; i < 24; ++i)
        out[i] = static_cast<std::uint8_t>(faceOfNormal(kCubeAxes[i].n));
    return out;
}();

inline constexpr std::array<std::array<std::uint8_t, 4>, 6> kCubeFaceVertices = [] {
    std::array<std::array<std::uint8_t, 4>, 6> out{};
    std::array<int, 6> n{};
    for (int i = 0; i < 24; ++i) {
        const int f = kCubeFaceOfVertex[i];
        out[f][n[f]++] = static_cast<std::uint8_t>(i);
    }
    return out;
}();

inline constexpr std::array<std::uint8_t, 24> kCubeSlotInFace = [] {
    std::array<std::uint8_t, 24> out{};
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k)
            out[kCubeFaceVertices[f][k]] = static_cast<std::uint8_t>(k);
    return out;
}();

inline constexpr std::array<std::uint8_t, 36> kCubeTriangles = [] {
    std::array<std::uint8_t, 36> out{};
    for (int f = 0; f < 6; ++f) {
        const auto& v = kCubeFaceVertices[f];
        const glm::ivec3 ca = doubledCorner(v[0]);
        int a = v[0], b = -1, c = -1, d = -1;
        for (int k = 1; k < 4; ++k) {
            // The corner opposite a differs from it along both in-face axes.
            const glm::ivec3 diff = doubledCorner(v[k]) - ca;
            const int moved = (diff.x != 0) + (diff.y != 0) + (diff.z != 0);
            if (moved == 2)
                c = v[k];
            else if (b < 0)
                b = v[k];
            else
                d = v[k];
        }
        const glm::ivec3 ab = doubledCorner(b) - ca, ac = doubledCorner(c) - ca;
        const glm::ivec3 x{ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x};
        const glm::ivec3 nrm = kCubeFaceNormals[f];
        if (x.x * nrm.x + x.y * nrm.y + x.z * nrm.z < 0) {
            const int t = b;
            b = d;
            d = t;
        }
        const int tri[6] = {a, b, c, a, c, d};
        for (int k = 0; k < 6; ++k)
            out[f * 6 + k] = static_cast<std::uint8_t>(tri[k]);
    }
    return out;
}();

} // namespace detail

struct VoxelCube {
    using Axes = detail::CubeAxes;
    // Row i: the face normal N and the in-face directions s1, s2 of vertex i.
    static constexpr std::array<Axes, 24> kAxes = detail::kCubeAxes;

    static constexpr int kFaces = 6;
    static constexpr std::array<glm::ivec3, 6> kFaceNormals = detail::kCubeFaceNormals;
    enum Face : std::uint8_t { PosZ = 0, PosY = 1, NegZ = 2, NegY = 3, NegX = 4, PosX = 5 };

    // Twice the corner of vertex i (whole numbers): N + s1 + s2.
    static constexpr glm::ivec3 doubledCorner(int i) { return detail::doubledCorner(i); }
    // The corner of vertex i relative to the cell centre, each coordinate ±½.
    static constexpr glm::vec3 corner(int i) { return glm::vec3(detail::doubledCorner(i)) * 0.5f; }
    // The face with this outward normal, -1 for none.
    static constexpr int faceOfNormal(glm::ivec3 n) { return detail::faceOfNormal(n); }

    static constexpr std::array<std::uint8_t, 24> kFaceOfVertex = detail::kCubeFaceOfVertex;
    // The four vertices of each face, in vertex order.
    static constexpr std::array<std::array<std::uint8_t, 4>, 6> kFaceVertices = detail::kCubeFaceVertices;
    // Where vertex i sits among its face's four (0..3).
    static constexpr std::array<std::uint8_t, 24> kSlotInFace = detail::kCubeSlotInFace;
    // The default triangle order (see the header comment).
    static constexpr std::array<std::uint8_t, 36> kTriangles = detail::kCubeTriangles;

    // A triangle order the batch can draw: indices 0..23, every run of six on
    // one face, every face exactly once, and each run using all four of its
    // face's vertices.
    static constexpr bool validTriangles(const std::array<std::uint8_t, 36>& t) {
        bool seen[6] = {};
        for (int r = 0; r < 6; ++r) {
            if (t[r * 6] >= 24) return false;
            const int f = detail::kCubeFaceOfVertex[t[r * 6]];
            if (seen[f]) return false;
            seen[f] = true;
            int used = 0;
            for (int k = 0; k < 6; ++k) {
                const int i = t[r * 6 + k];
                if (i >= 24 || detail::kCubeFaceOfVertex[i] != f) return false;
                used |= 1 << detail::kCubeSlotInFace[i];
            }
            if (used != 0xF) return false;
        }
        return true;
    }

    // --- Quad splits ---
    // A face is two triangles split along one of its two diagonals. Bit f of a
    // split mask clear: face f as in kTriangles, (a, b, c, a, c, d) along a-c;
    // set: the same quad turned, (d, a, b, d, b, c) along b-d. Both wind the
    // same way. Interpolated vertex shading looks different along the two
    // diagonals, so the batch picks one per face from the occlusion (resplit).
    static constexpr std::array<std::uint8_t, 6> faceRun(int face, bool other) {
        const std::uint8_t* r = &detail::kCubeTriangles[static_cast<std::size_t>(face) * 6];
        if (!other) return {r[0], r[1], r[2], r[3], r[4], r[5]};
        return {r[5], r[0], r[1], r[5], r[1], r[2]};
    }
    // The 36 vertex numbers of a cube with these splits, face after face.
    static constexpr std::array<std::uint8_t, 36> triangles(std::uint8_t split) {
        std::array<std::uint8_t, 36> out{};
        for (int f = 0; f < kFaces; ++f) {
            const auto run = faceRun(f, (split >> f) & 1u);
            for (int k = 0; k < 6; ++k)
                out[static_cast<std::size_t>(f * 6 + k)] = run[static_cast<std::size_t>(k)];
        }
        return out;
    }
    // The anisotropy fix: each face split along the diagonal whose two
    // vertices have the larger sum of factors (one byte per vertex); a tie
    // keeps the face's current split.
    static constexpr std::uint8_t resplit(std::uint8_t split, const std::array<std::uint8_t, 24>& factors) {
        for (int f = 0; f < kFaces; ++f) {
            const std::uint8_t* r = &detail::kCubeTriangles[static_cast<std::size_t>(f) * 6];
            const int along = factors[r[0]] + factors[r[2]], across = factors[r[1]] + factors[r[5]];
            if (along < across) split = static_cast<std::uint8_t>(split | (1u << f));
            if (across < along) split = static_cast<std::uint8_t>(split & ~(1u << f));
        }
        return split;
    }
};

} // namespace vb
