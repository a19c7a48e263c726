/*
 * Keeps a value within its range and stretches the fill to match; setValue() adds the notification
 * to setValueWithoutNotify().
 */
#include "engine/ui/Slider.hpp"

#include "engine/ui/RectTransform.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vb {

void Slider::setValueWithoutNotify(float v) {
    // std::clamp needs its bounds in order, so a range given backwards, such as 10 to 0, is sorted
    // first.
    value_ = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    applyFill();
}

void Slider::setValue(float v) {
    const float before = value_;
    setValueWithoutNotify(v);
    // Compared after clamping: pushing past a limit already reached raises nothing.
    if (value_ != before) onValueChanged(value_);
}

float Slider::normalizedValue() const {
    return maxValue == minValue ? 0.f : (value_ - minValue) / (maxValue - minValue);
}

void Slider::applyFill() {
    if (RectTransform* f = fillRect.get()) {
        f->anchorMin = {0.f, 0.f};
        f->anchorMax = {normalizedValue(), 1.f};
    }
}

void Slider::inspect(nlohmann::json& out) const {
    Component::inspect(out);
    out["value"] = value_;
}

} // namespace vb
