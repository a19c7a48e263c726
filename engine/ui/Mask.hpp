#pragma once
// Mask: clips everything below its object to the object's rectangle, the way
// a scroll view's viewport clips its content, or to the ellipse inscribed in
// it (a circle in a square: a round button's shine stays on the button). The
// object's own graphics are drawn unclipped (they are the mask's shape).
//
//   shine->addComponent<Mask>()->shape = Mask::Shape::Ellipse;   // a light streak stays in the disc
//
// Drawing and hit testing both honour it (UiOrder).

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"

namespace vb {

class Mask : public Component {
public:
    enum class Shape { Rectangle, Ellipse };
    Shape shape = Shape::Rectangle;

    bool copyTo(GameObject& target) const override {
        Mask* to = target.addComponent<Mask>();
        to->shape = shape;
        to->setEnabled(enabled());
        return true;
    }
    const char* typeName() const override { return "Mask"; }
};

} // namespace vb
