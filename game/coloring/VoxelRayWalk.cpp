#include "game/coloring/VoxelRayWalk.hpp"

#include "engine/core/Transform.hpp"
#include "game/coloring/CellStore.hpp"
#include "game/coloring/ShapeDescription.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

// Index:
//   --- Index ---   the tile slabs
//   --- Walk ---    clipping to the grid, voxel by voxel, what a voxel holds

namespace vb {

namespace {
// Slack for a ray that leaves one voxel exactly where it enters the next.
constexpr float kEps = 1e-4f;

bool hasTile(const std::vector<ShapeDescription>& layer) {
    return std::any_of(layer.begin(), layer.end(), [](const ShapeDescription& c) { return !c.isFilled(); });
}
} // namespace

// --- Index ---

void VoxelRayWalk::sync(const CellStore& cells, const Layers& layers) {
    if (store_ != &cells || generation_ != cells.generation() || layers.size() < indexedLayers_ ||
        size_ != cells.paintedShape.size()) {
        store_ = &cells;
        generation_ = cells.generation();
        size_ = cells.paintedShape.size();
        slabs_.clear();
        indexedLayers_ = 0;
    }
    if (layers.size() == indexedLayers_) return;
    // A layer is built whole and never changes but for its cells' states:
    // only the new ones need indexing, and those coloured through can go.
    std::erase_if(slabs_, [&](const Slab& s) { return !hasTile(layers[static_cast<std::size_t>(s.layer)]); });
    const std::size_t columns = static_cast<std::size_t>(size_.x) * static_cast<std::size_t>(size_.z);
    for (std::size_t l = indexedLayers_; l < layers.size(); ++l) {
        if (!hasTile(layers[l])) continue;
        Slab slab;
        slab.layer = static_cast<int>(l);
        slab.cells.assign(columns, PaintedShape::kEmpty);
        for (const ShapeDescription& c : layers[l]) {
            const glm::ivec3 p = c.grid();
            if (p.x < 0 || p.z < 0 || p.x >= size_.x || p.z >= size_.z) continue;
            slab.cells[static_cast<std::size_t>(p.x) * static_cast<std::size_t>(size_.z) + static_cast<std::size_t>(p.z)] =
                c.index();
        }
        slabs_.push_back(std::move(slab));
    }
    indexedLayers_ = layers.size();
}

ShapeDescription VoxelRayWalk::tileAt(glm::ivec3 g) const {
    if (!store_ || g.x < 0 || g.z < 0 || g.x >= size_.x || g.z >= size_.z) return {};
    for (const Slab& s : slabs_) {
        if (s.layer != g.y) continue;
        const std::uint32_t i =
            s.cells[static_cast<std::size_t>(g.x) * static_cast<std::size_t>(size_.z) + static_cast<std::size_t>(g.z)];
        if (i == PaintedShape::kEmpty) return {};
        const ShapeDescription c = store_->cell(i);
        return c.isFilled() ? ShapeDescription() : c;
    }
    return {};
}

// --- Walk ---

std::optional<VoxelRayWalk::Hit> VoxelRayWalk::cast(const Ray& ray, const Transform& shapes, float maxDistance) const {
    // An affine map keeps the ray parameter: t along the local ray is still
    // the distance along the world ray.
    const glm::mat4 toLocal = shapes.worldToLocalMatrix();
    const glm::vec3 o = glm::vec3(toLocal * glm::vec4(ray.origin, 1.f));
    const glm::vec3 d = glm::vec3(toLocal * glm::vec4(ray.direction, 0.f));
    return castLocal(o, d, maxDistance);
}

std::optional<VoxelRayWalk::Hit> VoxelRayWalk::castLocal(glm::vec3 origin, glm::vec3 d, float maxT) const {
    if (!store_ || size_.x <= 0 || size_.y <= 0 || size_.z <= 0) return std::nullopt;
    // Grid space: voxel (x, y, z) fills [x, x + 1) × [y, y + 1) × [z, z + 1).
    const glm::vec3 o = origin + store_->offset + glm::vec3(0.5f, 0.f, 0.5f);
    const glm::vec3 extent(size_);

    float t0 = 0.f, t1 = maxT;
    for (int a = 0; a < 3; ++a) {
        if (std::abs(d[a]) < 1e-12f) {
            if (o[a] < 0.f || o[a] > extent[a]) return std::nullopt;
            continue;
        }
        float ta = (0.f - o[a]) / d[a], tb = (extent[a] - o[a]) / d[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    if (t0 > t1) return std::nullopt;

    const glm::vec3 entry = o + d * t0;
    glm::ivec3 v, step;
    glm::vec3 tNext, tDelta;
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (int a = 0; a < 3; ++a) {
        // Entering through a boundary going down means the voxel below it.
        const float c = d[a] < 0.f ? std::ceil(entry[a]) - 1.f : std::floor(entry[a]);
        v[a] = std::clamp(static_cast<int>(c), 0, size_[a] - 1);
        if (d[a] > 0.f) {
            step[a] = 1;
            tNext[a] = (static_cast<float>(v[a] + 1) - o[a]) / d[a];
            tDelta[a] = 1.f / d[a];
        } else if (d[a] < 0.f) {
            step[a] = -1;
            tNext[a] = (static_cast<float>(v[a]) - o[a]) / d[a];
            tDelta[a] = -1.f / d[a];
        } else {
            step[a] = 0;
            tNext[a] = tDelta[a] = inf;
        }
    }

    float tEnter = t0;
    while (tEnter <= t1 + kEps) {
        int axis = 0;
        if (tNext[1] < tNext[axis]) axis = 1;
        if (tNext[2] < tNext[axis]) axis = 2;
        const float tExit = std::min(tNext[axis], t1);
        ShapeDescription cell;
        if (std::optional<float> t = meet(v, o, d, tEnter, tExit, cell)) return Hit{cell, v, *t};
        v[axis] += step[axis];
        if (v[axis] < 0 || v[axis] >= size_[axis]) break;
        tEnter = tNext[axis];
        tNext[axis] += tDelta[axis];
    }
    return std::nullopt;
}

std::optional<float> VoxelRayWalk::meet(glm::ivec3 v, glm::vec3 o, glm::vec3 d, float tEnter, float tExit,
                                        ShapeDescription& cell) const {
    if (const ShapeDescription cube = store_->cubeAt(v); cube && cube.visible()) {
        cell = cube;
        return tEnter;
    }
    const ShapeDescription tile = tileAt(v);
    if (!tile || !tile.visible() || d.y == 0.f) return std::nullopt;
    // The tile lies on the voxel's bottom face.
    const float t = (static_cast<float>(v.y) - o.y) / d.y;
    if (t < tEnter - kEps || t > tExit + kEps || t < 0.f) return std::nullopt;
    cell = tile;
    return t;
}

} // namespace vb
