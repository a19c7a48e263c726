#pragma once
// CellStore: the cells of the model being coloured and the context they read:
// the controller's offset and the grid of coloured cubes. The cells' records
// themselves live in the voxel batch that draws them (the rig's `shapes`
// carries it, headless runs too); the store makes them, hands out their
// handles (ShapeDescription) and ends them all together. Owned by the
// colouring controller.
//
//   CellStore store;
//   store.bind(shapes->getComponent<VoxelBatch>());
//   store.paintedShape.reset(shape.Size);
//   store.offset = offset;
//   ShapeDescription cell = store.create(point, ShapeType::TILE, true);
//   store.clear();                               // the model is left
//
// clear() ends every cell (and empties the grid, which names them) and moves
// the batch to a new generation, so handles kept from before name nothing.

#include "engine/core/Object.hpp"
#include "engine/render/VoxelBatch.hpp"
#include "game/coloring/PaintedShape.hpp"
#include "game/coloring/ShapeDescription.hpp"

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>

namespace vb {

struct Point;

class CellStore {
public:
    CellStore() = default;
    // Handles point at their store: it stays where it is.
    CellStore(const CellStore&) = delete;
    CellStore& operator=(const CellStore&) = delete;

    // The batch that keeps and draws the cells (outlives none of them: a
    // store whose batch is gone has no cells). Rebinding clears the store.
    void bind(VoxelBatch* batch);
    VoxelBatch* batch() const { return batch_.get(); }

    // A new hidden cell showing `point` (its grid position, colour, number and
    // stored vertex colours, whose alphas are the occlusion factors; missing
    // ones are open), placed at the voxel's grid position minus `offset`, in
    // state `shapeType`; needEff: becoming a cube plays the colour burst. The
    // empty handle, with an error, without a batch or for a second cell at the
    // same voxel.
    ShapeDescription create(const Point& point, ShapeType shapeType, bool needEff);
    // The same, a CUBE already grown (no growth to play or to track): a big
    // model's restored cubes, made hidden and shown over a few frames.
    ShapeDescription createGrown(const Point& point, ShapeType shapeType, bool needEff);
    // Room for n cells (the model's voxel count) without moving any.
    void reserve(std::size_t n);
    // Ends every cell, empties the grid.
    void clear();
    std::size_t size() const;
    // Cell i in creation order (i < size()).
    ShapeDescription cell(std::size_t i) const;
    // Whether the handle names one of the store's cells now.
    bool contains(const ShapeDescription& cell) const;
    // The coloured cube at a grid position, or no cell.
    ShapeDescription cubeAt(glm::ivec3 grid) const;
    // Moves on at every clear(); a handle of an older generation names nothing.
    std::uint32_t generation() const;

    // --- Context the cells read ---
    // The model's centre in grid units: cells sit at grid position - offset.
    glm::vec3 offset{0.f};
    // The coloured cubes by grid position; occlusion reads it.
    PaintedShape paintedShape;

private:
    ShapeDescription make(const Point& point, ShapeType shapeType, bool needEff, bool grown);
    Ref<VoxelBatch> batch_;
};

} // namespace vb
