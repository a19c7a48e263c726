#pragma once
// Sequence: a handle to a timeline of tweens and callbacks, played as one
// tween (delay, loops, callbacks, complete and kill as for a Tween). Made by
// TweenManager::sequence() or vb::sequence().
//
//   Sequence s = sequence();
//   s.appendInterval(0.12f)
//       .append(tween(panel).scaleTo({1.05f, 1, 1}, 0.25f))
//       .append(tween(panel).scaleTo({0.95f, 1.05f, 1}, 0.2f))
//       .join(tweenTo(&fade, getAlpha, setAlpha, 1.f, 0.2f))   // with the one before
//       .appendCallback([this] { onShown(); });
//
// A sequence is built in the frame it is made, before it plays. The tweens put
// into it are driven by it and no longer on their own; their delays count as
// part of them. Callbacks run once per pass when the playhead reaches them,
// also when one long step jumps over several, and also on the backward passes
// of a yoyo; a tween inside runs its onComplete on every forward pass that
// reaches its end. Everything runs in time order. When a restart loop begins
// a new pass, the tweens go back to their start values.
// A sequence plays linearly unless given an ease, which then shapes the time
// of the whole timeline.

#include "engine/tween/Tween.hpp"
#include "engine/tween/TweenHandle.hpp"

#include <functional>
#include <memory>

namespace vb {

namespace detail {
class SequenceNode;
std::shared_ptr<TweenNode> makeSequence();
} // namespace detail

class Sequence : public TweenHandle<Sequence> {
public:
    using TweenHandle::TweenHandle;

    // After everything already in it.
    Sequence& append(const Tween& tween);
    // At the start of the tween or interval appended, joined or inserted last.
    Sequence& join(const Tween& tween);
    // At `time` seconds from the sequence's start.
    Sequence& insert(float time, const Tween& tween);
    // A wait at the end.
    Sequence& appendInterval(float seconds);
    // A wait at the start: everything already in it moves later.
    Sequence& prependInterval(float seconds);
    Sequence& appendCallback(std::function<void()> fn);
    Sequence& insertCallback(float time, std::function<void()> fn);

private:
    // The node, while it can still be built; nullptr once it has ended.
    std::shared_ptr<detail::SequenceNode> building() const;
    void add(double time, const Tween& tween);
};

} // namespace vb
