/*
 * Reads and changes a cell through its record in the voxel batch. Changes go through the batch's
 * edit, which marks the cell's chunk for rebuilding, so the tint, occlusion and visibility setters
 * compare first and skip an edit that would change nothing.
 */
#include "game/coloring/ShapeDescription.hpp"

#include "engine/core/Log.hpp"
#include "engine/render/VoxelCube.hpp"
#include "game/coloring/CellStore.hpp"
#include "game/coloring/VertexAOUtils.hpp"

namespace vb {

// --- Handle ---

bool ShapeDescription::exists() const {
    // False for a handle without a store, for a store without a batch, and for a handle from
    // before the store was cleared.
    const VoxelBatch* b = store_ ? store_->batch() : nullptr;
    return b && b->contains(handle_);
}

VoxelBatch& ShapeDescription::batch() const {
    VoxelBatch* b = store_ ? store_->batch() : nullptr;
    VB_ASSERT(b && "a cell handle of a store without a batch: check exists() first");
    return *b;
}

const VoxelBatch::Cell& ShapeDescription::record() const {
    return batch().cell(handle_);
}

// --- State ---

void ShapeDescription::setShapeType(ShapeType type) const {
    VoxelBatch& b = batch();
    switch (type) {
    case ShapeType::TILE:
        b.edit(handle_, [](VoxelBatch::Cell& c) {
            c.cube = false;
            // Negative start times mean never started, so a cell turned back into a tile reports
            // neither a grow nor a burst.
            c.growStart = c.burstStart = -1.f;
        });
        return;
    case ShapeType::CUBE: {
        // The time comes from the batch, so a pinned batch time also decides when the cube starts
        // to grow.
        const auto now = static_cast<float>(b.time());
        b.edit(handle_, [now](VoxelBatch::Cell& c) { c.becomeCube(now); });
        return;
    }
    }
    // Both known types return above, so only a value outside them gets here.
    Log::error("invalid shape type, please check the validity");
}

void ShapeDescription::changeTileColor(bool isSelect) const {
    if (record().selected == isSelect) return;
    batch().edit(handle_, [isSelect](VoxelBatch::Cell& c) { c.selected = isSelect; });
}

void ShapeDescription::UpdateAOColor() const {
    const std::array<std::uint8_t, 24> ao = VertexAOUtils::aoCodesAt(store_->paintedShape, grid());
    if (ao == record().ao) return;
    batch().edit(handle_, [&ao](VoxelBatch::Cell& c) { c.ao = ao; });
}

void ShapeDescription::setVisible(bool on) const {
    if (record().visible == on) return;
    batch().edit(handle_, [on](VoxelBatch::Cell& c) { c.visible = on; });
}

// --- Fields ---

std::array<glm::vec4, 24> ShapeDescription::vertexAOColors() const {
    const VoxelBatch::Cell& c = record();
    std::array<glm::vec4, 24> out;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = glm::vec4(c.color.r, c.color.g, c.color.b, VertexAOUtils::aoFactor(c.ao[i]));
    return out;
}

float ShapeDescription::aoFactor(int vertex) const {
    return VertexAOUtils::aoFactor(record().ao[static_cast<std::size_t>(vertex)]);
}

std::array<std::uint8_t, 36> ShapeDescription::triangles() const {
    return VoxelCube::triangles(batch().split(handle_));
}

glm::vec4 ShapeDescription::tileColor() const {
    return record().selected ? batch().selectColor : glm::vec4(VoxelLook::kTileTint);
}

} // namespace vb
