// ColoringSession: building a model's cells, the colouring rules, the
// selection and saving.
//
// Index:
//   --- Building ---      begin, buildSome, play, clear
//   --- Cells ---         makeCell: where every cell is made
//   --- Colouring ---     one tile, a batch, the layer step
//   --- Layers ---        CheckLayerDone, checkSuccess, fillNextLayer, checkIsAllColored, middles
//   --- Selection ---
//   --- Saving ---
//   --- Questions ---     counts, cell lookups, shading

#include "game/coloring/ColoringSession.hpp"

#include "engine/core/Assert.hpp"
#include "engine/core/Log.hpp"
#include "game/coloring/VertexAOUtils.hpp"
#include "game/model/Shape.hpp"

#include <algorithm>
#include <cstring>
#include <span>

namespace vb {

namespace {

// Calls f(x, z, y, v) for every voxel of a record's cells ([x][z][y], sz
// columns of sy), skipping eight empty cells at a time.
template <class F> void forEachVoxel(std::span<const std::uint8_t> flat, int sz, int sy, F&& f) {
    constexpr std::uint64_t kEmptyWord = ~std::uint64_t{0};
    static_assert(VoxelGrid::kEmpty == 0xFF, "the skip reads eight empty cells as one word of ones");
    const std::size_t n = flat.size();
    const std::size_t column = static_cast<std::size_t>(sy);
    const std::size_t plane = static_cast<std::size_t>(sz) * column;
    std::size_t i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, flat.data() + i, sizeof word);
            if (word == kEmptyWord) {
                i += 8;
                continue;
            }
        }
        const std::uint8_t v = flat[i];
        if (v != VoxelGrid::kEmpty)
            f(static_cast<int>(i / plane), static_cast<int>((i % plane) / column), static_cast<int>(i % column), v);
        ++i;
    }
}

} // namespace

// --- Building ---

void ColoringSession::begin(Shape& record, bool everything) {
    clear();
    record_ = &record;
    everything_ = everything;
    cells_.paintedShape.reset(record.Size);

    // The voxels, x outermost, then z, then y, straight along the record's
    // cells; a first walk counts them per layer and finds the footprint, so
    // that the second writes every voxel in its place once. Both skip empty
    // stretches of the box eight cells at a time.
    const VoxelGrid& grid = record.Points;
    const std::span<const std::uint8_t> flat = grid.cells();
    const int sz = grid.sizeZ(), sy = grid.sizeY();
    std::vector<std::size_t> perLayer(static_cast<std::size_t>(std::max(sy, 0)), 0);
    Footprint f;
    forEachVoxel(flat, sz, sy, [&](int x, int z, int y, std::uint8_t v) {
        VB_ASSERT(static_cast<std::size_t>(v) < record.Palette.size() &&
                  "colour only records that PixelBuilderModel::colourable() accepts");
        ++perLayer[static_cast<std::size_t>(y)];
        ++startCounts_[v];
        f.minX = std::min(f.minX, x);
        f.maxX = std::max(f.maxX, x);
        f.minZ = std::min(f.minZ, z);
        f.maxZ = std::max(f.maxZ, z);
    });
    footprint_ = f;
    cells_.offset += glm::vec3((f.minX + f.maxX) / 2.f, 0.f, (f.minZ + f.maxZ) / 2.f);

    // Layers: their voxels are written in the first build step (a big model
    // reads them in the frame after this one); their sizes are known now.
    colours_.resize(record.Palette.size());
    for (std::size_t c = 0; c < colours_.size(); ++c) colours_[c] = record.Palette[c].toDisplay();
    layerSizes_ = perLayer;
    layersFilled_ = false;
    if (!perLayer.empty() && perLayer.back() == 0) {
        // Empty top layers are not coloured; a save keeps the lowered height.
        for (int y = static_cast<int>(perLayer.size()) - 1; y >= 0; --y)
            if (perLayer[static_cast<std::size_t>(y)] > 0) {
                record.Size.y = y + 1;
                break;
            }
    }
    colorCounts_ = startCounts_;
    for (std::size_t n : perLayer) leftTotal_ += static_cast<int>(n);
    totalCubesCount_ = leftTotal_;
    cells_.reserve(static_cast<std::size_t>(totalCubesCount_));
    layerCells_.assign(static_cast<std::size_t>(std::max(grid.sizeX(), 0)) * static_cast<std::size_t>(std::max(sz, 0)),
                       kNoCell);

    // What the build makes: the layers up to the one being coloured (all of
    // them with `everything`), and the stops it makes at hundreds.
    cellsToBuild_ = 0;
    hundredStops_ = 0;
    const int lastBuilt = everything ? static_cast<int>(perLayer.size()) - 1
                                     : std::min(record.FinishedLayerID, static_cast<int>(perLayer.size()) - 1);
    for (int y = 0; y <= lastBuilt; ++y) {
        const std::size_t n = perLayer[static_cast<std::size_t>(y)];
        cellsToBuild_ += n;
        if (n > 0) hundredStops_ += static_cast<int>((n - 1) / kCellsPerStep);
    }

    building_ = true;
    buildLayer_ = 0;
    buildVoxel_ = 0;
    buildResumed_ = false;
    layerStarted_ = false;
    buildList_.clear();
}

