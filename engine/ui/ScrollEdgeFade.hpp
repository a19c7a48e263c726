#pragma once
// ScrollEdgeFade: shows that a scroll view holds more than it shows. Each of
// its two fades (graphics over the viewport's edges, drawn after the content)
// is shown while some content lies beyond its edge and hidden once the view
// has scrolled to that end, so the player sees where the strip goes on.
//
//   auto* fade = strip->addComponent<ScrollEdgeFade>();
//   fade->scroll = strip->getComponent<ScrollRect>();
//   fade->start = leftFade;    // left (or top) edge
//   fade->end = rightFade;     // right (or bottom) edge
//
// A horizontal view uses its left and right edges, a vertical one its top and
// bottom. The fades follow the scroll position every lateUpdate.

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"

namespace vb {

class GameObject;
class ScrollRect;

class ScrollEdgeFade : public Component {
public:
    // Content beyond an edge by less than this (reference units) counts as none.
    static constexpr float kSlack = 1.f;

    Ref<ScrollRect> scroll;
    Ref<GameObject> start; // left, or top
    Ref<GameObject> end;   // right, or bottom

    // Shows or hides each fade for the scroll position now.
    void refresh();

    void inspect(nlohmann::json& out) const override;
    const char* typeName() const override { return "ScrollEdgeFade"; }

protected:
    void onEnable() override { refresh(); }
    void lateUpdate() override { refresh(); }
};

} // namespace vb
