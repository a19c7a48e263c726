#pragma once
// ShapeDescription: one cell of the colouring scene, showing one voxel of the
// model either as a flat tile printed with its palette number or as a coloured,
// shaded cube. A model can hold a million voxels, so a cell is not a scene
// object and not even an object of its own: it is a handle to the cell's
// record in the voxel batch that draws the model (VoxelBatch), which keeps
// everything the cell shows. The colouring rules read and write the record
// through this handle; nothing is copied anywhere.
//
//   ShapeDescription cell = store.create(point, ShapeType::TILE, /*needEff=*/true);
//   cell.setVisible(true);
//   ...the player colours it...
//   store.paintedShape.set(x, y, z, cell.index());
//   VertexAOUtils::updateAOAround(store, cell);
//   cell.setShapeType(ShapeType::CUBE);        // grows, with the colour burst
//
// A handle is small and copied freely. It carries the batch's generation:
// once the store is cleared (the model was left) an old handle names no cell
// (exists() is false) rather than a cell of the next model. Reading a cell
// that does not exist is a programming error (asserted).
//
// Index:
//   --- Handle ---
//   --- State ---        type, tile tint, occlusion, visibility
//   --- Fields ---       what the cell shows, read from the batch's record

#include "engine/render/VoxelBatch.hpp"
#include "game/coloring/ShapeType.hpp"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>

namespace vb {

class CellStore;

class ShapeDescription {
public:
    // --- Handle ---
    // No cell.
    ShapeDescription() = default;
    ShapeDescription(const CellStore* store, VoxelBatch::Handle handle) : store_(store), handle_(handle) {}
    // Names a cell at all (it may be of a store cleared since: see exists()).
    explicit operator bool() const { return static_cast<bool>(handle_); }
    // Names a cell of its store as the store is now.
    bool exists() const;
    friend bool operator==(const ShapeDescription& a, const ShapeDescription& b) {
        return a.store_ == b.store_ && a.handle_ == b.handle_;
    }
    VoxelBatch::Handle handle() const { return handle_; }
    // Slot of the cell in its store, in creation order, stable for the cell's life.
    std::uint32_t index() const { return handle_.index; }

    // --- State ---
    ShapeType shapeTypeValue() const { return isFilled() ? ShapeType::CUBE : ShapeType::TILE; }
    // Shows a state. TILE: tile shown, cube hidden. CUBE: the cube grows out of
    // the tile's plane (VoxelLook) from the batch's time, with the colour
    // burst when needEff, and the tile is hidden. Any other value logs an
    // error and changes nothing.
    void setShapeType(ShapeType type) const;
    // True when the cell is a coloured cube.
    bool isFilled() const { return record().cube; }
    // Tints the tile: the batch's select colour when selected, else white at
    // VoxelLook::kTileTint in all four channels.
    void changeTileColor(bool isSelect) const;
    // Recomputes the cube's 24 occlusion factors from its voxel's grid
    // position in the store's paintedShape; the batch re-splits its quads.
    void UpdateAOColor() const;
    // Whether the cell is shown at all. Cells are made hidden and shown
    // together once the layer is built.
    bool visible() const { return record().visible; }
    void setVisible(bool on) const;

    // --- Fields ---
    // The voxel's grid position (x, layer y, z).
    glm::ivec3 grid() const { return record().grid; }
    // Position under the model's parent: the voxel's grid position minus the
    // store's offset, on the bottom face of the voxel.
    glm::vec3 pos() const { return record().position; }
    glm::vec4 color() const { return record().color; }
    // The voxel's palette number (0-based); the tile prints number + 1.
    int number() const { return static_cast<int>(record().glyph) - 1; }
    int currLayerIndex() const { return record().grid.y; }
    // Whether turning into a cube plays the colour burst.
    bool needEff() const { return record().burst; }
    // The cube's 24 vertex colours: r g b of the cell colour, the occlusion
    // factor in a.
    std::array<glm::vec4, 24> vertexAOColors() const;
    // The factors as one byte each (VertexAOUtils::aoCode).
    const std::array<std::uint8_t, 24>& aoCodes() const { return record().ao; }
    float aoFactor(int vertex) const;
    // The cube's 36 triangle indices into its 24 vertices, as the batch split
    // its quads for the occlusion (VoxelCube::triangles).
    std::array<std::uint8_t, 36> triangles() const;
    bool tileSelected() const { return record().selected; }
    glm::vec4 tileColor() const;
    bool tileShown() const { return !isFilled(); }
    bool cubeShown() const { return isFilled(); }
    // The burst was started (it plays for VoxelLook::kBurstSeconds).
    bool effShown() const { return record().burstStart >= 0.f; }
    // Scaled game time at which the cell last became a cube (negative: never).
    double cubeStartTime() const { return record().growStart; }
    // The store of a handle that names a cell (check the handle first).
    const CellStore& store() const { return *store_; }

private:
    VoxelBatch& batch() const;
    const VoxelBatch::Cell& record() const;

    const CellStore* store_ = nullptr;
    VoxelBatch::Handle handle_;
};

} // namespace vb