bool ColoringSession::buildSome() {
    return build(0, true);
}

bool ColoringSession::buildSome(std::size_t maxCells) {
    return build(std::max<std::size_t>(maxCells, 1), false);
}

const std::vector<std::vector<ColoringSession::LayerVoxel>>& ColoringSession::allLayers() const {
    if (!layersFilled_ && record_) {
        // The second walk of the record's cells: every voxel into its layer.
        layersFilled_ = true;
        const VoxelGrid& grid = record_->Points;
        allLayers_.assign(layerSizes_.size(), {});
        for (std::size_t y = 0; y < layerSizes_.size(); ++y) allLayers_[y].reserve(layerSizes_[y]);
        forEachVoxel(grid.cells(), grid.sizeZ(), grid.sizeY(), [&](int x, int z, int y, std::uint8_t v) {
            allLayers_[static_cast<std::size_t>(y)].push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(z), v});
        });
    }
    return allLayers_;
}

bool ColoringSession::build(std::size_t maxCells, bool stopAtHundreds) {
    if (!building_ || !record_) return false;
    allLayers(); // the voxels, in the first step
    const int finishedLayers = record_->FinishedLayerID;
    const int layerCount = static_cast<int>(allLayers_.size());
    std::size_t made = 0;
    for (; buildLayer_ < layerCount; ++buildLayer_) {
        const int layer = buildLayer_;
        const std::vector<LayerVoxel>& voxelsOfLayer = allLayers_[static_cast<std::size_t>(layer)];
        const bool colouring = !everything_ && layer == finishedLayers;
        if (!layerStarted_) {
            layerStarted_ = true;
            buildList_.clear();
            buildList_.reserve(voxelsOfLayer.size());
            currlayerAllColorNumbers_.clear();
            layerFirstCell_.push_back(cells_.size());
        }
        const ShapeType layerState = everything_ || layer < finishedLayers ? ShapeType::CUBE : ShapeType::TILE;
        for (; buildVoxel_ < voxelsOfLayer.size(); ++buildVoxel_) {
            const std::size_t p = buildVoxel_;
            if (stopAtHundreds) {
                if (p >= 1 && p % kCellsPerStep == 0 && !buildResumed_) {
                    buildResumed_ = true;
                    return true;
                }
                buildResumed_ = false;
            } else if (made >= maxCells) {
                return true;
            }
            const Point point = pointOf(voxelsOfLayer[p], layer);
            ShapeType state = layerState;
            if (colouring) {
                const auto it = record_->lastLayerStatus.find(static_cast<int>(p));
                state = it != record_->lastLayerStatus.end() && it->second ? ShapeType::CUBE : ShapeType::TILE;
                if (state == ShapeType::TILE) currlayerAllColorNumbers_.push_back(point.number);
            }
            // Spread over frames, the restored cubes come up grown (they show
            // as soon as the frames after make them).
            const ShapeDescription cell = makeCell(point, state, state == ShapeType::TILE, layer, !stopAtHundreds);
            ++made;
            buildList_.push_back(cell);
            if (colouring) layerCells_[columnOf(static_cast<int>(point.pos.x), static_cast<int>(point.pos.z))] = cell.index();
            if (state == ShapeType::CUBE) {
                cells_.paintedShape.set(static_cast<int>(point.pos.x), layer, static_cast<int>(point.pos.z), cell.index());
                removeColorNum(point.number);
            } else {
                indexTile(cell);
            }
        }
        buildVoxel_ = 0;
        buildResumed_ = false;
        layerStarted_ = false;
        currfilledLayers_.push_back(std::move(buildList_));
        buildList_.clear();
        if (!everything_ && layer >= finishedLayers) break;
    }
    building_ = false;
    return false;
}

