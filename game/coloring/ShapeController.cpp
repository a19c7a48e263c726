/*
 * Remembers each cell that was in the group when it became visible, and answers tint queries from
 * that memory.
 */
#include "game/coloring/ShapeController.hpp"

#include <algorithm>

namespace vb {

void ShapeController::onEnable() {
    count = static_cast<int>(cells.size());
    for (const ShapeDescription& cell : cells)
        if (cell.exists() && std::find(tinted_.begin(), tinted_.end(), cell) == tinted_.end())
            tinted_.push_back(cell);
}

glm::vec4 ShapeController::cubeTint(const ShapeDescription& cell) const {
    // Existence is checked first, since reading the colour of a cleared cell asserts.
    const bool tinted = cell.exists() && std::find(tinted_.begin(), tinted_.end(), cell) != tinted_.end();
    return tinted ? cell.color() : glm::vec4(1.f);
}

} // namespace vb
