/*
 * Shows a long list in a scrolled grid while keeping cell objects only for the rows in view.
 * setItemCount() sizes the content for the whole list; refreshVisible() then asks visibleRange()
 * which indices show, recycles the cells outside that range and hands spare or newly created ones
 * to indices without a cell. A cell whose index is -1 is spare: hidden, but kept for reuse. The
 * createCell, bindCell and recycleCell callbacks make, fill and release cells.
 */
#include "engine/ui/GridView.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/ui/ScrollRect.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace vb {

namespace {

RectTransform* rectOf(GameObject* o) {
    return o ? dynamic_cast<RectTransform*>(o->transform()) : nullptr;
}

} // namespace

RectTransform* GridView::contentRect() const {
    ScrollRect* s = scroll.get();
    return s ? s->content.get() : nullptr;
}

// Seven items in 3 columns round up to 9 / 3 = 3 rows, so three cell heights and two gaps; no
// items leave just the padding.
float GridView::contentHeight(int count) const {
    const int cols = std::max(1, columns);
    const int rows = count > 0 ? (count + cols - 1) / cols : 0;
    const float cells = rows > 0 ? rows * cellSize.y + (rows - 1) * spacing.y : 0.f;
    return paddingTop + cells + paddingBottom;
}

// x runs from the content's left edge and y upwards from its top edge, so y is the cell's lower
// edge and negative. With paddingTop 20, height 100 and gap 10, row 1 has top 130 and y -230.
Rect GridView::itemRect(int index) const {
    const int cols = std::max(1, columns);
    const int row = index / cols, col = index % cols;
    const RectTransform* content = contentRect();
    const float width = content ? content->rect().width : 0.f;
    const float rowWidth = cols * cellSize.x + (cols - 1) * spacing.x;
    const float left = (width - rowWidth) / 2.f + col * (cellSize.x + spacing.x);
    const float top = paddingTop + row * (cellSize.y + spacing.y);
    return {left, -top - cellSize.y, cellSize.x, cellSize.y};
}

std::pair<int, int> GridView::visibleRange() const {
    ScrollRect* s = scroll.get();
    const RectTransform* content = contentRect();
    // {0, -1} is the empty range: the fill loop in refreshVisible() does not run and every cell in
    // use lies past its end, so all are recycled.
    if (!s || !content || count_ <= 0) return {0, -1};
    const RectTransform* view = s->viewport.get();
    if (!view) view = dynamic_cast<const RectTransform*>(s->transform());
    const float viewHeight = view ? view->rect().height : 0.f;
    // How far the content's top edge has been pulled up past the viewport's.
    const float offset = std::max(0.f, content->anchoredPosition().y);
    const float pitch = cellSize.y + spacing.y;
    if (pitch <= 0.f || viewHeight <= 0.f) return {0, -1};
    const int cols = std::max(1, columns);
    const int rows = (count_ + cols - 1) / cols;
    // Row r spans [top_r, top_r + cellSize.y] below the content's top edge; it
    // shows while that overlaps [offset, offset + viewHeight].
    const int firstRow = std::max(0, static_cast<int>(std::floor((offset - paddingTop - cellSize.y) / pitch)) + 1);
    // With height 100, gap 10, no padding, offset 250 and a view of 300, firstRow is floor(150 /
    // 110) + 1 = 2 and lastRow is ceil(550 / 110) - 1 = 4. Row 5 starts exactly at 550 and stays
    // out.
    const int lastRow =
        std::min(rows - 1, static_cast<int>(std::ceil((offset + viewHeight - paddingTop) / pitch)) - 1);
    if (firstRow > lastRow) return {0, -1};
    // The last row may be only partly filled, so the end is capped at the last item.
    return {firstRow * cols, std::min(count_ - 1, lastRow * cols + cols - 1)};
}

void GridView::place(GameObject* cell, int index) const {
    RectTransform* rt = rectOf(cell);
    if (!rt) return;
    const Rect r = itemRect(index);
    // Anchored at the content's top centre, so that the columns stay centred
    // when the content changes width (a window resized).
    const float width = contentRect() ? contentRect()->rect().width : 0.f;
    rt->anchorMin = rt->anchorMax = {0.5f, 1.f};
    // With the pivot at the top left, the position is that corner, hence the height added back to
    // r.y below.
    rt->pivot = {0.f, 1.f};
    rt->setSizeDelta(cellSize);
    rt->setAnchoredPosition({r.x - width / 2.f, r.y + r.height});
}

