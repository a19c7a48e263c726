#pragma once
// ButtonScaleAni: the pulse of an inviting button, with a light streak that
// sweeps across it. While the button is visible it shrinks to 92 % and grows
// back (0.4 s, a 0.15 s rest, 0.6 s) over and over, and the streak crosses it
// from left to right every 1.6 s, clipped by a Mask on the streak's parent:
// the button's own rectangle unless the parent has a mask already (an
// elliptic one for a round button, which leaves the button's badge and
// shadow unclipped).
//
//   auto* pulse = videoButton->addComponent<ButtonScaleAni>();  // while inactive
//   pulse->_light = streak;            // optional: an image on the button (or on a part of it)
//   pulse->adMark = adBadge;           // optional: hidden while it pulses
//
// Hiding the button lets both loops finish their current cycle and stop (the
// streak rests at the left edge). Destroying it stops its own two loops at
// once; every other tween plays on.

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/tween/Ease.hpp"
#include "engine/tween/Sequence.hpp"

namespace vb {

class GameObject;
class Image;
class Transform;

class ButtonScaleAni : public Component {
public:
    static constexpr float kPulseScale = 0.92f;

    Ref<Image> _light;          // the light streak (optional)
    bool needDoScale = true;    // false: only the streak moves
    float _y = 0.f;             // the streak's local y
    Sequence aniSeq, lightSeq;  // kept for their names; the loops make their own
    Ref<GameObject> adMark;     // hidden while the button shows (optional)
    Ref<Transform> adDesp;      // put at the button's centre (optional)
    bool stop = false;          // ends both loops after their current cycle
    Ease easyType = Ease::Linear; // easing of the whole pulse

    const char* typeName() const override { return "ButtonScaleAni"; }

    // Pulses and sweeps started so far (each cycle counts), for tests and the driver.
    int pulses() const { return pulses_; }
    int sweeps() const { return sweeps_; }

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void pulse();
    void sweep();
    float sweepX() const;

    Sequence pulseSeq_, sweepSeq_; // the cycles running now
    int pulses_ = 0;
    int sweeps_ = 0;
};

} // namespace vb
