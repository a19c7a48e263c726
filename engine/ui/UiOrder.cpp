/*
 * Lists the enabled graphics of a scene or canvas in drawing order, each with the clip rectangle,
 * ellipse and pressed button that apply to it. walk() goes down a canvas's tree and sorts graphics
 * into layers, and flatten() orders the layers and joins them. items() gathers all root canvases
 * into one list of layers, so a nested canvas with its own order is ranked across the scene;
 * collect() ranks it within one canvas. clipOf() finds the clip of a single object from its
 * ancestors.
 */
#include "engine/ui/UiOrder.hpp"

#include "engine/ui/Button.hpp"
#include "engine/ui/Mask.hpp"
#include "engine/ui/ScrollRect.hpp"

#include <algorithm>
#include <unordered_set>

namespace vb {

namespace {

RectTransform* rectOf(const GameObject& o) {
    return dynamic_cast<RectTransform*>(o.transform());
}

bool isUiRoot(const GameObject& o) {
    return rectOf(o) && !(o.parent() && rectOf(*o.parent()));
}

void findCanvases(const GameObject& o, std::vector<Canvas*>& out) {
    if (!o.activeInHierarchy()) return;
    if (isUiRoot(o)) {
        if (Canvas* c = o.getComponent<Canvas>(); c && c->enabled()) out.push_back(c);
    }
    // The search goes on below a canvas, because a UI root can also sit under an object with a
    // plain transform.
    for (const auto& ch : o.children())
        findCanvases(*ch, out);
}

// The objects whose rectangle clips what is below them: viewports of enabled
// scroll views, as named by the ScrollRects at or above them, and objects
// with an enabled Mask.
void viewportsOf(const ScrollRect& s, std::unordered_set<const GameObject*>& out) {
    if (!s.isActiveAndEnabled()) return;
    if (const RectTransform* v = s.viewport.get())
        out.insert(v->gameObject());
    else
        out.insert(s.gameObject());
}

// What the objects above pass down to those below while walking the tree.
struct Context {
    std::optional<Rect> clip;
    const RectTransform* ellipse = nullptr;
    const Button* pressed = nullptr;
};

// The graphics of one drawing layer: a root canvas's tree, or the tree of a
// canvas below it that sorts on its own.
struct Layer {
    int order = 0;
    std::vector<UiOrder::Item> items;
};

const Canvas* sortsOnItsOwn(const GameObject& o) {
    const Canvas* c = o.getComponent<Canvas>();
    return c && c->enabled() && c->overrideSorting && !isUiRoot(o) ? c : nullptr;
}

// The context and the layer index are passed by value, so what an object changes reaches its
// descendants but not its siblings.
void walk(const GameObject& o, Canvas& canvas, Context at, const std::unordered_set<const GameObject*>& viewports,
          std::vector<Layer>& layers, std::size_t layer) {
    if (!o.activeInHierarchy()) return;
    if (const Canvas* own = sortsOnItsOwn(o)) {
        layers.push_back({own->sortingOrder, {}});
        // Kept as an index because a later push_back may move the layers. Clip, ellipse and
        // pressed button still carry over into the new layer.
        layer = layers.size() - 1;
    }
    for (const Button* b : o.getComponents<Button>())
        if (b->enabled() && b->pressed()) at.pressed = b;
    // Runs after the button check and before the clip changes: a pressed button marks its own
    // graphics, but a viewport does not clip its own.
    for (const auto& c : o.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled())
            layers[layer].items.push_back({g, &canvas, at.clip, at.ellipse, at.pressed});
    if (viewports.count(&o))
        if (const RectTransform* rt = rectOf(o)) {
            at.clip = at.clip ? UiOrder::intersect(*at.clip, rt->rootRect()) : rt->rootRect();
            // Nested rectangles intersect, but an inner ellipse replaces the outer one; a mask of
            // another shape leaves the outer ellipse in place.
            for (const Mask* m : o.getComponents<Mask>())
                if (m->enabled() && m->shape == Mask::Shape::Ellipse) at.ellipse = rt;
        }
    for (const auto& ch : o.children())
        walk(*ch, canvas, at, viewports, layers, layer);
}

void collectLayers(Canvas& canvas, std::vector<Layer>& layers) {
    // Gathered before the walk, since a ScrollRect may name a viewport that the walk reaches
    // before the ScrollRect itself.
    std::unordered_set<const GameObject*> viewports;
    for (const ScrollRect* s : canvas.gameObject()->getComponentsInChildren<ScrollRect>())
        viewportsOf(*s, viewports);
    for (const Mask* m : canvas.gameObject()->getComponentsInChildren<Mask>())
        if (m->enabled()) viewports.insert(m->gameObject());
    layers.push_back({canvas.sortingOrder, {}});
    walk(*canvas.gameObject(), canvas, Context{}, viewports, layers, layers.size() - 1);
}

void flatten(std::vector<Layer>& layers, std::vector<UiOrder::Item>& out) {
    // Stable, so layers of equal order stay as found: orders 0, 5, 0 become first 0, second 0, 5.
    std::stable_sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) { return a.order < b.order; });
    for (Layer& l : layers)
        out.insert(out.end(), l.items.begin(), l.items.end());
}

} // namespace

