#pragma once
// Ease: the named easing curves of tweens and sequences.
//
//   float y = evaluate(Ease::OutBack, 0.5f);   // 1.0877: past the end, then back
//
// Every curve maps 0 to exactly 0 and 1 to exactly 1, so a tween lands exactly
// on its end value. OutBack and OutElastic overshoot on the way.

namespace vb {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InSine,
    OutSine,
    InOutSine,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuint,
    OutQuint,
    OutBack,    // overshoot 1.70158
    OutElastic, // period 0.3, amplitude 1
    InOutExpo,
};

// The eased progress for linear progress t; t is clamped to [0, 1].
float evaluate(Ease ease, float t);

} // namespace vb
