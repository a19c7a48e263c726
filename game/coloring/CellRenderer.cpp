/*
 * Copies the cells a store reports as changed into the voxel batch, once a frame. bind() names
 * both ends; lateUpdate() then turns each changed cell into a batch record and adds it on first
 * sight or updates it later. ids_ ties store indices to batch ids and holds for one store
 * generation only, so a new generation empties it together with the batch.
 */
#include "game/coloring/CellRenderer.hpp"

#include "game/coloring/CameraController.hpp"
#include "game/coloring/CellStore.hpp"
#include "game/coloring/ShapeDescription.hpp"
#include "game/model/Point.hpp"

#include <cmath>

namespace vb {

void CellRenderer::bind(CellStore* store, VoxelBatch* batch) {
    store_ = store;
    batch_ = batch;
    // The all-ones value stands for no generation seen yet, which makes the next lateUpdate()
    // start the batch over.
    generation_ = ~std::uint64_t{0};
}

VoxelBatch::Cell CellRenderer::toBatchCell(const ShapeDescription& c) {
    VoxelBatch::Cell b;
    if (const Point* p = c.point())
        b.grid = glm::ivec3(static_cast<int>(p->pos.x), static_cast<int>(p->pos.y), static_cast<int>(p->pos.z));
    b.position = c.pos();
    b.color = c.color();
    for (int i = 0; i < 24; ++i)
        b.ao[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::lround(c.aoFactor(i) * 255.f));
    b.triangles = c.triangles();
    b.cube = c.isFilled();
    b.visible = c.visible();
    b.selected = c.tileSelected();
    b.glyph = c.number() + 1;
    b.growStart = b.cube ? static_cast<float>(c.cubeStartTime()) : -1.f;
    b.burstStart = b.cube && c.needEff() ? static_cast<float>(c.cubeStartTime()) : -1.f;
    return b;
}

void CellRenderer::lateUpdate() {
    VoxelBatch* batch = batch_.get();
    if (!store_ || !batch) return;
    batch->selectColor = store_->selectColor;
    if (CameraController::Instance) batch->cameraDistance = CameraController::Instance->distance();
    if (store_->generation() != generation_) {
        // The store was cleared (a model left): start the batch over.
        generation_ = store_->generation();
        batch->clear();
        ids_.clear();
    }
    for (ShapeDescription* c : store_->takeDirty()) {
        const std::uint32_t i = c->index();
        // Indices may arrive in any order: index 5 on an empty list makes six entries, all -1
        // until added.
        if (ids_.size() <= i) ids_.resize(i + 1, -1);
        const VoxelBatch::Cell b = toBatchCell(*c);
        if (ids_[i] < 0)
            ids_[i] = batch->add(b);
        else
            batch->update(ids_[i], b);
    }
}

} // namespace vb
