#pragma once
// PixelStoryLightFade: a diorama light that pulses while it is visible: its
// intensity goes to minIntensity over 1 s, then to maxIntensity over 1 s,
// and again. Bounds the template leaves unset (0) pulse around the light's
// own intensity instead, so an unset light never fades to black: min 0.7×,
// max 1.3× its intensity when it woke.

#include "engine/core/Component.hpp"
#include "engine/tween/Sequence.hpp"

namespace vb {

class PixelStoryLightFade : public Component {
public:
    static constexpr float kStepSeconds = 1.f;
    static constexpr float kLowFactor = 0.7f, kHighFactor = 1.3f;

    float minIntensity = 0.f;
    float maxIntensity = 0.f;
    Sequence seq; // the running pulse

    // The bounds the pulse runs between (unset ones filled in).
    float lowIntensity() const;
    float highIntensity() const;

    bool copyTo(GameObject& target) const override;
    const char* typeName() const override { return "PixelStoryLightFade"; }

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    void pulse();
    float base_ = 1.f; // the light's intensity when it woke
};

} // namespace vb
