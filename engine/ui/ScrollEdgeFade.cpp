/*
 * Switches the two fade objects on or off by how far the content reaches past the scroll view's
 * edges; without a scroll view both stay as they are.
 */
#include "engine/ui/ScrollEdgeFade.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/ui/ScrollRect.hpp"

#include <nlohmann/json.hpp>

namespace vb {

namespace {

bool shown(const Ref<GameObject>& o) { return o && o->activeSelf(); }

void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get(); g && g->activeSelf() != on) g->setActive(on);
}

} // namespace

void ScrollEdgeFade::refresh() {
    const ScrollRect* s = scroll.get();
    if (!s) return;
    const glm::vec4 o = s->overflow();
    // A view that scrolls both ways, or neither, is handled as a vertical one.
    const bool across = s->horizontal && !s->vertical;
    show(start, (across ? o.x : o.w) > kSlack);
    show(end, (across ? o.y : o.z) > kSlack);
}

void ScrollEdgeFade::inspect(nlohmann::json& out) const {
    Component::inspect(out);
    out["startShown"] = shown(start);
    out["endShown"] = shown(end);
}

} // namespace vb
