/*
 * Routes pointer and wheel events to buttons and scroll views through one hit test, raycast(). A
 * Down stores its targets in presses_ under the pointer id; Move and Up work from that record, so
 * a gesture stays with what it started on. After each pointer event updatePressed() recomputes the
 * held buttons from all records. A record outlives its Up, which lets pointerOverUi() still answer
 * for a touch that has ended, until the same id goes down again or the component is disabled.
 */
#include "engine/ui/EventSystem.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/UiOrder.hpp"

#include <nlohmann/json.hpp>

namespace vb {

// Index:
//   --- Hit testing ---
//   --- Presses, drags and clicks ---

namespace {

// Inside the quadrilateral of rootCorners (convex, either winding).
bool insideCorners(const std::array<glm::vec2, 4>& c, glm::vec2 p) {
    // The cross product's sign tells which side of each edge the point is on. Mixed signs mean
    // outside; a zero counts for neither side, so a point on the border is a hit.
    bool anyPositive = false, anyNegative = false;
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 a = c[static_cast<std::size_t>(i)], b = c[static_cast<std::size_t>((i + 1) % 4)];
        const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        anyPositive |= cross > 0;
        anyNegative |= cross < 0;
    }
    const glm::vec2 e1 = c[1] - c[0], e2 = c[3] - c[0];
    if (e1.x * e2.y - e1.y * e2.x == 0) return false; // a flat element catches nothing
    return !(anyPositive && anyNegative);
}

// The search starts at the object itself and passes over disabled components, so an enabled one
// further up can still be found. A null object gives nullptr.
template <class T> T* nearestAbove(GameObject* o) {
    for (; o; o = o->parent())
        for (T* t : o->getComponents<T>())
            if (t->enabled()) return t;
    return nullptr;
}

} // namespace

// --- Hit testing ---

Graphic* EventSystem::raycast(glm::vec2 screen) const {
    const std::vector<UiOrder::Item> items = UiOrder::items(gameObject()->scene());
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Graphic* g = it->graphic;
        if (!g->raycastTarget) continue;
        const RectTransform* rt = g->rectTransform();
        if (!rt) continue;
        // Each item is tested in the space of its own canvas, because canvases can differ in
        // scale.
        const glm::vec2 p = it->canvas->screenToRoot(screen);
        if (it->clip && !it->clip->contains(p)) continue;
        if (it->ellipse && !UiOrder::insideEllipse(*it->ellipse, p)) continue;
        if (insideCorners(rt->rootCorners(), p)) return g;
    }
    return nullptr;
}

Button* EventSystem::buttonAt(glm::vec2 screen) const {
    Graphic* g = raycast(screen);
    return g ? nearestAbove<Button>(g->gameObject()) : nullptr;
}

std::optional<glm::vec2> EventSystem::screenCenterOf(const GameObject& obj) {
    const auto* rt = dynamic_cast<const RectTransform*>(obj.transform());
    Canvas* canvas = UiOrder::canvasOf(obj);
    if (!rt || !canvas || !canvas->rectTransform()) return std::nullopt;
    Rect visible = UiOrder::intersect(rt->rootRect(), canvas->rectTransform()->rect());
    // An element spanning x 170 to 270 under a clip ending at 200 keeps 170 to 200, so the centre
    // returned is 185, a point a tap can reach.
    if (std::optional<Rect> clip = UiOrder::clipOf(obj)) visible = UiOrder::intersect(visible, *clip);
    if (visible.width <= 0 || visible.height <= 0) return std::nullopt;
    return canvas->rootToScreen(visible.center());
}

// --- Presses, drags and clicks ---

void EventSystem::awake() {
    if (claimInstance(this)) UiHitTest::install(this);
}

void EventSystem::onDestroy() {
    UiHitTest::uninstall(this);
}

void EventSystem::onDisable() {
    // A press does not survive the UI going away: no click or drag end later.
    for (auto& [id, p] : presses_)
        if (p.dragging)
            if (ScrollRect* s = p.scroll.get()) s->onEndDrag();
    // Emptying the records first makes updatePressed() find no holder, so it releases every button
    // still marked.
    presses_.clear();
    updatePressed();
}

