#pragma once
// Button: a clickable UI element. Handlers are bound in code:
//
//   button->onClick.add([this] { OnNextClick(); }, this);
//
// A click reaches the handlers only while the button is interactable and
// active in the hierarchy.

#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"

namespace vb {

class Button : public Component {
public:
    Event<> onClick;
    bool interactable = true;

    // Runs the click handlers; false (and nothing happens) when the button
    // cannot be clicked now.
    bool click();

    void inspect(nlohmann::json& out) const override;
    bool copyTo(GameObject& target) const override;
    const char* typeName() const override { return "Button"; }
};

} // namespace vb