bool ColoringSession::revealSome(std::size_t maxCells) {
    if (building_) return true;
    const std::size_t end = std::min(cells_.size(), revealed_ + std::max<std::size_t>(maxCells, 1));
    for (; revealed_ < end; ++revealed_) {
        const ShapeDescription c = cells_.cell(revealed_);
        // Every cube is in the grid by now: its shading is final.
        if (c.isFilled()) c.UpdateAOColor();
        c.setVisible(true);
    }
    return revealed_ < cells_.size();
}

void ColoringSession::play() {
    if (revealed_ == 0) {
        for (const auto& layer : currfilledLayers_)
            for (const ShapeDescription& c : layer) c.setVisible(true);
        updateAllAOColor();
        revealed_ = cells_.size();
    } else {
        while (revealSome(cells_.size())) {
        }
    }
    if (!record_) return;
    status_ = &record_->lastLayerStatus;
    currSelectColorNumber_ = -1;
    currLayerIndex_ = record_->FinishedLayerID;
    finished_ = checkIsAllColored();
}

void ColoringSession::clear() {
    clearColorNums();
    propColoring_ = false;
    finished_ = false;
    cells_.offset = glm::vec3(0.f);
    cells_.clear();
    currfilledLayers_.clear();
    layerFirstCell_.clear();
    currlayerAllColorNumbers_.clear();
    currSelectedColorShapes_.clear();
    allLayers_.clear();
    layerSizes_.clear();
    layersFilled_ = false;
    totalCubesCount_ = 0;
    building_ = false;
    buildList_.clear();
    cellsToBuild_ = 0;
    hundredStops_ = 0;
    revealed_ = 0;
    colours_.clear();
    layerCells_.clear();
    layerTilesLeft_ = 0;
    std::fill(layerTileCounts_.begin(), layerTileCounts_.end(), 0);
    // Until a save gave the record its own copy, this is the record's map.
    status_->clear();
    status_ = &ownStatus_;
}

// --- Cells ---

Point ColoringSession::pointOf(const LayerVoxel& v, int layer) const {
    Point p;
    p.pos = glm::vec3(v.x, layer, v.z);
    p.color = colours_[v.number];
    p.number = v.number;
    return p;
}

ShapeDescription ColoringSession::makeCell(const Point& point, ShapeType state, bool needEff, int layer, bool grown) {
    VB_ASSERT(static_cast<int>(point.pos.y) == layer && "a cell's layer is its voxel's height");
    (void)layer;
    const ShapeDescription cell = grown ? cells_.createGrown(point, state, needEff) : cells_.create(point, state, needEff);
    VB_ASSERT(cell && "cells are made in the voxel batch the scene bound to the session's store");
    return cell;
}

// --- Colouring ---

ColoringSession::Step ColoringSession::colorOneCube(const ShapeDescription& cell) {
    paintCell(cell);
    return onCubeFilled(indexInLayer(cell));
}

void ColoringSession::colorOneCubeJust(const ShapeDescription& cell) {
    paintCell(cell);
    currLayerStatus()[indexInLayer(cell)] = true;
}

