#pragma once
// ColoringSession: the rules of colouring one model, with nothing of the scene
// around them. It reads the record, makes the cells layer by layer while
// restoring the saved progress, and decides what colouring a tile means: the
// cube and its shading, the counts, the layer's status map, the next layer,
// the selected number and its highlight, and the end of the model. The
// colouring controller (PixelBuilderManager) owns one; it feeds it the
// player's taps and shows what it decides (pins, progress bar, tutorial,
// camera).
//
//   ColoringSession s;
//   s.begin(record, /*everything=*/false);  // voxels, layers, footprint
//   while (s.buildSome()) {}                // cells; stops before every 100th of a layer
//   // (or, for a big model: while (s.buildSome(cellsThisFrame)) {})
//   s.play();                               // cells shown, the layer being coloured
//   s.select(s.currlayerAllColorNumbers().front());
//   if (s.colorOneCube(s.tileAt(0, 0, 0)) == ColoringSession::Step::LayerRaised) ...
//   s.save();                               // leaving: the record keeps the progress
//   s.clear();
//
// A model is coloured one horizontal layer at a time from the bottom up. Only
// the layer being coloured (CurrLayerIndex) is tiles; the layers below are
// cubes and the layers above are not built yet. Colouring a tile turns it into
// a cube, counts it and records its position in the layer's status map; a
// layer without tiles builds the next one that has voxels; after the top
// layer the model is finished.
//
// Status map. While a model is played, currLayerStatus() is the record's own
// lastLayerStatus map, so colouring changes the cached record directly. A save
// gives the record a copy, and from then on the session works on its own map:
// clearing the session clears that, never the saved progress.
//
// The record must be one that can be coloured (PixelBuilderModel checks that
// when it makes a record the current model). The cells are made through
// cells(), a store bound to the voxel batch that keeps and draws them (the
// scene binds the rig's); the session keeps handles to them.