Rect UiOrder::intersect(const Rect& a, const Rect& b) {
    const glm::vec2 lo = glm::max(a.min(), b.min());
    // Raising hi to lo gives separate rectangles a size of 0, not a negative one: 0 to 10 and 20
    // to 30 give a width of 0 at 20.
    const glm::vec2 hi = glm::max(glm::min(a.max(), b.max()), lo);
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

std::vector<Canvas*> UiOrder::canvases(const Scene& scene) {
    std::vector<Canvas*> out;
    for (const auto& root : scene.roots())
        if (Scene::isLive(*root)) findCanvases(*root, out);
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

void UiOrder::collect(Canvas& canvas, std::vector<Item>& out) {
    std::vector<Layer> layers;
    collectLayers(canvas, layers);
    flatten(layers, out);
}

bool UiOrder::insideEllipse(const RectTransform& element, glm::vec2 rootPoint) {
    const glm::vec2 p = glm::vec2(glm::inverse(element.localToRootMatrix()) * glm::vec4(rootPoint, 0.f, 1.f));
    const Rect r = element.rect();
    if (r.width <= 0 || r.height <= 0) return false;
    // Scales the ellipse to a unit circle: in 200 × 100, a point (60, 30) from the centre becomes
    // (0.6, 0.6), and 0.72 is inside.
    const glm::vec2 d = (p - r.center()) / (r.size() * 0.5f);
    return glm::dot(d, d) <= 1.f;
}

std::vector<UiOrder::Item> UiOrder::items(const Scene& scene) {
    std::vector<Layer> layers;
    for (Canvas* c : canvases(scene))
        collectLayers(*c, layers);
    std::vector<Item> out;
    flatten(layers, out);
    return out;
}

Canvas* UiOrder::canvasOf(const GameObject& obj) {
    const RectTransform* rt = rectOf(obj);
    if (!rt) return nullptr;
    // Takes the canvas at the UI root even when a nested one is nearer, matching the canvas that
    // walk() stores in its items.
    Canvas* c = rt->uiRoot()->gameObject()->getComponent<Canvas>();
    return c && c->enabled() ? c : nullptr;
}

std::optional<Rect> UiOrder::clipOf(const GameObject& obj) {
    std::vector<const GameObject*> above;
    // Starts at the parent because an object's own viewport or mask does not clip its own
    // graphics.
    for (const GameObject* a = obj.parent(); a && rectOf(*a); a = a->parent())
        above.push_back(a);
    std::unordered_set<const GameObject*> viewports;
    for (const GameObject* a : above) {
        for (const ScrollRect* s : a->getComponents<ScrollRect>())
            viewportsOf(*s, viewports);
        for (const Mask* m : a->getComponents<Mask>())
            if (m->enabled()) viewports.insert(a);
    }
    std::optional<Rect> clip;
    // From the outermost inwards, as in walk(). A viewport named by an ancestor counts only if it
    // is an ancestor too; with none, the result stays empty, meaning no clip.
    for (auto it = above.rbegin(); it != above.rend(); ++it)
        if (viewports.count(*it)) {
            const Rect r = rectOf(**it)->rootRect();
            clip = clip ? intersect(*clip, r) : r;
        }
    return clip;
}

} // namespace vb
