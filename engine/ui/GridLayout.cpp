/*
 * Arranges child rects in centred rows by writing their anchors, pivot, size and position, then
 * sets its own height from the row count. layOut() gets the columns from the object's current
 * width through columnsFor(), so width drives the layout and height follows. Each call recomputes
 * everything; only columns_ is kept, for reporting.
 */
#include "engine/ui/GridLayout.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/ui/RectTransform.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace vb {

int GridLayout::columnsFor(float width) const {
    const int lo = std::max(1, minColumns);
    const int hi = std::max(lo, maxColumns);
    const float step = cellSize.x + spacing.x;
    // The last column needs no gap after it, hence the added spacing: width 1400, cells of 400 and
    // gaps of 100 give 1500 / 500 = 3.
    const int fit = step > 0.f ? static_cast<int>(std::floor((width + spacing.x) / step)) : lo;
    return std::clamp(fit, lo, hi);
}

void GridLayout::layOut() {
    auto* self = dynamic_cast<RectTransform*>(gameObject()->transform());
    if (!self) return;
    const int cols = columnsFor(self->rect().width);
    columns_ = cols;
    const float blockWidth = static_cast<float>(cols) * cellSize.x + static_cast<float>(cols - 1) * spacing.x;
    int placed = 0;
    for (const auto& child : gameObject()->children()) {
        GameObject* c = child.get();
        if (!c->activeSelf()) continue;
        auto* rt = dynamic_cast<RectTransform*>(c->transform());
        if (!rt) continue;
        const int row = placed / cols, col = placed % cols;
        rt->anchorMin = rt->anchorMax = {0.5f, 1.f};
        rt->pivot = {0.5f, 0.5f};
        rt->setSizeDelta(cellSize);
        rt->setAnchoredPosition(
            {-blockWidth / 2.f + cellSize.x / 2.f + static_cast<float>(col) * (cellSize.x + spacing.x),
             -(paddingTop + cellSize.y / 2.f + static_cast<float>(row) * (cellSize.y + spacing.y))});
        ++placed;
    }
    // Rounds up: 5 children in 2 columns give 6 / 2 = 3 rows, and none give 0.
    const int rows = (placed + cols - 1) / cols;
    const float height = paddingTop + paddingBottom + static_cast<float>(rows) * cellSize.y +
                         static_cast<float>(std::max(0, rows - 1)) * spacing.y;
    self->setSize({self->rect().width, height});
}

void GridLayout::inspect(nlohmann::json& out) const {
    Component::inspect(out);
    out["columns"] = columns_;
}

} // namespace vb
