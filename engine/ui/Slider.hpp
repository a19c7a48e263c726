#pragma once
// Slider: a value between minValue and maxValue (a progress bar when not
// interactable). The fill rectangle, when set, stretches with the value.

#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Object.hpp"

namespace vb {

class RectTransform;

class Slider : public Component {
public:
    float minValue = 0.f;
    float maxValue = 1.f;
    bool interactable = true;
    Ref<RectTransform> fillRect;
    Event<float> onValueChanged;

    float value() const { return value_; }
    // Clamps to [minValue, maxValue]; raises onValueChanged when it changed.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float normalizedValue() const;

    void inspect(nlohmann::json& out) const override;
    const char* typeName() const override { return "Slider"; }

private:
    void applyFill();
    float value_ = 0.f;
};

} // namespace vb
