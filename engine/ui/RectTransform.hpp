#pragma once
// RectTransform: the transform of a UI element, laid out against its parent's
// rectangle with anchors, a pivot, an anchored position and a size delta, in
// units of the 1080 × 1920 reference screen.
//
//   auto* rt = obj->getComponent<RectTransform>();
//   rt->anchorMin = rt->anchorMax = {0.5f, 1.f};     // top centre of the parent
//   rt->pivot = {0.5f, 1.f};
//   rt->setAnchoredPosition({0, -85});
//   rt->setSizeDelta({198, 198});
//
// The local position follows from the anchored position, so moving the
// parent's rectangle moves the children with their anchors.

#include "engine/core/Transform.hpp"

#include <glm/glm.hpp>

#include <array>

namespace vb {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0; // x, y: the lower left corner
    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 center() const { return {x + width / 2, y + height / 2}; }
    glm::vec2 size() const { return {width, height}; }
    bool contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

class RectTransform : public Transform {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};

    glm::vec2 anchoredPosition() const { return anchoredPosition_; }
    void setAnchoredPosition(glm::vec2 p) { anchoredPosition_ = p; }
    glm::vec2 sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(glm::vec2 s) { sizeDelta_ = s; }
    // Sets the size along the axes whatever the anchors are.
    void setSize(glm::vec2 size);

    // This element's rectangle in its own space (the pivot at the origin).
    Rect rect() const;
    // This element's own space to the space of the root of its UI tree (the
    // last RectTransform ancestor, normally the canvas): what rootCorners maps by.
    glm::mat4 localToRootMatrix() const;
    // The root of this element's UI tree: the last RectTransform ancestor, or itself.
    const RectTransform* uiRoot() const;
    // The four corners in the space of the root of the UI tree (canvas units):
    // lower left, upper left, upper right, lower right.
    std::array<glm::vec2, 4> rootCorners() const;
    // The bounding rectangle of rootCorners().
    Rect rootRect() const;

    glm::vec3 localPosition() const override;
    void setLocalPosition(glm::vec3 p) override;
    std::unique_ptr<Transform> copy() const override;

    void inspect(nlohmann::json& out) const override;
    const char* typeName() const override { return "RectTransform"; }

private:
    // The point of the parent's rectangle that the anchored position is measured from.
    glm::vec2 anchorReference() const;
    glm::vec2 anchoredPosition_{0.f};
    glm::vec2 sizeDelta_{100.f, 100.f};
};

} // namespace vb