void GridView::recycle(Cell& c) {
    const int index = c.index;
    // Cleared before the callback runs, so indexOf() already answers -1 for this cell there. The
    // callback may also destroy the object, which is why it is fetched again afterwards.
    c.index = -1;
    GameObject* o = c.object.get();
    if (!o) return;
    if (recycleCell && index >= 0) recycleCell(o, index);
    if (GameObject* still = c.object.get()) still->setActive(false);
}

void GridView::refreshVisible() {
    // Cells destroyed from outside are forgotten.
    cells_.erase(std::remove_if(cells_.begin(), cells_.end(), [](const Cell& c) { return !c.object; }),
                 cells_.end());
    const auto [first, last] = visibleRange();
    // Runs before the fill loop so that the cells freed here serve the newly shown indices instead
    // of new ones being created.
    for (Cell& c : cells_)
        if (c.index >= 0 && (c.index < first || c.index > last || c.index >= count_)) recycle(c);
    RectTransform* content = contentRect();
    if (!content) return;
    for (int i = first; i <= last; ++i) {
        // An item that already has a cell is neither placed nor bound again; setItemCount() is
        // what forces a new bind.
        if (cellOf(i)) continue;
        Cell* spare = nullptr;
        for (Cell& c : cells_)
            if (c.index < 0) {
                spare = &c;
                break;
            }
        if (!spare) {
            if (!createCell) {
                Log::error("the grid {0} has no createCell: its items cannot be shown", gameObject()->path());
                return;
            }
            GameObject* made = createCell(content->gameObject());
            if (!made) return;
            if (made->parent() != content->gameObject()) made->setParent(content->gameObject());
            cells_.push_back({Ref<GameObject>(made), -1});
            // Taken after push_back, which may move the vector's elements.
            spare = &cells_.back();
        }
        // Set before bindCell, so the callback can look the cell up with indexOf() or cellOf().
        spare->index = i;
        GameObject* cell = spare->object.get();
        place(cell, i);
        cell->setActive(true);
        if (bindCell) bindCell(cell, i);
    }
}

void GridView::setItemCount(int count) {
    // Every cell in use is released even when the count stays the same, so the refresh at the end
    // binds all visible items anew.
    for (Cell& c : cells_)
        if (c.index >= 0) recycle(c);
    count_ = std::max(0, count);
    if (RectTransform* content = contentRect()) {
        content->setSize({content->rect().width, contentHeight(count_)});
        // A shorter list may leave the old position past its end.
        if (ScrollRect* s = scroll.get()) s->scrollBy({0.f, 0.f});
    }
    refreshVisible();
}

void GridView::scrollToStart() {
    if (ScrollRect* s = scroll.get()) s->setNormalizedPosition({0.f, 1.f});
    refreshVisible();
}

GameObject* GridView::cellOf(int index) const {
    // The index >= 0 test keeps a query for -1 from matching a spare cell.
    for (const Cell& c : cells_)
        if (c.index == index && index >= 0) return c.object.get();
    return nullptr;
}

// Gives -1 for a spare cell as well as for an object that is not one of the grid's cells.
int GridView::indexOf(const GameObject* cell) const {
    for (const Cell& c : cells_)
        if (cell && c.object.get() == cell) return c.index;
    return -1;
}

std::vector<int> GridView::shownIndices() const {
    std::vector<int> out;
    for (const Cell& c : cells_)
        if (c.index >= 0 && c.object) out.push_back(c.index);
    // Reuse leaves the cells in no particular index order.
    std::sort(out.begin(), out.end());
    return out;
}

// Reads the scroll position afresh each time, so the grid follows any scrolling without being
// notified.
void GridView::lateUpdate() {
    refreshVisible();
}

void GridView::onDestroy() {
    // The cells go with the content; nothing is recycled into a dying grid.
    cells_.clear();
}

void GridView::inspect(nlohmann::json& out) const {
    Component::inspect(out);
    out["itemCount"] = count_;
    out["cellCount"] = cellCount();
    out["shown"] = shownIndices();
}

} // namespace vb
