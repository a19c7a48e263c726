#pragma once
// Mesh: vertices (positions, normals, uv, colours) and a writable triangle
// list. Changing any of them marks the mesh dirty; it is uploaded again the
// next time it is drawn.
//
//   auto mesh = Mesh::makeCube();                   // the 24-vertex cell cube
//   std::vector<glm::vec4>& c = mesh->editColors(); // marks it dirty
//   c[0].a = 0.63f;
//   mesh->setTriangles(newOrder);
//
// Triangles are wound clockwise seen from their front (left-handed, y up), like
// every mesh of the game. Attributes left empty are read as: normal (0, 1, 0),
// uv (0, 0), colour white.

#include "engine/render/GeometryBuffer.hpp"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vb {

class Mesh {
public:
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    // A CPU copy (colours and triangles differ from cell to cell); not uploaded.
    std::shared_ptr<Mesh> clone() const;

    // --- Data ---
    const std::vector<glm::vec3>& positions() const { return positions_; }
    const std::vector<glm::vec3>& normals() const { return normals_; }
    const std::vector<glm::vec2>& uv() const { return uv_; }
    const std::vector<glm::vec4>& colors() const { return colors_; }
    const std::vector<std::uint32_t>& triangles() const { return triangles_; }
    void setPositions(std::vector<glm::vec3> p);
    void setNormals(std::vector<glm::vec3> n);
    void setUv(std::vector<glm::vec2> uv);
    void setColors(std::vector<glm::vec4> c);
    void setTriangles(std::vector<std::uint32_t> t);
    // Writable arrays; the mesh counts as changed from this call on.
    std::vector<glm::vec4>& editColors();
    std::vector<std::uint32_t>& editTriangles();
    std::vector<glm::vec3>& editPositions();
    void markDirty() { dirty_ = true; }
    bool dirty() const { return dirty_; }

    std::size_t vertexCount() const { return positions_.size(); }
    // Every filled attribute array has one entry per vertex, the triangle list
    // holds whole triangles and every index names a vertex.
    bool validate(std::string& error) const;
    // Per-vertex normals averaged from the faces around each vertex.
    void recalculateNormals();
    // The positions' axis-aligned bounding box in the mesh's own space; all
    // zero for a mesh without vertices. Kept until the positions change.
    struct Bounds {
        glm::vec3 min{0.f}, max{0.f};
        glm::vec3 center() const { return (min + max) * 0.5f; }
        glm::vec3 size() const { return max - min; }
    };
    const Bounds& bounds() const;
    // The centre of the bounding box (transparent sorting).
    glm::vec3 boundsCenter() const { return bounds().center(); }

    // The cell cube: vertex i at VoxelCube::corner(i) with its face normal,
    // white, with the default triangle order.
    static std::shared_ptr<Mesh> makeCube();
    // A 1 × 1 quad in the x–z plane facing +y, uv (0, 0) at (−½, 0, −½) and v
    // growing along +z: a tile seen by a camera in front of it reads upright.
    static std::shared_ptr<Mesh> makeTileQuad();

    // --- GL (a context must be current) ---
    // Uploads if dirty and binds the vertex array. The number of indices to
    // draw; 0 for a mesh that fails validate() (logged once per change).
    int bind();
    // Draws the first `count` indices of the bound mesh as triangles.
    void draw(int count) const;

private:
    void upload();

    std::vector<glm::vec3> positions_;
    std::vector<glm::vec3> normals_;
    std::vector<glm::vec2> uv_;
    std::vector<glm::vec4> colors_;
    std::vector<std::uint32_t> triangles_;
    bool dirty_ = true;
    bool invalid_ = false;
    mutable Bounds bounds_;
    mutable bool boundsKnown_ = false;
    GeometryBuffer gpu_;
};

} // namespace vb
