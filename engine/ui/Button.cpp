#include "engine/ui/Button.hpp"
#include "engine/core/GameObject.hpp"

#include <nlohmann/json.hpp>

namespace vb {

bool Button::click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    onClick();
    return true;
}

void Button::inspect(nlohmann::json& out) const {
    Component::inspect(out);
    out["interactable"] = interactable;
    out["pressed"] = pressed();
}

bool Button::copyTo(GameObject& target) const {
    // The settings, not the handlers: a copy is bound by whoever made it.
    Button* to = target.addComponent<Button>();
    to->interactable = interactable;
    to->pressedScale = pressedScale;
    to->pressedShade = pressedShade;
    to->setEnabled(enabled());
    return true;
}

} // namespace vb
