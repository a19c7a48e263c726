#include "game/coloring/ShapeController.hpp"

#include "game/coloring/ShapeDescription.hpp"

namespace vb {

void ShapeController::onEnable() {
    count = static_cast<int>(cells.size());
    for (ShapeDescription* cell : cells)
        if (cell) cell->setCubeTinted(true);
}

} // namespace vb
