/*
 * Derives one scale from the stored screen size, converts points with it in both directions, and
 * fits a root canvas's rectangle to that screen. awake() sends the stored size through
 * setScreenSize(), so the rectangle is fitted before a caller sets a size. A nested canvas stores
 * the size but keeps its rectangle.
 */
#include "engine/ui/Canvas.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/ui/RectTransform.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vb {

RectTransform* Canvas::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

void Canvas::awake() {
    if (!rectTransform()) Log::error("the canvas '{}' needs a RectTransform", gameObject()->name());
    setScreenSize(screen_);
}

float Canvas::scaleFor(glm::vec2 screenPixels) {
    return std::max(1e-6f, std::min(screenPixels.x / kReferenceSize.x, screenPixels.y / kReferenceSize.y));
}

float Canvas::scaleFactor() const { return scaleFor(screen_); }

void Canvas::setScreenSize(glm::vec2 pixels) {
    const glm::vec2 before = screen_;
    screen_ = glm::max(pixels, glm::vec2(1.f));
    RectTransform* rt = rectTransform();
    if (rt && rt->uiRoot() == rt) {
        rt->pivot = {0.5f, 0.5f};
        // At 540 × 1200 the scale is min(0.5, 0.625) = 0.5, giving a 1080 × 2400 rectangle.
        rt->setSizeDelta(screen_ / scaleFactor());
        rt->setAnchoredPosition({0.f, 0.f});
    }
    // Listeners run after the resize, so they read the new rectangle.
    if (screen_ != before) onScreenSizeChanged(screen_);
}

glm::vec2 Canvas::rootToScreen(glm::vec2 p) const { return p * scaleFactor() + screen_ * 0.5f; }

glm::vec2 Canvas::screenToRoot(glm::vec2 px) const { return (px - screen_ * 0.5f) / scaleFactor(); }

void Canvas::inspect(nlohmann::json& out) const {
    Component::inspect(out);
    out["screenSize"] = {screen_.x, screen_.y};
    out["scaleFactor"] = scaleFactor();
    out["sortingOrder"] = sortingOrder;
    out["overrideSorting"] = overrideSorting;
}

} // namespace vb