void EventSystem::updatePressed() {
    std::vector<Ref<Button>> now;
    for (auto& [id, p] : presses_)
        if (Button* b = p.button.get(); b && p.down && !(p.dragging && p.scroll) && buttonAt(p.lastPos) == b)
            now.emplace_back(b);
    // All old marks are cleared before the new ones are set, so a button held by two fingers stays
    // pressed when one of them lifts.
    for (const Ref<Button>& b : pressed_)
        if (Button* was = b.get()) was->setPressed(false);
    for (const Ref<Button>& b : now)
        if (Button* is = b.get()) is->setPressed(true);
    pressed_ = std::move(now);
}

void EventSystem::processFrame() {
    if (!isActiveAndEnabled()) return;
    Input& in = Input::current();
    for (const PointerEvent& e : in.pointerEvents())
        handle(e);
    for (const WheelEvent& e : in.wheelEvents())
        handle(e);
}

void EventSystem::handle(const PointerEvent& e) {
    switch (e.phase) {
    case PointerEvent::Phase::Down: {
        Press p;
        p.down = true;
        p.downPos = p.lastPos = e.pos;
        if (Graphic* g = raycast(e.pos)) {
            p.overUi = true;
            p.button = nearestAbove<Button>(g->gameObject());
            p.scroll = nearestAbove<ScrollRect>(g->gameObject());
            p.canvas = UiOrder::canvasOf(*g->gameObject());
        }
        // Replaces whatever an earlier touch with this id left behind.
        presses_[e.id] = p;
        break;
    }
    case PointerEvent::Phase::Move: {
        auto it = presses_.find(e.id);
        if (it != presses_.end() && it->second.down) move(it->second, e.pos);
        break;
    }
    case PointerEvent::Phase::Up: {
        auto it = presses_.find(e.id);
        if (it == presses_.end() || !it->second.down) break;
        Press& p = it->second;
        move(p, e.pos); // an up away from the last move still moves
        p.down = false;
        if (p.dragging && p.scroll) {
            if (ScrollRect* s = p.scroll.get()) s->onEndDrag();
        } else if (Button* b = p.button.get(); b && buttonAt(e.pos) == b) {
            b->click();
        }
        // The targets are dropped but the record stays, with overUi intact for the gesture layer.
        p.button = nullptr;
        p.scroll = nullptr;
        break;
    }
    }
    updatePressed();
}

void EventSystem::move(Press& p, glm::vec2 pos) {
    Canvas* canvas = p.canvas.get();
    // Without a canvas there is no scale to measure the drag with, so just the position is kept.
    if (!p.overUi || !canvas || pos == p.lastPos) {
        p.lastPos = pos;
        return;
    }
    const float scale = canvas->scaleFactor();
    // Pixels are divided by the scale to compare in reference units: at scale 0.5, exactly 10
    // pixels make 20 units, which is still a tap.
    if (!p.dragging && glm::length(pos - p.downPos) / scale > kDragThreshold) {
        p.dragging = true;
        if (ScrollRect* s = p.scroll.get()) {
            s->onBeginDrag();
            p.lastPos = p.downPos; // the first step catches up with the finger
        }
    }
    // scrollBy() gets just the movement since the last position, so lastPos must be updated after
    // this step.
    if (p.dragging)
        if (ScrollRect* s = p.scroll.get()) s->scrollBy((pos - p.lastPos) / scale);
    p.lastPos = pos;
}

void EventSystem::handle(const WheelEvent& e) {
    Graphic* g = raycast(e.pos);
    ScrollRect* s = g ? nearestAbove<ScrollRect>(g->gameObject()) : nullptr;
    if (!s) return;
    // A step away from the user shows what is above (or, sideways only, left).
    const float d = e.delta * kWheelStep;
    // A view that scrolls both ways takes the wheel vertically.
    s->scrollBy(s->vertical ? glm::vec2(0.f, -d) : glm::vec2(d, 0.f));
}

bool EventSystem::pointerOverUi(int pointerId) const {
    auto it = presses_.find(pointerId);
    return it != presses_.end() && it->second.overUi;
}

void EventSystem::inspect(nlohmann::json& out) const {
    Component::inspect(out);
    nlohmann::json down = nlohmann::json::array();
    for (const auto& [id, p] : presses_)
        if (p.down) down.push_back({{"id", id}, {"overUi", p.overUi}, {"dragging", p.dragging}});
    out["pointers"] = std::move(down);
}

} // namespace vb
