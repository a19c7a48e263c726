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

namespace vb {

// --- Building ---

void ColoringSession::begin(Shape& record, bool everything) {
    clear();
    record_ = &record;
    everything_ = everything;
    cells_.paintedShape.reset(record.Size);

    // The voxels, x outermost, then z, then y; and the footprint.
    const VoxelGrid& grid = record.Points;
    std::vector<Point> voxels;
    Footprint f;
    for (int x = 0; x < grid.sizeX(); ++x)
        for (int z = 0; z < grid.sizeZ(); ++z)
            for (int y = 0; y < grid.sizeY(); ++y) {
                const int v = grid.at(x, z, y);
                if (v == VoxelGrid::kEmpty) continue;
                VB_ASSERT(static_cast<std::size_t>(v) < record.Palette.size() &&
                          "colour only records that PixelBuilderModel::colourable() accepts");
                Point p;
                p.pos = glm::vec3(x, y, z);
                p.color = record.Palette[static_cast<std::size_t>(v)].toDisplay();
                p.number = v;
                addColorNum(v);
                voxels.push_back(std::move(p));
                f.minX = std::min(f.minX, x);
                f.maxX = std::max(f.maxX, x);
                f.minZ = std::min(f.minZ, z);
                f.maxZ = std::max(f.maxZ, z);
            }
    footprint_ = f;
    cells_.offset += glm::vec3((f.minX + f.maxX) / 2.f, 0.f, (f.minZ + f.maxZ) / 2.f);

    // Layers, in voxel order within each.
    allLayers_.assign(static_cast<std::size_t>(record.Size.y), {});
    for (Point& p : voxels) allLayers_[static_cast<std::size_t>(p.pos.y)].push_back(std::move(p));
    if (!allLayers_.empty() && allLayers_.back().empty()) {
        // Empty top layers are not coloured; a save keeps the lowered height.
        for (int y = static_cast<int>(allLayers_.size()) - 1; y >= 0; --y)
            if (!allLayers_[static_cast<std::size_t>(y)].empty()) {
                record.Size.y = y + 1;
                break;
            }
    }
    totalCubesCount_ = static_cast<int>(allColorNum_.size());
    cells_.reserve(static_cast<std::size_t>(totalCubesCount_));

    building_ = true;
    buildLayer_ = 0;
    buildVoxel_ = 0;
    buildResumed_ = false;
    buildList_.clear();
    restored_.assign(colorCounts_.size(), 0);
}

bool ColoringSession::buildSome() {
    if (!building_ || !record_) return false;
    const int finishedLayers = record_->FinishedLayerID;
    const int layerCount = static_cast<int>(allLayers_.size());
    for (; buildLayer_ < layerCount; ++buildLayer_) {
        const int layer = buildLayer_;
        const std::vector<Point>& voxelsOfLayer = allLayers_[static_cast<std::size_t>(layer)];
        if (buildVoxel_ == 0 && !buildResumed_) {
            buildList_.clear();
            buildList_.reserve(voxelsOfLayer.size());
            currlayerAllColorNumbers_.clear();
            layerFirstCell_.push_back(cells_.size());
        }
        const ShapeType layerState = everything_ || layer < finishedLayers ? ShapeType::CUBE : ShapeType::TILE;
        for (; buildVoxel_ < voxelsOfLayer.size(); ++buildVoxel_) {
            const std::size_t p = buildVoxel_;
            if (p >= 1 && p % kCellsPerStep == 0 && !buildResumed_) {
                buildResumed_ = true;
                return true;
            }
            buildResumed_ = false;
            const Point& point = voxelsOfLayer[p];
            ShapeType state = layerState;
            if (!everything_ && layer == finishedLayers) {
                const auto it = record_->lastLayerStatus.find(static_cast<int>(p));
                state = it != record_->lastLayerStatus.end() && it->second ? ShapeType::CUBE : ShapeType::TILE;
                if (state == ShapeType::TILE) currlayerAllColorNumbers_.push_back(point.number);
            }
            const ShapeDescription cell = makeCell(point, state, state == ShapeType::TILE, layer);
            buildList_.push_back(cell);
            if (state == ShapeType::CUBE) {
                cells_.paintedShape.set(static_cast<int>(point.pos.x), layer, static_cast<int>(point.pos.z), cell.index());
                ++restored_[static_cast<std::size_t>(point.number)];
            }
        }
        buildVoxel_ = 0;
        buildResumed_ = false;
        currfilledLayers_.push_back(std::move(buildList_));
        buildList_.clear();
        if (!everything_ && layer >= finishedLayers) break;
    }
    building_ = false;

    // One occurrence per restored cube leaves allColorNum, the first ones
    // first: the same list as removing them one by one, in one pass.
    std::vector<int> kept;
    kept.reserve(allColorNum_.size());
    for (int n : allColorNum_) {
        int& drop = restored_[static_cast<std::size_t>(n)];
        if (drop > 0) {
            --drop;
            --colorCounts_[static_cast<std::size_t>(n)];
        } else {
            kept.push_back(n);
        }
    }
    allColorNum_ = std::move(kept);
    restored_.clear();
    return false;
}

void ColoringSession::play() {
    for (const auto& layer : currfilledLayers_)
        for (const ShapeDescription& c : layer) c.setVisible(true);
    updateAllAOColor();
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
    totalCubesCount_ = 0;
    building_ = false;
    buildList_.clear();
    restored_.clear();
    // Until a save gave the record its own copy, this is the record's map.
    status_->clear();
    status_ = &ownStatus_;
}

// --- Cells ---

ShapeDescription ColoringSession::makeCell(const Point& point, ShapeType state, bool needEff, int layer) {
    VB_ASSERT(static_cast<int>(point.pos.y) == layer && "a cell's layer is its voxel's height");
    (void)layer;
    const ShapeDescription cell = cells_.create(point, state, needEff);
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

    std::vector<ShapeDescription> list;
    const std::vector<Point>& voxels = allLayers_[static_cast<std::size_t>(currLayerIndex_)];
    list.reserve(voxels.size());
    layerFirstCell_.push_back(cells_.size());
    for (const Point& point : voxels) {
        const ShapeDescription cell = makeCell(point, ShapeType::TILE, true, currLayerIndex_);
        cell.setVisible(true);
        cell.changeTileColor(point.number == currSelectColorNumber_);
        list.push_back(cell);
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
    return !(oneNumberAtATime && firstTileWithNumber(currSelectColorNumber_));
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

void ColoringSession::addColorNum(int n) {
    allColorNum_.push_back(n);
    ++colorCounts_[static_cast<std::size_t>(n)];
}

void ColoringSession::removeColorNum(int n) {
    // A number that is not left leaves the list unchanged.
    if (!colorLeft(n)) return;
    allColorNum_.erase(std::find(allColorNum_.begin(), allColorNum_.end(), n));
    --colorCounts_[static_cast<std::size_t>(n)];
}

void ColoringSession::clearColorNums() {
    allColorNum_.clear();
    std::fill(colorCounts_.begin(), colorCounts_.end(), 0);
}

int ColoringSession::indexInLayer(const ShapeDescription& cell) const {
    const auto layer = static_cast<std::size_t>(cell.currLayerIndex());
    if (layer >= layerFirstCell_.size()) return -1;
    return static_cast<int>(cell.index() - layerFirstCell_[layer]);
}

ShapeDescription ColoringSession::tileAt(int x, int y, int z) const {
    if (currfilledLayers_.empty()) return {};
    const glm::ivec3 want(x, y, z);
    for (const ShapeDescription& c : currfilledLayers_.back())
        if (!c.isFilled() && c.grid() == want) return c;
    return {};
}

ShapeDescription ColoringSession::firstTileWithNumber(int number) const {
    if (currfilledLayers_.empty()) return {};
    for (const ShapeDescription& c : currfilledLayers_.back())
        if (!c.isFilled() && c.number() == number) return c;
    return {};
}

ShapeDescription ColoringSession::firstTile() const {
    if (currfilledLayers_.empty()) return {};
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