void ColoringSession::paintCell(const ShapeDescription& cell) {
    const glm::ivec3 p = cell.grid();
    if (!cell.isFilled() && p.y == currLayerIndex_ && layerTilesLeft_ > 0 &&
        cellAt(p.x, p.y, p.z) == cell) {
        --layerTilesLeft_;
        --layerTileCounts_[static_cast<std::size_t>(cell.number())];
    }
    cells_.paintedShape.set(p.x, p.y, p.z, cell.index());
    // Its neighbours' shading first (the cell is in the grid now), then the cube grows.
    updateAOColor(cell);
    cell.setShapeType(ShapeType::CUBE);
    removeColorNum(cell.number());
}

ColoringSession::Step ColoringSession::onCubeFilled(int filledIndex) {
    currLayerStatus()[filledIndex] = true;
    return layerStep();
}

ColoringSession::Step ColoringSession::layerStep() {
    if (!CheckLayerDone(currLayerIndex_)) return Step::None;
    ++currLayerIndex_;
    if (checkSuccess(currLayerIndex_)) {
        finished_ = true;
        return Step::Finished;
    }
    currLayerStatus().clear();
    currlayerAllColorNumbers_.clear();
    fillNextLayer(currLayerIndex_);
    return Step::LayerRaised;
}

// --- Layers ---

bool ColoringSession::CheckLayerDone(int currLayerID) const {
    if (currLayerID < 0 || static_cast<std::size_t>(currLayerID) >= currfilledLayers_.size()) {
        Log::error("layer id is out all layer count!");
        return true;
    }
    // The layer being coloured keeps its count of tiles.
    if (currLayerID == currLayerIndex_ && static_cast<std::size_t>(currLayerID) + 1 == currfilledLayers_.size())
        return layerTilesLeft_ == 0;
    for (const ShapeDescription& c : currfilledLayers_[static_cast<std::size_t>(currLayerID)])
        if (!c.isFilled()) return false;
    return true;
}

bool ColoringSession::checkSuccess(int layerIndex) const {
    return record_ && layerIndex >= record_->Size.y;
}

void ColoringSession::fillNextLayer(int nextLayerIndex) {
    const int layerCount = static_cast<int>(allLayers_.size());
    if (nextLayerIndex < 0 || nextLayerIndex >= layerCount) {
        Log::error("index out range, check the logic bug");
        return;
    }
    // An empty layer is passed over but keeps its (empty) entry, so the built
    // layers stay indexed by height.
    while (nextLayerIndex < layerCount && allLayers_[static_cast<std::size_t>(nextLayerIndex)].empty()) {
        currfilledLayers_.emplace_back();
        layerFirstCell_.push_back(cells_.size());
        ++nextLayerIndex;
    }
    if (nextLayerIndex >= layerCount) {
        // Only a record whose top layers are empty above Size.y gets here.
        Log::error("index out range, check the logic bug");
        return;
    }
    currLayerIndex_ = nextLayerIndex;
    // The position index forgets the finished layer's cells.
    for (std::size_t l = currfilledLayers_.size(); l-- > 0;)
        if (!currfilledLayers_[l].empty()) {
            indexColouredLayer(currfilledLayers_[l]);
            break;
        }

    std::vector<ShapeDescription> list;
    const std::vector<LayerVoxel>& voxels = allLayers_[static_cast<std::size_t>(currLayerIndex_)];
    list.reserve(voxels.size());
    layerFirstCell_.push_back(cells_.size());
    for (const LayerVoxel& voxel : voxels) {
        const Point point = pointOf(voxel, currLayerIndex_);
        const ShapeDescription cell = makeCell(point, ShapeType::TILE, true, currLayerIndex_);
        cell.setVisible(true);
        cell.changeTileColor(point.number == currSelectColorNumber_);
        list.push_back(cell);
        layerCells_[columnOf(static_cast<int>(point.pos.x), static_cast<int>(point.pos.z))] = cell.index();
        indexTile(cell);
        currlayerAllColorNumbers_.push_back(point.number);
        if (propColoring_) cell.changeTileColor(true);
    }
    currfilledLayers_.push_back(std::move(list));
    changeTilesColorInCurrLayer(currSelectColorNumber_);
}

