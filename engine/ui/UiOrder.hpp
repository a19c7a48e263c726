#pragma once
// UiOrder: the order in which the UI is drawn, and in reverse, hit. Canvases
// on the roots of UI trees draw by sortingOrder (higher on top; ties in
// hierarchy order); inside a canvas, objects draw depth first, a parent
// before its children, components in the order they were added. Only
// graphics that are enabled on active objects take part. Each comes with its
// clip rectangle: the intersection of the viewports of the scroll views
// around it (a ScrollRect's viewport, or its own rectangle when it has none,
// clips everything below that object) and of the masks above it; the nearest
// elliptic mask above it, whose ellipse clips it further; and the nearest
// pressed button at or above it, which draws its whole tree pressed in.
//
//   for (const UiOrder::Item& it : UiOrder::items(scene)) draw(*it.graphic, *it.canvas, it.clip);
//
// A Canvas below another UI element is part of the tree it sits in; only
// the canvas on a UI tree's root decides the tree's scale. With
// overrideSorting, such a canvas takes its subtree out of the tree's order:
// the subtree draws (and is hit) as a layer of its own at its sortingOrder
// among the root canvases (ties: root canvases first, in hierarchy order),
// so that a dialog inside a page can cover what is drawn after that page.

#include "engine/core/Scene.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"

#include <optional>
#include <vector>

namespace vb {

class Button;

class UiOrder {
public:
    struct Item {
        Graphic* graphic = nullptr;
        Canvas* canvas = nullptr;
        std::optional<Rect> clip; // canvas units; none: unclipped
        const RectTransform* ellipse = nullptr; // clipped to the ellipse inscribed in its rectangle
        const Button* pressed = nullptr;        // drawn pressed, with this button
    };
    // Whether a point of the canvas's space lies in the ellipse inscribed in
    // the element's rectangle.
    static bool insideEllipse(const RectTransform& element, glm::vec2 rootPoint);

    // The enabled canvases on active UI tree roots, in drawing order.
    static std::vector<Canvas*> canvases(const Scene& scene);
    // The graphics of one canvas's tree, in drawing order (its canvases that
    // sort on their own by their order).
    static void collect(Canvas& canvas, std::vector<Item>& out);
    // The graphics of every canvas, in drawing order.
    static std::vector<Item> items(const Scene& scene);

    // The canvas on the root of this object's UI tree (nullptr: not UI, or no canvas).
    static Canvas* canvasOf(const GameObject& obj);
    // The clip rectangle the scroll viewports above this object put on it.
    static std::optional<Rect> clipOf(const GameObject& obj);

    // The overlap of two rectangles (zero-sized when they do not overlap).
    static Rect intersect(const Rect& a, const Rect& b);
};

} // namespace vb