#include "game/coloring/CellStore.hpp"
#include "game/model/Point.hpp"

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace vb {

struct Shape;

class ColoringSession {
public:
    using Layers = std::vector<std::vector<ShapeDescription>>;
    // A voxel of a layer, as the set-up keeps them: its column and palette
    // number (its height is the layer's). Three bytes, where a Point is 56.
    struct LayerVoxel {
        std::uint8_t x = 0, z = 0, number = 0;
    };

    // What a coloured tile, or a batch, led to.
    enum class Step {
        None,        // the layer being coloured still has tiles
        LayerRaised, // the layer was done and the next one with voxels is built as tiles
        Finished,    // the top layer was done: the model is finished
    };

    // The footprint of the model's voxels in grid units (x and z).
    struct Footprint {
        int minX = 999, maxX = -999, minZ = 999, maxZ = -999;
    };

    // Voxels of a layer made before the next build step (a frame, for the
    // controller).
    static constexpr int kCellsPerStep = 100;
    // No cell: what the position index holds where the layer has none.
    static constexpr std::uint32_t kNoCell = 0xFFFFFFFFu;

    ColoringSession() = default;
    ColoringSession(const ColoringSession&) = delete;
    ColoringSession& operator=(const ColoringSession&) = delete;

    // --- Building ---
    // Starts a model: clears what was there, reads the record's voxels (x
    // outermost, then z, then y) into layers, centres the cells on the
    // footprint (offset), lowers Size.y when the top layers are empty, and
    // counts the voxels. `everything` (the home page's debug switch) builds
    // every layer as cubes.
    void begin(Shape& record, bool everything);
    // Makes cells: the layers below FinishedLayerID as cubes, the layer being
    // coloured from the record's status map, nothing above it. Stops before
    // every kCellsPerStep-th voxel of a layer and answers true while cells are
    // left to make; false once every cell is made (and the restored cubes are
    // counted).
    bool buildSome();
    // The same build without the stops at hundreds: makes at most maxCells
    // cells (at least one) and answers true while cells are left to make.
    // A big model's set-up spreads its cells over a second of frames this way.
    bool buildSome(std::size_t maxCells);
    // Cells the build makes in all, and made so far.
    std::size_t cellsToBuild() const { return cellsToBuild_; }
    std::size_t cellsBuilt() const { return cells_.size(); }
    // The stops buildSome() makes for this model: the frames its build takes
    // when every stop is a frame.
    int hundredStops() const { return hundredStops_; }
    // After the build, for a big model: shows and shades at most maxCells
    // more cells, in the order they were made; true while some are left.
    // The cells come up from the bottom over a few frames.
    bool revealSome(std::size_t maxCells);
    std::size_t cellsRevealed() const { return revealed_; }
    bool isBuilding() const { return building_; }
    // After the build: shows every cell (the ones not revealed yet), shades
    // the cubes, and starts play on the layer being coloured (status map,
    // CurrLayerIndex, nothing selected).
    void play();
    // Forgets the model's cells, layers, counts, selection and colouring prop;
    // the record stays (record()) and so does an armed bomb.
    void clear();
    // The record is no longer the one being coloured (it could not be built).
    void forgetRecord() { record_ = nullptr; }

    // --- Colouring ---
    // Colours one tile of the layer being coloured with all consequences:
    // paintCell, then onCubeFilled at its position in the layer.
    Step colorOneCube(const ShapeDescription& cell);
    // Colours one tile of a batch: paintCell and its status entry, but no
    // layer step; call afterAllCubesColored() after the batch.
    void colorOneCubeJust(const ShapeDescription& cell);
    // The layer step after a batch.
    Step afterAllCubesColored() { return layerStep(); }
    // The cube of one tile: entered into the grid of cubes, its neighbours
    // shaded, made a CUBE, and one occurrence of its number counted off.
    void paintCell(const ShapeDescription& cell);
    // The tile at `filledIndex` of the layer being coloured is recorded in the
    // status map, then the layer step.
    Step onCubeFilled(int filledIndex);

    // --- Layers ---
    // Whether every cell of that built layer is a cube (an unbuilt one counts
    // as done, with an error line).
    bool CheckLayerDone(int currLayerID) const;
    // layerIndex >= the record's Size.y.
    bool checkSuccess(int layerIndex) const;
    // Builds the next layer that has voxels as tiles; empty layers on the way
    // get empty entries, so the built layers stay indexed by height.
    void fillNextLayer(int nextLayerIndex);
    // No built cell is a tile (always true with `everything`).
    bool checkIsAllColored() const;
    // The negated centre (x, z) of the last list's cells; zero for none.
    static glm::vec3 getCurrLayerMiddlePoint(const Layers& filledLayers);
    // The same for the built layers: where `shapes` centres the layer being coloured.
    glm::vec3 layerMiddle() const { return getCurrLayerMiddlePoint(currfilledLayers_); }

    // --- Selection and highlight ---
    // Whether the player may switch to number n: it is not the selected one,
    // it is left in the model, and, while `oneNumberAtATime` (the finger
    // tutorial), no tile of the selected number is left in the layer.
    bool canSelect(int n, bool oneNumberAtATime) const;
    // Selects n (-1 for none) and moves the highlight to its cells.
    void select(int n);
    // Moves the highlight to the cells of a number in the layer being coloured.
    void changeTilesColorInCurrLayer(int selectedColorIndex);
    // The cells of the layer being coloured that carry colorIndex, tiles and
    // cubes, in cell order.
    std::vector<ShapeDescription> currAllShapesWithSameColor(int colorIndex) const;
    // A prop lights every tile of the layer being coloured; its end puts them
    // out and leaves no number selected.
    void lightAllTiles(bool on);
    void endPropSelection();

    // --- Props ---
    // The colouring prop runs: any tile may be coloured, and a layer raised
    // meanwhile comes up lit. Cleared with the model.
    bool propClicked_Coloring() const { return propColoring_; }
    void propClicked_Coloring(bool on) { propColoring_ = on; }
    // The bomb is armed: the next tile tapped colours its whole number. It
    // stays armed from one model to the next.
    bool propClicked_Bomb() const { return propBomb_; }
    void propClicked_Bomb(bool on) { propBomb_ = on; }

    // --- Saving ---
    // Leaving: when the layer being coloured is at or beyond the record's
    // FinishedLayerID, the record takes it, the status map and the coloured
    // count, and is written. False when nothing was saved.
    bool save();
    // The autosave while playing: the record with the progress so far (the
    // layer, the count, the layer's status map) is handed to the store's
    // writer. The cached record and the session stay as they are. False when
    // nothing was saved (nothing coloured yet, or no model).
    bool autosave();
    // The model is finished: FinishedLayerID = Size.y, and the record is written.
    void saveFinished();

    // --- State ---
    Shape* record() const { return record_; }
    // The model's voxels by layer: entry y holds the voxels of height y, in the
    // order their cells are made.
    // (Written on first use: the first build step, for a big model in the
    // frame after begin().)
    const std::vector<std::vector<LayerVoxel>>& allLayers() const;
    // The voxel as a cell shows it: position (x, layer, z), display colour, number.
    Point pointOf(const LayerVoxel& voxel, int layer) const;
    // The cells built so far, one list per built layer (indexed by layer); the
    // last list is the layer being coloured.
    const Layers& currfilledLayers() const { return currfilledLayers_; }
    CellStore& cells() { return cells_; }
    const CellStore& cells() const { return cells_; }
    // One entry per voxel not yet coloured: its palette number, in voxel
    // order (x, then z, then y). Made on request from the record and the
    // counts, as long as the model: the rules keep only colorsLeft().
    std::vector<int> allColorNum() const;
    // Voxels not yet coloured, per palette number (index = number).
    const std::vector<int>& colorsLeft() const { return colorCounts_; }
    // Voxels not yet coloured.
    int leftCount() const { return leftTotal_; }
    int totalCubesCount() const { return totalCubesCount_; }
    int colouredCount() const { return totalCubesCount_ - leftTotal_; }
    // Tiles left in the layer being coloured, in all and of one number.
    int layerTilesLeft() const { return layerTilesLeft_; }
    int layerTilesLeft(int n) const;
    int CurrLayerIndex() const { return currLayerIndex_; }
    // The status of the cells of the layer being coloured: position in the
    // layer -> coloured (see "Status map" above).
    std::map<int, bool>& currLayerStatus() { return *status_; }
    const std::map<int, bool>& currLayerStatus() const { return *status_; }
    // Palette numbers of the uncoloured cells of the layer being coloured,
    // with repeats, in cell order.
    const std::vector<int>& currlayerAllColorNumbers() const { return currlayerAllColorNumbers_; }
    int currSelectColorNumber() const { return currSelectColorNumber_; }
    // The cells whose tile shows the selected number highlighted.
    const std::vector<ShapeDescription>& currSelectedColorShapes() const { return currSelectedColorShapes_; }
    // The model's centre in grid units; cells sit at their grid position minus it.
    glm::vec3 offset() const { return cells_.offset; }
    const Footprint& footprint() const { return footprint_; }
    // The model is completely coloured.
    bool finished() const { return finished_; }
    // The grid of coloured cubes, [x, z, y].
    PaintedShape& paintedShape() { return cells_.paintedShape; }

    // --- Questions ---
    // Whether palette number n still occurs in allColorNum.
    bool colorLeft(int n) const;
    // A cell's position in its layer's list.
    int indexInLayer(const ShapeDescription& cell) const;
    // The built tile of the layer being coloured at a grid position, or no cell.
    ShapeDescription tileAt(int x, int y, int z) const;
    // The built cell at a grid position (a cube of any layer, or a tile of
    // the layer being coloured), or no cell.
    ShapeDescription cellAt(int x, int y, int z) const;
    // The first tile of the layer being coloured that carries `number`, or no cell.
    ShapeDescription firstTileWithNumber(int number) const;
    // The first tile of the layer being coloured, or no cell.
    ShapeDescription firstTile() const;
    void updateAllAOColor();
    // Occlusion of the cubes around birthCube: its layer and the one below.
    void updateAOColor(const ShapeDescription& birthCube);

private:
    // --- Cells ---
    // Every cell is made here: bound to its voxel in its layer.
    ShapeDescription makeCell(const Point& point, ShapeType state, bool needEff, int layer, bool grown = false);
    Step layerStep();
    // Makes cells: up to maxCells, stopping at hundreds when asked.
    bool build(std::size_t maxCells, bool stopAtHundreds);
    // The voxels left per palette number, beside the counts the model started with.
    void removeColorNum(int n);
    void clearColorNums();
    void detachStatus();
    // The layer being coloured changes: its cells by (x, z), its tile counts.
    void indexColouredLayer(const std::vector<ShapeDescription>& oldLayer);
    void indexTile(const ShapeDescription& cell);
    std::size_t columnOf(int x, int z) const;

    Shape* record_ = nullptr;
    bool everything_ = false;
    mutable std::vector<std::vector<LayerVoxel>> allLayers_;
    mutable bool layersFilled_ = false;
    std::vector<std::size_t> layerSizes_; // voxels per layer, known at begin()
    std::vector<glm::vec4> colours_; // the palette's display colours
    Layers currfilledLayers_;
    CellStore cells_;
    // Voxels per palette number: left uncoloured, and in the whole model.
    std::vector<int> colorCounts_ = std::vector<int>(256, 0);
    std::vector<int> startCounts_ = std::vector<int>(256, 0);
    int leftTotal_ = 0;
    int totalCubesCount_ = 0;
    // The layer being coloured: its cells' store indexes by column (x, z),
    // and its tiles left, in all and per number.
    std::vector<std::uint32_t> layerCells_;
    int layerTilesLeft_ = 0;
    std::vector<int> layerTileCounts_ = std::vector<int>(256, 0);
    int currLayerIndex_ = 0;
    std::map<int, bool>* status_ = &ownStatus_;
    std::map<int, bool> ownStatus_;
    std::vector<int> currlayerAllColorNumbers_;
    int currSelectColorNumber_ = -1;
    std::vector<ShapeDescription> currSelectedColorShapes_;
    Footprint footprint_;
    bool finished_ = false;
    bool propColoring_ = false;
    bool propBomb_ = false;
    // First store index of each built layer's cells (cells of a layer are made
    // one after the other), so a cell's place in its layer is one subtraction.
    std::vector<std::size_t> layerFirstCell_;
    // Where the build goes on: the layer, the voxel in it, and whether the
    // stop before that voxel was already made.
    int buildLayer_ = 0;
    std::size_t buildVoxel_ = 0;
    bool buildResumed_ = false;
    bool layerStarted_ = false;
    bool building_ = false;
    std::vector<ShapeDescription> buildList_;
    std::size_t cellsToBuild_ = 0;
    std::size_t revealed_ = 0; // cells shown and shaded, in creation order
    int hundredStops_ = 0;
};

} // namespace vb
