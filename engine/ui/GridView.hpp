#pragma once
// GridView: a recycling grid inside a vertical scroll view. It shows a list of
// items as rows of equal cells, but only the cells in view exist as objects:
// a cell that scrolls out is handed back (recycleCell), hidden and kept, and
// the next cell that scrolls in reuses it (bindCell) before a new one is made
// (createCell). So a list of a thousand items holds a screenful of cells.
//
//   auto* grid = gridObj->addComponent<GridView>();   // beside its ScrollRect
//   grid->scroll = gridObj->getComponent<ScrollRect>();
//   grid->columns = 2;
//   grid->cellSize = {480.f, 560.f};
//   grid->spacing = {40.f, 40.f};
//   grid->createCell = [](GameObject* content) { return instantiate(cardPrefab, content); };
//   grid->bindCell = [&](GameObject* cell, int i) { fill(cell, records[i]); };
//   grid->recycleCell = [&](GameObject* cell, int) { letGoOfPicture(cell); };
//   grid->setItemCount(records.size());                // replaces what it showed
//
// The items are the caller's; the grid knows only their number. Cells hang
// under the scroll view's content, anchored at its top centre; the grid sizes
// the content to hold every row (its width follows the viewport) and centres
// the columns in it, also when the viewport changes width. The visible cells follow the scroll position
// every lateUpdate, and at once after setItemCount and scrollToStart.

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/ui/RectTransform.hpp"

#include <glm/vec2.hpp>

#include <functional>
#include <utility>
#include <vector>

namespace vb {

class GameObject;
class ScrollRect;

class GridView : public Component {
public:
    // The scroll view whose content holds the cells.
    Ref<ScrollRect> scroll;
    int columns = 2;
    glm::vec2 cellSize{100.f, 100.f};
    // Between columns (x) and rows (y), in reference units.
    glm::vec2 spacing{0.f, 0.f};
    // Room above the first row and below the last.
    float paddingTop = 0.f;
    float paddingBottom = 0.f;

    // Makes a new cell's root object under the content (the grid then sizes
    // and places it). Required.
    std::function<GameObject*(GameObject* content)> createCell;
    // Fills a cell with item `index`, just before it shows.
    std::function<void(GameObject* cell, int index)> bindCell;
    // A cell stops showing item `index`: it scrolled out, or the items were
    // replaced. It is hidden afterwards and may be bound again later.
    std::function<void(GameObject* cell, int index)> recycleCell;

    // Replaces the items: every shown cell is recycled, the content is sized
    // for `count` items and the cells in view are bound afresh.
    void setItemCount(int count);
    int itemCount() const { return count_; }
    // Stops any drag's effect and shows the first row.
    void scrollToStart();
    // Brings the shown cells in line with the scroll position.
    void refreshVisible();

    // The cell showing item `index`, or nullptr when it is not in view.
    GameObject* cellOf(int index) const;
    // The item a cell shows, or -1 (a spare cell, or not one of this grid's).
    int indexOf(const GameObject* cell) const;
    // The items shown now, ascending.
    std::vector<int> shownIndices() const;
    // Cells made so far (shown and spare): never more than a screenful.
    int cellCount() const { return static_cast<int>(cells_.size()); }
    // Item `index`'s rectangle in the content's space (origin at its upper
    // left corner, y up, so rows go down into negative y).
    Rect itemRect(int index) const;
    // The content height that holds `count` items.
    float contentHeight(int count) const;

    void inspect(nlohmann::json& out) const override;
    const char* typeName() const override { return "GridView"; }

protected:
    void lateUpdate() override;
    void onDestroy() override;

private:
    struct Cell {
        Ref<GameObject> object;
        int index = -1; // -1: spare
    };
    RectTransform* contentRect() const;
    // The first and last item in view (first > last: none).
    std::pair<int, int> visibleRange() const;
    void recycle(Cell& c);
    void place(GameObject* cell, int index) const;

    int count_ = 0;
    std::vector<Cell> cells_;
};

} // namespace vb
