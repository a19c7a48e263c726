#pragma once
// CellStore: the cells of the model being coloured, in stable storage, and the
// context they read: the controller's offset, the grid of coloured cubes and
// the tint of selected tiles. Owned by the colouring controller; it is also
// the view the renderer draws.
//
//   CellStore store;
//   store.paintedShape.reset(shape.Size);
//   store.offset = offset;
//   ShapeDescription& cell = store.create();     // the address never moves
//   cell.SetData(point, ShapeType::TILE, true, 0);
//   for (ShapeDescription* c : store.takeDirty()) batch.upload(*c);
//   store.clear();                               // the model is left
//
// Cells live in chunks of kChunkCells, so creating more never moves the ones
// made before. A cell that changes puts itself once on the dirty list; the
// renderer takes the list and re-uploads only those cells. clear() ends every
// cell (and empties the grid, which points at them) and bumps generation(),
// telling the renderer to drop what it holds.

#include "game/coloring/PaintedShape.hpp"
#include "game/coloring/ShapeDescription.hpp"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vb {

class CellStore {
public:
    static constexpr std::size_t kChunkCells = 4096;

    CellStore() = default;
    ~CellStore();
    // Cells point at their store: it stays where it is.
    CellStore(const CellStore&) = delete;
    CellStore& operator=(const CellStore&) = delete;

    // A new unbound cell (a hidden tile of a fresh cube mesh), already dirty.
    ShapeDescription& create();
    // Ends every cell, empties the grid and the dirty list.
    void clear();
    std::size_t size() const { return size_; }
    // Cell i in creation order (i < size()).
    ShapeDescription& cell(std::size_t i) const;
    // f(ShapeDescription&) for every cell in creation order.
    template <class F> void forEach(F&& f) const {
        for (std::size_t c = 0; c < chunks_.size(); ++c) {
            ShapeDescription* first = chunkCells(c);
            const std::size_t n = std::min(kChunkCells, size_ - c * kChunkCells);
            for (std::size_t i = 0; i < n; ++i)
                f(first[i]);
        }
    }

    // The cells changed since the last call, each once; their dirty marks are
    // cleared.
    std::vector<ShapeDescription*> takeDirty();
    std::size_t dirtyCount() const { return dirty_.size(); }
    // Grows at every clear(); a renderer that sees it change starts over.
    std::uint64_t generation() const { return generation_; }

    // --- Context the cells read ---
    // The model's centre in grid units: cells sit at grid position - offset.
    glm::vec3 offset{0.f};
    // Tint of a tile whose number is the selected colour.
    glm::vec4 selectColor{0.72f, 0.86f, 1.f, 1.f};
    // The coloured cubes by grid position; occlusion reads it.
    PaintedShape paintedShape;

private:
    friend class ShapeDescription;
    struct Chunk {
        alignas(ShapeDescription) unsigned char bytes[kChunkCells * sizeof(ShapeDescription)];
    };
    ShapeDescription* chunkCells(std::size_t c) const;
    void markDirty(ShapeDescription& cell);

    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::size_t size_ = 0;
    std::vector<ShapeDescription*> dirty_;
    std::uint64_t generation_ = 0;
};

} // namespace vb
