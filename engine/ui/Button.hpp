#pragma once
// Button: a clickable UI element. Handlers are bound in code:
//
//   button->onClick.add([this] { OnNextClick(); }, this);
//
// A click reaches the handlers only while the button is interactable and
// active in the hierarchy.
//
// While a finger holds it (pressed, and still over it), the button and
// everything on it draw pressed in: shrunk to pressedScale about the button's
// centre and their colours darkened to pressedShade. The EventSystem sets the
// state; the look is the renderer's, so nothing of the button changes.

#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"

namespace vb {

class Button : public Component {
public:
    Event<> onClick;
    bool interactable = true;
    float pressedScale = 0.95f;
    float pressedShade = 0.85f; // multiplies red, green and blue

    // Held down by a finger that is still over it, and clickable.
    bool pressed() const { return pressed_ && interactable && isActiveAndEnabled(); }
    // The EventSystem's: whether a finger holds the button now.
    void setPressed(bool on) { pressed_ = on; }

    // Runs the click handlers; false (and nothing happens) when the button
    // cannot be clicked now.
    bool click();

    void inspect(nlohmann::json& out) const override;
    bool copyTo(GameObject& target) const override;
    const char* typeName() const override { return "Button"; }

private:
    bool pressed_ = false;
};

} // namespace vb
