#include "game/coloring/CellStore.hpp"

#include "engine/core/Assert.hpp"

#include <memory>
#include <new>

namespace vb {

static_assert(sizeof(ShapeDescription) <= 128, "a cell is kept within 128 bytes; a model can have a million");

CellStore::~CellStore() {
    clear();
}

ShapeDescription* CellStore::chunkCells(std::size_t c) const {
    return std::launder(reinterpret_cast<ShapeDescription*>(chunks_[c]->bytes));
}

ShapeDescription& CellStore::create() {
    const std::size_t c = size_ / kChunkCells;
    if (c == chunks_.size()) chunks_.push_back(std::unique_ptr<Chunk>(new Chunk)); // left uninitialised
    VB_ASSERT(size_ < UINT32_MAX && "more cells than a cell index can number");
    void* slot = chunks_[c]->bytes + (size_ % kChunkCells) * sizeof(ShapeDescription);
    auto* cell = ::new (slot) ShapeDescription(*this, static_cast<std::uint32_t>(size_));
    ++size_;
    markDirty(*cell);
    return *cell;
}

void CellStore::clear() {
    paintedShape.clear();
    dirty_.clear();
    forEach([](ShapeDescription& c) { std::destroy_at(&c); });
    chunks_.clear();
    size_ = 0;
    ++generation_;
}

ShapeDescription& CellStore::cell(std::size_t i) const {
    VB_ASSERT(i < size_ && "cell index past the end of the store");
    return chunkCells(i / kChunkCells)[i % kChunkCells];
}

std::vector<ShapeDescription*> CellStore::takeDirty() {
    std::vector<ShapeDescription*> out;
    out.swap(dirty_);
    for (ShapeDescription* c : out)
        c->dirty_ = false;
    return out;
}

void CellStore::markDirty(ShapeDescription& cell) {
    if (cell.dirty_) return;
    cell.dirty_ = true;
    dirty_.push_back(&cell);
}

} // namespace vb
