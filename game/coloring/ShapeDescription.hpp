#pragma once
// ShapeDescription: one cell of the colouring scene, showing one voxel of the
// model either as a flat tile printed with its palette number or as a coloured,
// shaded cube. A model can hold a million voxels, so a cell is a plain object
// (128 bytes) kept by a CellStore, not a scene object; the renderer draws the
// store's cells and re-uploads only the ones that marked themselves dirty.
//
//   ShapeDescription& cell = store.create();
//   cell.SetData(point, ShapeType::TILE, /*needEff=*/true, layer);
//   cell.setVisible(true);
//   ...the player colours it...
//   store.paintedShape.set(x, y, z, &cell);
//   VertexAOUtils::updateAOAround(store.paintedShape, cell);
//   cell.setShapeType(ShapeType::CUBE);        // grows, with the colour burst
//
// Index:
//   --- Binding ---      the two SetData forms
//   --- State ---        type, tile tint, occlusion, visibility
//   --- Fields ---       what the cell shows, read by the renderer
//   --- Tweens ---       the grow and burst animations
//
// The grow and burst are the cell's tweens, kept as state and evaluated when
// asked, so a million cubes cost nothing per frame: setting CUBE stamps the
// scaled game time (Clock::current().time()), and cubeScale, burstScale,
// burstColor and burstVisible evaluate the tweens at a given time. A shader can
// apply the same formulas to the stamped start time.

#include "game/coloring/ShapeType.hpp"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace vb {

class CellStore;
struct Point;

class ShapeDescription {
public:
    ShapeDescription(const ShapeDescription&) = delete;
    ShapeDescription& operator=(const ShapeDescription&) = delete;

    // --- Binding ---
    // Binds the cell to a voxel: keeps `point` (which must outlive the cell;
    // the controller's voxel lists do), copies its colour, number and stored
    // vertex colours (their alphas are the factors; missing ones are open),
    // places the cell at the voxel's grid position minus the store's offset,
    // and last shows `shapeType`.
    void SetData(const Point& point, ShapeType shapeType, bool needEff, int currLayerIndex);
    // The same with the values given directly; worldPosition goes into pos
    // unchanged and the cell has no point.
    void SetData(glm::vec3 worldPosition, glm::vec4 color, const std::vector<glm::vec4>& vextexAOColor,
                 ShapeType shapeType, int number, int currLayerIndex, bool needEff);

    // --- State ---
    ShapeType shapeTypeValue() const { return static_cast<ShapeType>(shapeType_); }
    // Shows a state. TILE: tile shown, cube hidden, the cell at pos. CUBE: the
    // cube grows from a y scale of 0.1 to 1 over 0.3 s at pos + (0, 0.5, 0),
    // with the colour burst when needEff, and the tile is hidden. Any other
    // value logs an error and changes nothing.
    void setShapeType(ShapeType type);
    // True when the cell is a coloured cube.
    bool isFilled() const { return shapeTypeValue() == ShapeType::CUBE; }
    // Tints the tile: the store's selectColor when selected, else white at
    // 0.95 in all four channels.
    void changeTileColor(bool isSelect);
    // Recomputes the cube's 24 occlusion factors from its voxel's grid
    // position (the point's position, not pos) in the store's paintedShape and
    // re-splits its quads accordingly. A cell without a point logs an error.
    void UpdateAOColor();
    // Whether the cell is shown at all. Cells are built hidden and shown
    // together once bound.
    bool visible() const { return visible_; }
    void setVisible(bool on);
    // The cube's material colour: the cell colour once a ShapeController has
    // tinted it, white before.
    void setCubeTinted(bool on);
    bool cubeTinted() const { return cubeTinted_; }
    glm::vec4 cubeTint() const;

    // --- Fields ---
    const Point* point() const { return point_; }
    // Position under the model's parent: the voxel's grid position minus the
    // controller's offset.
    glm::vec3 pos() const { return pos_; }
    glm::vec4 color() const { return color_; }
    int number() const { return number_; }
    int currLayerIndex() const { return currLayerIndex_; }
    bool needEff() const { return needEff_; }
    // The cube mesh's 24 vertex colours: r g b of the cell colour, the
    // occlusion factor in a.
    std::array<glm::vec4, 24> vertexAOColors() const;
    // The factors as one byte each (VertexAOUtils::aoCode), ready to upload.
    const std::array<std::uint8_t, 24>& aoCodes() const { return ao_; }
    float aoFactor(int vertex) const;
    // The cube's 36 triangle indices into its 24 vertices.
    const std::array<std::uint8_t, 36>& triangles() const { return triangles_; }
    bool tileSelected() const { return tileSelected_; }
    glm::vec4 tileColor() const;
    // Offset of the number atlas (8 × 8 glyphs of 1/8 each) for this cell:
    // glyph k = number + 1 at column k mod 8, row k / 8, so number 0 shows "1".
    glm::vec2 tileTextureOffset() const;
    bool tileShown() const { return tileShown_; }
    bool cubeShown() const { return cubeShown_; }
    // The burst was started; it is hidden once it has played (burstVisible).
    bool effShown() const { return effShown_; }
    // Slot of the cell in its store, stable for the cell's life.
    std::uint32_t index() const { return index_; }
    bool dirty() const { return dirty_; }
    CellStore& store() const { return *store_; }

    // --- Tweens ---
    static constexpr float kGrowSeconds = 0.3f;
    static constexpr float kGrowFromScale = 0.1f;
    static constexpr float kBurstSeconds = 0.5f;
    static constexpr float kBurstToScale = 2.f;
    // Scaled game time at which the cell last became a cube.
    double cubeStartTime() const { return cubeStart_; }
    // Where the cell sits: pos for a tile, pos + (0, 0.5, 0) for a cube.
    glm::vec3 displayPosition() const;
    // The cube's local scale at game time `now`: y from 0.1 to 1 over 0.3 s,
    // out-cubic; (1, 1, 1) while the cell is a tile.
    glm::vec3 cubeScale(double now) const;
    // The burst shows from the moment the cell became a cube (with needEff)
    // until 0.5 s have passed.
    bool burstVisible(double now) const;
    // 1 to 2 over 0.5 s, with the tweens' default ease (out-quad).
    glm::vec3 burstScale(double now) const;
    // The cell colour fading to alpha 0 over 0.5 s, out-sine.
    glm::vec4 burstColor(double now) const;

private:
    friend class CellStore;
    ShapeDescription(CellStore& store, std::uint32_t index);
    void markDirty();
    // Seconds since the cell became a cube, clamped to [0, seconds], as 0..1.
    float progress(double now, float seconds) const;

    CellStore* store_;
    const Point* point_ = nullptr;
    double cubeStart_ = 0.0;
    glm::vec3 pos_{0.f};
    glm::vec4 color_{0.f};
    int number_ = 0;
    int currLayerIndex_ = 0;
    std::uint32_t index_;
    std::array<std::uint8_t, 24> ao_;
    std::array<std::uint8_t, 36> triangles_;
    std::uint8_t shapeType_ = static_cast<std::uint8_t>(ShapeType::TILE);
    bool needEff_ : 1 = true;
    bool tileSelected_ : 1 = false;
    bool tileShown_ : 1 = false;
    bool cubeShown_ : 1 = false;
    bool effShown_ : 1 = false;
    bool visible_ : 1 = false;
    bool cubeTinted_ : 1 = false;
    bool dirty_ : 1 = false;
};

} // namespace vb