bool ColoringSession::checkIsAllColored() const {
    if (everything_) return true;
    for (const auto& layer : currfilledLayers_)
        for (const ShapeDescription& c : layer)
            if (!c.isFilled()) return false;
    return true;
}

glm::vec3 ColoringSession::getCurrLayerMiddlePoint(const Layers& filledLayers) {
    if (filledLayers.empty() || filledLayers.back().empty()) return glm::vec3(0.f);
    float minX = 999.f, maxX = -999.f, minZ = 999.f, maxZ = -999.f;
    for (const ShapeDescription& c : filledLayers.back()) {
        const glm::vec3 p = c.pos();
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    return {-(minX + maxX) / 2.f, 0.f, -(minZ + maxZ) / 2.f};
}

// --- Selection ---

bool ColoringSession::canSelect(int n, bool oneNumberAtATime) const {
    if (n == currSelectColorNumber_ || !colorLeft(n)) return false;
    // During the tutorial the player finishes one number before switching.
    return !(oneNumberAtATime && layerTilesLeft(currSelectColorNumber_) > 0);
}

void ColoringSession::select(int n) {
    changeTilesColorInCurrLayer(n);
    currSelectColorNumber_ = n;
}

void ColoringSession::changeTilesColorInCurrLayer(int selectedColorIndex) {
    if (currfilledLayers_.empty()) {
        Log::error("currfilledLayers list is null or empty");
        return;
    }
    std::vector<ShapeDescription> now = currAllShapesWithSameColor(selectedColorIndex);
    for (const ShapeDescription& c : currSelectedColorShapes_) c.changeTileColor(false);
    for (const ShapeDescription& c : now) c.changeTileColor(true);
    currSelectedColorShapes_ = std::move(now);
}

std::vector<ShapeDescription> ColoringSession::currAllShapesWithSameColor(int colorIndex) const {
    std::vector<ShapeDescription> out;
    if (currfilledLayers_.empty()) return out;
    for (const ShapeDescription& c : currfilledLayers_.back())
        if (c.number() == colorIndex) out.push_back(c);
    return out;
}

void ColoringSession::lightAllTiles(bool on) {
    if (currfilledLayers_.empty()) return;
    for (const ShapeDescription& cell : currfilledLayers_.back()) cell.changeTileColor(on);
}

void ColoringSession::endPropSelection() {
    lightAllTiles(false);
    currSelectColorNumber_ = -1;
}

// --- Saving ---

bool ColoringSession::save() {
    if (!record_ || currLayerIndex_ < record_->FinishedLayerID) return false;
    record_->FinishedLayerID = currLayerIndex_;
    std::map<int, bool> snapshot = currLayerStatus();
    record_->SaveData(&snapshot, colouredCount());
    detachStatus();
    return true;
}

bool ColoringSession::autosave() {
    if (!record_ || currLayerIndex_ < record_->FinishedLayerID) return false;
    if (currLayerIndex_ <= 0 && status_->empty()) return false; // an untouched model is not saved
    record_->writeSavedLater({currLayerIndex_, status_, colouredCount()});
    return true;
}

void ColoringSession::saveFinished() {
    if (!record_) return;
    record_->FinishedLayerID = record_->Size.y;
    std::map<int, bool> snapshot = currLayerStatus();
    record_->SaveData(&snapshot, colouredCount());
    detachStatus();
}

void ColoringSession::detachStatus() {
    // The record now holds its own copy; the session goes on with its map.
    if (status_ != &ownStatus_) {
        ownStatus_ = *status_;
        status_ = &ownStatus_;
    }
}

// --- Questions ---

bool ColoringSession::colorLeft(int n) const {
    return n >= 0 && static_cast<std::size_t>(n) < colorCounts_.size() && colorCounts_[static_cast<std::size_t>(n)] > 0;
}

int ColoringSession::layerTilesLeft(int n) const {
    if (n < 0 || static_cast<std::size_t>(n) >= layerTileCounts_.size()) return 0;
    return layerTileCounts_[static_cast<std::size_t>(n)];
}

std::vector<int> ColoringSession::allColorNum() const {
    // Colouring a voxel of number n counts off the first n still listed, so
    // what is left is the voxel order without the first (start - left) of
    // every number.
    std::vector<int> out;
    if (!record_ || leftTotal_ == 0) return out;
    out.reserve(static_cast<std::size_t>(leftTotal_));
    std::vector<int> skip(startCounts_.size());
    for (std::size_t n = 0; n < skip.size(); ++n) skip[n] = startCounts_[n] - colorCounts_[n];
    for (const std::uint8_t v : record_->Points.cells()) {
        if (v == VoxelGrid::kEmpty) continue;
        if (skip[v] > 0)
            --skip[v];
        else
            out.push_back(v);
    }
    return out;
}

void ColoringSession::removeColorNum(int n) {
    // A number that is not left leaves the counts unchanged.
    if (!colorLeft(n)) return;
    --colorCounts_[static_cast<std::size_t>(n)];
    --leftTotal_;
}

void ColoringSession::clearColorNums() {
    std::fill(colorCounts_.begin(), colorCounts_.end(), 0);
    std::fill(startCounts_.begin(), startCounts_.end(), 0);
    leftTotal_ = 0;
}

std::size_t ColoringSession::columnOf(int x, int z) const {
    const int sz = record_ ? record_->Points.sizeZ() : 0;
    return static_cast<std::size_t>(x) * static_cast<std::size_t>(sz) + static_cast<std::size_t>(z);
}

void ColoringSession::indexColouredLayer(const std::vector<ShapeDescription>& oldLayer) {
    for (const ShapeDescription& c : oldLayer) {
        const glm::ivec3 p = c.grid();
        layerCells_[columnOf(p.x, p.z)] = kNoCell;
    }
    layerTilesLeft_ = 0;
    std::fill(layerTileCounts_.begin(), layerTileCounts_.end(), 0);
}

void ColoringSession::indexTile(const ShapeDescription& cell) {
    ++layerTilesLeft_;
    ++layerTileCounts_[static_cast<std::size_t>(cell.number())];
}

int ColoringSession::indexInLayer(const ShapeDescription& cell) const {
    const auto layer = static_cast<std::size_t>(cell.currLayerIndex());
    if (layer >= layerFirstCell_.size()) return -1;
    return static_cast<int>(cell.index() - layerFirstCell_[layer]);
}

ShapeDescription ColoringSession::tileAt(int x, int y, int z) const {
    const ShapeDescription c = cellAt(x, y, z);
    return c && !c.isFilled() ? c : ShapeDescription();
}

ShapeDescription ColoringSession::cellAt(int x, int y, int z) const {
    if (!record_ || currfilledLayers_.empty()) return {};
    if (const ShapeDescription cube = cells_.cubeAt({x, y, z})) return cube;
    // Every cell below the layer being coloured is a cube: a tile is in it.
    if (y != currLayerIndex_ || x < 0 || z < 0 || x >= record_->Points.sizeX() || z >= record_->Points.sizeZ())
        return {};
    const std::uint32_t i = layerCells_[columnOf(x, z)];
    if (i == kNoCell) return {};
    return cells_.cell(i);
}

ShapeDescription ColoringSession::firstTileWithNumber(int number) const {
    if (currfilledLayers_.empty() || layerTilesLeft(number) == 0) return {};
    for (const ShapeDescription& c : currfilledLayers_.back())
        if (!c.isFilled() && c.number() == number) return c;
    return {};
}

ShapeDescription ColoringSession::firstTile() const {
    if (currfilledLayers_.empty() || layerTilesLeft_ == 0) return {};
    for (const ShapeDescription& c : currfilledLayers_.back())
        if (!c.isFilled()) return c;
    return {};
}

void ColoringSession::updateAllAOColor() {
    VertexAOUtils::updateAll(cells_);
}

void ColoringSession::updateAOColor(const ShapeDescription& birthCube) {
    VertexAOUtils::updateAOAround(cells_, birthCube);
}

} // namespace vb
