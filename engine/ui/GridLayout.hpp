#pragma once
// GridLayout: places the shown children of its object in rows of equal
// cells, as many columns as fit its width (between minColumns and
// maxColumns), the block of columns centred, the first row paddingTop below
// its top edge. Its own height becomes what the rows need, so a scroll
// view's content laid out with it scrolls exactly over them. Hidden children
// take no cell: hiding one closes the gap. It lays out every lateUpdate
// (before drawing) and at once on layOut().
//
//   auto* grid = content->addComponent<GridLayout>();   // a scroll view's content
//   grid->cellSize = {400.f, 480.f};
//   grid->spacing = {40.f, 40.f};
//   grid->minColumns = 2;
//   grid->maxColumns = 3;
//
// The children are anchored and pivoted at their centre's place from the
// top centre of the object; their sizes become cellSize.

#include "engine/core/Component.hpp"

#include <glm/vec2.hpp>

namespace vb {

class GridLayout : public Component {
public:
    glm::vec2 cellSize{100.f, 100.f};
    glm::vec2 spacing{0.f, 0.f}; // between columns (x) and rows (y)
    float paddingTop = 0.f;
    float paddingBottom = 0.f;
    int minColumns = 1;
    int maxColumns = 1;

    // The number of columns for a width (reference units).
    int columnsFor(float width) const;
    // Places the shown children now.
    void layOut();
    // The columns of the last layout.
    int columns() const { return columns_; }

    void inspect(nlohmann::json& out) const override;
    const char* typeName() const override { return "GridLayout"; }

protected:
    void lateUpdate() override { layOut(); }

private:
    int columns_ = 0;
};

} // namespace vb
