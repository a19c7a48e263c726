#pragma once
// Mask: clips everything below its object to the object's rectangle, the way
// a scroll view's viewport clips its content. The object's own graphics are
// drawn unclipped (they are the mask's shape).
//
//   button->addComponent<Mask>();   // a light streak under the button stays inside it
//
// Drawing and hit testing both honour it (UiOrder::clipOf).

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"

namespace vb {

class Mask : public Component {
public:
    bool copyTo(GameObject& target) const override {
        target.addComponent<Mask>()->setEnabled(enabled());
        return true;
    }
    const char* typeName() const override { return "Mask"; }
};

} // namespace vb
