#pragma once
// CellRenderer: shows the colouring controller's cells through the engine's
// VoxelBatch on the same object (the rig's `shapes`). Each frame, after the
// game logic, it sends the cells that changed — and nothing else — to the
// batch, which rebuilds only the chunks they touch.
//
// Only a windowed run draws, so only it adds this component (see
// enableDrawing in game/scene/MainScene.hpp); headless runs keep the cells
// alone.

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/render/VoxelBatch.hpp"

#include <cstdint>
#include <vector>

namespace vb {

class CellStore;
class ShapeDescription;

class CellRenderer : public Component {
public:
    // The store to show and the batch to draw with (both outlive this component).
    void bind(CellStore* store, VoxelBatch* batch);

    // The batch record of one cell.
    static VoxelBatch::Cell toBatchCell(const ShapeDescription& cell);

    void lateUpdate() override;
    const char* typeName() const override { return "CellRenderer"; }

private:
    CellStore* store_ = nullptr;
    Ref<VoxelBatch> batch_;
    std::uint64_t generation_ = ~std::uint64_t{0};
    std::vector<int> ids_; // batch id by store index, -1 when not added
};

} // namespace vb
