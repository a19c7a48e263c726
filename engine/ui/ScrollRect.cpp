#include "engine/ui/ScrollRect.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/ui/RectTransform.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vb {

// The content's anchored position runs from 0 (its left/top edge at the
// viewport's) to -range on x and from 0 to +range on y, as when the content is
// anchored to the viewport's upper left corner.

RectTransform* ScrollRect::view() const {
    if (RectTransform* v = viewport.get()) return v;
    return dynamic_cast<RectTransform*>(transform());
}

glm::vec2 ScrollRect::range() const {
    const RectTransform* c = content.get();
    const RectTransform* v = view();
    if (!c || !v) return {0.f, 0.f};
    return glm::max(c->rect().size() - v->rect().size(), glm::vec2(0.f));
}

glm::vec2 ScrollRect::normalizedPosition() const {
    const RectTransform* c = content.get();
    if (!c) return {0.f, 0.f};
    const glm::vec2 r = range();
    const glm::vec2 a = c->anchoredPosition();
    return {r.x > 0 ? std::clamp(-a.x / r.x, 0.f, 1.f) : 0.f, r.y > 0 ? std::clamp(1.f - a.y / r.y, 0.f, 1.f) : 1.f};
}

void ScrollRect::setNormalizedPosition(glm::vec2 p) {
    RectTransform* c = content.get();
    if (!c) return;
    const glm::vec2 r = range();
    glm::vec2 a = c->anchoredPosition();
    if (horizontal) a.x = -std::clamp(p.x, 0.f, 1.f) * r.x;
    if (vertical) a.y = (1.f - std::clamp(p.y, 0.f, 1.f)) * r.y;
    c->setAnchoredPosition(a);
}

void ScrollRect::scrollBy(glm::vec2 delta) {
    RectTransform* c = content.get();
    if (!c) return;
    const glm::vec2 r = range();
    glm::vec2 a = c->anchoredPosition();
    if (horizontal) a.x = std::clamp(a.x + delta.x, -r.x, 0.f);
    if (vertical) a.y = std::clamp(a.y + delta.y, 0.f, r.y);
    if (centerWhenSmaller)
        if (const RectTransform* v = view(); v && (horizontal || vertical)) {
            // The children's bounds in the content's space, and where the
            // content would have to move for them to sit in the middle.
            glm::vec2 lo{1e30f}, hi{-1e30f};
            for (const auto& child : c->gameObject()->children()) {
                const auto* rt = dynamic_cast<const RectTransform*>(child->transform());
                if (!rt || !child->activeSelf()) continue;
                const Rect r = rt->rect();
                const glm::vec2 at = glm::vec2(rt->localPosition()) - glm::vec2(c->rect().x, c->rect().y + c->rect().height);
                lo = glm::min(lo, at + r.min());
                hi = glm::max(hi, at + r.max());
            }
            if (lo.x <= hi.x) {
                const Rect view = v->rect();
                // From the content's upper left corner at the view's: the
                // offset that puts the children's middle on the view's.
                if (horizontal && r.x <= 0) a.x = (view.width - (hi.x - lo.x)) / 2.f - lo.x;
                if (vertical && r.y <= 0) a.y = -((view.height - (hi.y - lo.y)) / 2.f + hi.y);
            }
        }
    c->setAnchoredPosition(a);
}

void ScrollRect::lateUpdate() {
    const RectTransform* c = content.get();
    const RectTransform* v = view();
    if (!c || !v) return;
    const glm::vec4 sizes{v->rect().size(), c->rect().size()};
    if (sizes == laidOutFor_ && centerWhenSmaller == laidOutCentred_) return;
    laidOutFor_ = sizes;
    laidOutCentred_ = centerWhenSmaller;
    scrollBy({0.f, 0.f});
}

void ScrollRect::scrollToShow(const RectTransform& element, float margin) {
    const RectTransform* v = view();
    if (!v || !content) return;
    // Both rectangles in the viewport's own space, where the content moves.
    const glm::mat4 toView = glm::inverse(v->localToRootMatrix()) * element.localToRootMatrix();
    const Rect r = element.rect();
    glm::vec2 lo{1e30f}, hi{-1e30f};
    for (glm::vec2 c : {r.min(), r.max(), glm::vec2(r.x, r.y + r.height), glm::vec2(r.x + r.width, r.y)}) {
        const glm::vec2 p = glm::vec2(toView * glm::vec4(c, 0.f, 1.f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const Rect view = v->rect();
    glm::vec2 delta{0.f};
    for (int axis = 0; axis < 2; ++axis) {
        const float min = view.min()[axis] + margin, max = view.max()[axis] - margin;
        if (hi[axis] - lo[axis] > max - min) delta[axis] = min - lo[axis]; // too big: its start shows
        else if (lo[axis] < min) delta[axis] = min - lo[axis];
        else if (hi[axis] > max) delta[axis] = max - hi[axis];
    }
    scrollBy(delta);
}

glm::vec4 ScrollRect::overflow() const {
    const RectTransform* c = content.get();
    if (!c) return glm::vec4(0.f);
    const glm::vec2 r = range();
    const glm::vec2 a = c->anchoredPosition();
    const float left = std::clamp(-a.x, 0.f, r.x), above = std::clamp(a.y, 0.f, r.y);
    return {left, r.x - left, r.y - above, above};
}

void ScrollRect::inspect(nlohmann::json& out) const {
    Component::inspect(out);
    const glm::vec2 n = normalizedPosition();
    out["normalizedPosition"] = {n.x, n.y};
    if (const RectTransform* c = content.get()) out["contentSize"] = {c->rect().width, c->rect().height};
    const glm::vec4 o = overflow();
    out["overflow"] = {{"left", o.x}, {"right", o.y}, {"below", o.z}, {"above", o.w}};
}

} // namespace vb
