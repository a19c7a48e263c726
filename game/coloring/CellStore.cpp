/*
 * Makes cells as records in the bound voxel batch and hands out handles that pair this store with
 * a batch record. create() and createGrown() share make(), which checks its input before anything
 * is added. Size, generation and lookups are read from the batch, so without one the store counts
 * as empty. Colouring a cube does not enter it in paintedShape here; the caller does that.
 */
#include "game/coloring/CellStore.hpp"

#include "engine/core/Log.hpp"
#include "game/coloring/VertexAOUtils.hpp"
#include "game/model/Point.hpp"

#include <algorithm>

namespace vb {

void CellStore::bind(VoxelBatch* batch) {
    if (batch_.get() == batch) return;
    // Runs while the old batch is still bound, so that its cells end and the grid naming them is
    // emptied before the switch.
    clear();
    batch_ = batch;
    if (batch) batch->clear();
}

ShapeDescription CellStore::create(const Point& point, ShapeType shapeType, bool needEff) {
    return make(point, shapeType, needEff, false);
}

ShapeDescription CellStore::createGrown(const Point& point, ShapeType shapeType, bool needEff) {
    return make(point, shapeType, needEff, true);
}

ShapeDescription CellStore::make(const Point& point, ShapeType shapeType, bool needEff, bool grown) {
    VoxelBatch* b = batch();
    if (!b) {
        Log::error("the cells have no voxel batch to live in: bind the store to the rig's batch first");
        return {};
    }
    if (shapeType != ShapeType::CUBE && shapeType != ShapeType::TILE) {
        Log::error("invalid shape type, please check the validity");
        return {};
    }
    VoxelBatch::Cell c;
    // A voxel's position is whole numbers (x, layer, z).
    c.grid = glm::ivec3(point.pos);
    c.position = point.pos - offset;
    c.color = point.color;
    // Glyphs are number + 1 held within 0 to 63: number 0 gives 1, -1 gives 0, and 62 and above
    // all give 63.
    c.glyph = static_cast<std::uint8_t>(std::clamp(point.number + 1, 0, 63));
    c.visible = false;
    c.burst = needEff;
    // Takes only as many colours as both lists hold; corners without one keep the record's default
    // occlusion.
    const std::size_t given = std::min(point.vertexColors.size(), c.ao.size());
    for (std::size_t i = 0; i < given; ++i)
        c.ao[i] = VertexAOUtils::aoCode(point.vertexColors[i].a);
    if (shapeType == ShapeType::CUBE) {
        c.becomeCube(static_cast<float>(b->time()));
        // Overrides the start times after becomeCube(), since -1 means there is no growth or burst
        // to play.
        if (grown) c.growStart = c.burstStart = -1.f;
    }
    return {this, b->add(c)};
}

void CellStore::reserve(std::size_t n) {
    if (VoxelBatch* b = batch()) b->reserve(n);
}

void CellStore::clear() {
    paintedShape.clear();
    if (VoxelBatch* b = batch()) b->clear();
}

std::size_t CellStore::size() const {
    const VoxelBatch* b = batch();
    return b ? static_cast<std::size_t>(b->size()) : 0;
}

ShapeDescription CellStore::cell(std::size_t i) const {
    VB_ASSERT(i < size() && "cell index past the end of the store");
    return {this, batch()->handle(static_cast<int>(i))};
}

bool CellStore::contains(const ShapeDescription& c) const {
    // exists() first: an empty handle has no store to compare.
    return c.exists() && &c.store() == this;
}

ShapeDescription CellStore::cubeAt(glm::ivec3 grid) const {
    const std::uint32_t i = paintedShape.at(grid);
    if (i == PaintedShape::kEmpty) return {};
    return {this, batch()->handle(static_cast<int>(i))};
}

std::uint32_t CellStore::generation() const {
    const VoxelBatch* b = batch();
    return b ? b->generation() : 0;
}

} // namespace vb
