/*
 * Keeps a mesh's arrays on the CPU and copies them to the GPU when the mesh is next bound. The
 * setters and edit calls only raise dirty_; bind() then validates, uploads and clears the flag,
 * and draw() uses the index count that bind() returned. Changing positions also drops the cached
 * bounds. The arrays may disagree in size between changes, because nothing is checked before
 * bind().
 */
#include "engine/render/Mesh.hpp"

#include "engine/core/Log.hpp"
#include "engine/render/VoxelCube.hpp"

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cstring>

namespace vb {

Mesh::~Mesh() = default;

std::shared_ptr<Mesh> Mesh::clone() const {
    // The new mesh starts dirty, with its own empty GPU buffer and unknown bounds, so only the
    // arrays need copying.
    auto m = std::make_shared<Mesh>();
    m->positions_ = positions_;
    m->normals_ = normals_;
    m->uv_ = uv_;
    m->colors_ = colors_;
    m->triangles_ = triangles_;
    return m;
}

void Mesh::setPositions(std::vector<glm::vec3> p) {
    positions_ = std::move(p);
    dirty_ = true;
    boundsKnown_ = false;
}
void Mesh::setNormals(std::vector<glm::vec3> n) {
    normals_ = std::move(n);
    dirty_ = true;
}
void Mesh::setUv(std::vector<glm::vec2> uv) {
    uv_ = std::move(uv);
    dirty_ = true;
}
void Mesh::setColors(std::vector<glm::vec4> c) {
    colors_ = std::move(c);
    dirty_ = true;
}
void Mesh::setTriangles(std::vector<std::uint32_t> t) {
    triangles_ = std::move(t);
    dirty_ = true;
}
std::vector<glm::vec4>& Mesh::editColors() {
    // The flag is raised now, not when the array is written. A reference kept past the next bind()
    // needs markDirty() after further writes.
    dirty_ = true;
    return colors_;
}
std::vector<std::uint32_t>& Mesh::editTriangles() {
    dirty_ = true;
    return triangles_;
}
std::vector<glm::vec3>& Mesh::editPositions() {
    dirty_ = true;
    // Bounds are dropped at the call too, so calling bounds() before finishing the edits would
    // cache the old box again.
    boundsKnown_ = false;
    return positions_;
}

bool Mesh::validate(std::string& error) const {
    const std::size_t n = positions_.size();
    auto check = [&](std::size_t size, const char* what) {
        // An empty array is allowed; upload() gives it a constant instead. Any other size must
        // match, since upload() copies n entries from each filled array.
        if (size != 0 && size != n) {
            error = fmt::format("{} {} for {} vertices", size, what, n);
            return false;
        }
        return true;
    };
    if (!check(normals_.size(), "normals") || !check(uv_.size(), "uvs") || !check(colors_.size(), "colours"))
        return false;
    if (triangles_.size() % 3 != 0) {
        error = fmt::format("{} triangle indices are not whole triangles", triangles_.size());
        return false;
    }
    for (std::uint32_t i : triangles_)
        if (i >= n) {
            error = fmt::format("triangle index {} past the {} vertices", i, n);
            return false;
        }
    return true;
}

void Mesh::recalculateNormals() {
    std::vector<glm::vec3> n(positions_.size(), glm::vec3(0.f));
    // t + 2 stops before an incomplete last triangle, and the check below skips bad indices, so
    // this may run on a mesh that has not been validated.
    for (std::size_t t = 0; t + 2 < triangles_.size(); t += 3) {
        const std::uint32_t a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
        if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
        // Clockwise front faces in a left-handed frame: cross(b - a, c - a) points out.
        const glm::vec3 f = glm::cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
        // f is not normalised: its length is twice the triangle's area, so larger faces weigh more
        // in the average.
        n[a] += f;
        n[b] += f;
        n[c] += f;
    }
    // A vertex without faces, or whose faces cancel out, has no direction to normalise and gets
    // straight up.
    for (glm::vec3& v : n)
        v = glm::length(v) > 0.f ? glm::normalize(v) : glm::vec3(0.f, 1.f, 0.f);
    setNormals(std::move(n));
}

const Mesh::Bounds& Mesh::bounds() const {
    if (boundsKnown_) return bounds_;
    bounds_ = {};
    if (!positions_.empty()) {
        // Starting from the first vertex keeps the origin out of the box: x values of 2 and 5 give
        // 2..5, not 0..5.
        bounds_.min = bounds_.max = positions_.front();
        for (const glm::vec3& p : positions_) {
            bounds_.min = glm::min(bounds_.min, p);
            bounds_.max = glm::max(bounds_.max, p);
        }
    }
    boundsKnown_ = true;
    return bounds_;
}

std::shared_ptr<Mesh> Mesh::makeCube() {
    auto m = std::make_shared<Mesh>();
    std::vector<glm::vec3> p, n;
    std::vector<glm::vec2> uv;
    // Four vertices for each of six faces, since corners that meet there need different normals.
    for (int i = 0; i < 24; ++i) {
        p.push_back(VoxelCube::corner(i));
        n.push_back(glm::vec3(VoxelCube::kAxes[static_cast<std::size_t>(i)].n));
        const auto& a = VoxelCube::kAxes[static_cast<std::size_t>(i)];
        // Adding the components gives the sign along each face axis; × 0.5 + 0.5 turns −1 into 0
        // and +1 into 1.
        uv.push_back(glm::vec2(a.s1.x + a.s1.y + a.s1.z, a.s2.x + a.s2.y + a.s2.z) * 0.5f + 0.5f);
    }
    m->setPositions(std::move(p));
    m->setNormals(std::move(n));
    m->setUv(std::move(uv));
    m->setColors(std::vector<glm::vec4>(24, glm::vec4(1.f)));
    m->setTriangles(std::vector<std::uint32_t>(VoxelCube::kTriangles.begin(), VoxelCube::kTriangles.end()));
    return m;
}

std::shared_ptr<Mesh> Mesh::makeTileQuad() {
    auto m = std::make_shared<Mesh>();
    m->setPositions({{-0.5f, 0.f, -0.5f}, {-0.5f, 0.f, 0.5f}, {0.5f, 0.f, 0.5f}, {0.5f, 0.f, -0.5f}});
    m->setNormals(std::vector<glm::vec3>(4, glm::vec3(0.f, 1.f, 0.f)));
    m->setUv({{0.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}, {1.f, 0.f}});
    // Clockwise from above: for 0, 1, 2 the edges (0, 0, 1) and (1, 0, 1) have the cross product
    // (0, 1, 0), the quad's normal.
    m->setTriangles({0, 1, 2, 0, 2, 3});
    return m;
}

// --- GL ---

void Mesh::upload() {
    const std::size_t n = positions_.size();
    // One buffer, the attributes one after the other; an empty one is read as
    // its constant by every vertex.
    const std::size_t sizes[3] = {normals_.empty() ? 0 : n * sizeof(glm::vec3),
                                  uv_.empty() ? 0 : n * sizeof(glm::vec2),
                                  colors_.empty() ? 0 : n * sizeof(glm::vec4)};
    const std::size_t posBytes = n * sizeof(glm::vec3);
    std::vector<std::byte> data(posBytes + sizes[0] + sizes[1] + sizes[2]);
    std::size_t at = 0;
    // Appends one array and returns the offset where it starts. For 24 vertices with every array
    // filled, the offsets are 0, 288, 576 and 768.
    auto put = [&](const void* src, std::size_t bytes) {
        if (bytes) std::memcpy(&data[at], src, bytes);
        const std::size_t start = at;
        at += bytes;
        return start;
    };
    using Type = VertexAttribute::Type;
    auto attribute = [](unsigned location, int components, std::size_t offset, std::size_t bytes,
                        glm::vec4 missing) {
        return VertexAttribute{location, bytes ? components : 0, Type::Float, offset, missing};
    };
    VertexLayout layout;
    // put() advances a shared position, so the order matters; entries in a braced list are
    // evaluated from left to right.
    layout.attributes = {
        attribute(0, 3, put(positions_.data(), posBytes), posBytes, {0.f, 0.f, 0.f, 1.f}),
        attribute(1, 3, put(normals_.data(), sizes[0]), sizes[0], {0.f, 1.f, 0.f, 0.f}),
        attribute(2, 2, put(uv_.data(), sizes[1]), sizes[1], {0.f, 0.f, 0.f, 1.f}),
        attribute(3, 4, put(colors_.data(), sizes[2]), sizes[2], {1.f, 1.f, 1.f, 1.f}),
    };
    gpu_.setVertices(std::span<const std::byte>(data), n, layout, GeometryBuffer::Usage::Static);
    gpu_.setIndices(triangles_, GeometryBuffer::Usage::Static);
}

int Mesh::bind() {
    // A buffer that is not ready is filled again even when the arrays have not changed.
    if (dirty_ || !gpu_.ready()) {
        std::string error;
        invalid_ = !validate(error);
        if (invalid_) {
            // Clearing dirty_ afterwards keeps a broken mesh from logging on every frame.
            if (dirty_) Log::error("mesh not drawn: {}", error);
            dirty_ = false;
            return 0;
        }
        upload();
        dirty_ = false;
    }
    // invalid_ is remembered because the buffer may still hold an earlier, valid upload, which
    // must not be drawn in place of the broken data.
    if (invalid_ || !gpu_.bind()) return 0;
    return gpu_.indexCount();
}

void Mesh::draw(int count) const {
    gpu_.draw(0, count);
}

} // namespace vb
