#pragma once
// PixelColoringEffectController: a short-lived effect object (a burst, a
// flash) that hides itself again 1 s after it is shown, so that showing it is
// all its user has to do, as often as it likes.
//
//   effect->setActive(true);   // ...and 1 s later it is hidden again
//
// Hidden earlier by someone else, it forgets its timer, so a new showing
// always lasts its full second.

#include "engine/core/Component.hpp"
#include "engine/tween/Sequence.hpp"

namespace vb {

class PixelColoringEffectController : public Component {
public:
    static constexpr float kLifeTime = 1.f; // seconds

    Sequence lifeTimeSequ;

    bool copyTo(GameObject& target) const override;
    const char* typeName() const override { return "PixelColoringEffectController"; }

protected:
    void onEnable() override;
    void onDisable() override;
};

} // namespace vb
