/*
 * Keeps a component's enabled flag and its onEnable and onDisable calls in step with whether its
 * owner is active in the hierarchy.
 */
#include "engine/core/Component.hpp"

#include "engine/core/GameObject.hpp"

#include <nlohmann/json.hpp>

namespace vb {

Transform* Component::transform() const { return owner_ ? owner_->transform() : nullptr; }

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Only the flag changes here; GameObject::attach or propagateActive reads it when the
    // component wakes or its object becomes active.
    if (!owner_ || !owner_->activeInHierarchy() || !awoken_) return;
    if (on && !enabledCalled_) {
        enabledCalled_ = true;
        onEnable();
    } else if (!on && enabledCalled_) {
        enabledCalled_ = false;
        onDisable();
    }
}

void Component::inspect(nlohmann::json& out) const { out["enabled"] = enabled_; }

bool Component::copyTo(GameObject&) const {
    return false;
}

} // namespace vb
