/*
 * Works out a UI element's rectangle and position from its parent's on each call. Only the
 * anchors, pivot, size delta, anchored position and z are stored, so a change to the parent's
 * rectangle needs no update pass over the children. rect() climbs the RectTransform parents until
 * one has none, anchorReference() builds on it, and localPosition() on that.
 */
#include "engine/ui/RectTransform.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vb {

namespace {
const RectTransform* parentRect(const Transform* t) { return dynamic_cast<const RectTransform*>(t->parent()); }
} // namespace

Rect RectTransform::rect() const {
    glm::vec2 size = sizeDelta_;
    if (const RectTransform* p = parentRect(this)) size += (anchorMax - anchorMin) * p->rect().size();
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

void RectTransform::setSize(glm::vec2 size) {
    glm::vec2 stretch{0.f};
    // The inverse of rect(): taking off the anchors' stretch can leave a negative size delta, as
    // 300 wide under a fully stretched 1080 gives -780. The size holds for the parent's present
    // rectangle and follows it afterwards.
    if (const RectTransform* p = parentRect(this)) stretch = (anchorMax - anchorMin) * p->rect().size();
    sizeDelta_ = size - stretch;
}

glm::vec2 RectTransform::anchorReference() const {
    const RectTransform* p = parentRect(this);
    if (!p) return {0.f, 0.f};
    const Rect pr = p->rect();
    // Where the anchors differ, the pivot picks the point between them: anchors 0 and 1 with pivot
    // 0.5 give the parent's middle.
    const glm::vec2 a = glm::mix(anchorMin, anchorMax, pivot);
    return pr.min() + a * pr.size();
}

glm::vec3 RectTransform::localPosition() const {
    const glm::vec2 xy = anchorReference() + anchoredPosition_;
    return {xy.x, xy.y, localPosition_.z};
}

void RectTransform::setLocalPosition(glm::vec3 p) {
    anchoredPosition_ = glm::vec2(p) - anchorReference();
    localPosition_.z = p.z;
}

std::unique_ptr<Transform> RectTransform::copy() const {
    auto t = std::make_unique<RectTransform>();
    t->anchorMin = anchorMin;
    t->anchorMax = anchorMax;
    t->pivot = pivot;
    t->anchoredPosition_ = anchoredPosition_;
    t->sizeDelta_ = sizeDelta_;
    // Written to the field directly, since setLocalPosition() would recompute the anchored
    // position just copied.
    t->localPosition_.z = localPosition_.z;
    t->setLocalRotation(localRotation());
    t->setLocalScale(localScale());
    return t;
}

const RectTransform* RectTransform::uiRoot() const {
    const RectTransform* root = this;
    while (const RectTransform* p = parentRect(root))
        root = p;
    return root;
}

glm::mat4 RectTransform::localToRootMatrix() const {
    // Up to (not including) the root: the root's own space is the canvas space.
    glm::mat4 m(1.f);
    // Each parent's matrix goes on the left, so a point passes through the element's own matrix
    // first.
    for (const RectTransform* t = this; parentRect(t); t = parentRect(t))
        m = t->localMatrix() * m;
    return m;
}

std::array<glm::vec2, 4> RectTransform::rootCorners() const {
    const Rect r = rect();
    const glm::mat4 toRoot = localToRootMatrix();
    auto map = [&](glm::vec2 p) { return glm::vec2(toRoot * glm::vec4(p, 0.f, 1.f)); };
    return {map(r.min()), map({r.x, r.y + r.height}), map(r.max()), map({r.x + r.width, r.y})};
}

Rect RectTransform::rootRect() const {
    const auto c = rootCorners();
    glm::vec2 lo = c[0], hi = c[0];
    // Under rotation any corner can be the outermost, so all four are compared.
    for (const glm::vec2& p : c) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void RectTransform::inspect(nlohmann::json& out) const {
    Transform::inspect(out);
    out["anchoredPosition"] = {anchoredPosition_.x, anchoredPosition_.y};
    out["sizeDelta"] = {sizeDelta_.x, sizeDelta_.y};
    const Rect r = rect();
    out["size"] = {r.width, r.height};
}

} // namespace vb
