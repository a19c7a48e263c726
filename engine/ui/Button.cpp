#include "engine/ui/Button.hpp"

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
}

} // namespace vb
