/*
 * Plays a timeline of tweens and callbacks as one tween. The Sequence methods reach the node
 * through building() and place items by time, which has to happen before the node starts. In play,
 * beginPass puts the playhead at the side the pass starts from, play turns progress into a
 * sequence time and splits the way there into stops, and visit drives the items at each stop. The
 * playhead and each item's firedPass carry the state between steps.
 */
#include "engine/tween/Sequence.hpp"

#include <algorithm>
#include <vector>

namespace vb {

namespace detail {

class SequenceNode final : public TweenNode {
public:
    SequenceNode() : TweenNode(Ease::Linear, "sequence", 0) {}

    double end() const { return duration_; }
    double lastStart = 0; // where join() puts the next tween

    void add(double at, std::shared_ptr<TweenNode> tween) {
        VB_ASSERT(!tween->nested && !tween->hasStarted() &&
                  "a tween goes into one sequence, in the frame it is made, before it plays");
        VB_ASSERT(tween->loops != -1 &&
                  "an endless tween cannot be in a sequence: loop the sequence instead");
        tween->nested = true;
        // Reads the tween's length before the pointer is moved into the item below.
        extendTo(at + tween->totalTime());
        lastStart = at;
        insertItem({at, std::move(tween), {}});
    }
    // Leaves lastStart alone, so a join after a callback still lines up with the last tween or
    // interval.
    void add(double at, std::function<void()> callback) {
        extendTo(at);
        insertItem({at, nullptr, std::move(callback)});
    }
    void extendTo(double time) { duration_ = std::max(duration_, time); }
    // Moves every item by the same amount, which keeps the list sorted, and lastStart too, so a
    // later join still fits.
    void shift(double by) {
        for (Item& item : items_)
            item.at += by;
        duration_ += by;
        lastStart += by;
    }

protected:
    void beginPass(Pass pass) override {
        playhead_ = forwardPass(pass) ? 0 : duration_;
        // Nothing inside has played before the first pass, so there is nothing to reset.
        if (pass == 0) return;
        // Last first, so that the first tween's start value is the one left showing.
        const bool rewind = loopType == LoopType::Restart;
        for (auto it = items_.rbegin(); it != items_.rend(); ++it)
            if (it->tween) it->tween->newPass(rewind);
    }

    void play(float progress, bool silent) override {
        // The clamp keeps an ease that overshoots, such as OutBack, inside the timeline.
        const double t = std::clamp(duration_ * evaluate(ease, progress), 0.0, duration_);
        if (silent) {
            visit(t, true);
            return;
        }
        // Every start and end that the playhead passes on its way is a stop, so
        // that callbacks and the ends of tweens run in time order even when one
        // step jumps over several.
        const double lo = std::min(playhead_, t), hi = std::max(playhead_, t);
        // From 0 to 1 with a tween over 0 to 0.5 and a callback at 0.25, the stops are 0.25, 0.5
        // and 1. Repeated stops do no harm to callbacks, as firedPass lets each run once a pass.
        std::vector<double> stops;
        for (const Item& item : items_) {
            const double end = item.tween ? item.at + item.tween->totalTime() : item.at;
            if (lo < item.at && item.at < hi) stops.push_back(item.at);
            if (lo < end && end < hi) stops.push_back(end);
        }
        std::sort(stops.begin(), stops.end());
        if (t < playhead_) std::reverse(stops.begin(), stops.end());
        stops.push_back(t);
        for (double stop : stops) {
            visit(stop, false);
            // A callback may have stopped the sequence; the remaining stops must not run then.
            if (!isActive()) return;
        }
    }

    void onStopped() override {
        for (Item& item : items_)
            if (item.tween) item.tween->stop();
    }

private:
    // The playhead at `t`, meeting the items in the order of the pass.
    void visit(double t, bool silent) {
        playhead_ = t;
        const Pass pass = currentPass();
        const bool forward = forwardPass(pass);
        const std::size_t n = items_.size();
        for (std::size_t j = 0; j < n && isActive(); ++j) {
            // A backward pass meets the items last first.
            Item& item = items_[forward ? j : n - 1 - j];
            if (item.tween) {
                if (silent)
                    item.tween->renderAt(t - item.at);
                else
                    item.tween->seek(t - item.at);
            } else if (!silent && item.firedPass != pass &&
                       (forward ? item.at <= t + kTimeEpsilon : item.at >= t - kTimeEpsilon)) {
                // Marked before the call, so a visit started from inside the callback does not run
                // it again.
                item.firedPass = pass;
                call(item.callback);
            }
        }
    }

    struct Item {
        double at;
        std::shared_ptr<TweenNode> tween; // or else a callback
        std::function<void()> callback;
        // Passes count from 0, so -1 means not run yet.
        Pass firedPass = -1;
    };
    // Kept in time order; equal times keep the order they were added in.
    void insertItem(Item item) {
        // upper_bound lands behind equal times, which keeps them in the order they were added.
        auto pos = std::upper_bound(items_.begin(), items_.end(), item.at,
                                    [](double at, const Item& i) { return at < i.at; });
        items_.insert(pos, std::move(item));
    }

    std::vector<Item> items_;
    double playhead_ = 0; // in the current pass, sequence time
};

std::shared_ptr<TweenNode> makeSequence() {
    return std::make_shared<SequenceNode>();
}

} // namespace detail

std::shared_ptr<detail::SequenceNode> Sequence::building() const {
    // The cast is unchecked, so the handle must hold a node from makeSequence; an ended one gives
    // a null pointer.
    auto n = std::static_pointer_cast<detail::SequenceNode>(lock());
    VB_ASSERT(!(n && n->hasStarted()) && "build a sequence in the frame it is made, before it plays");
    return n;
}

void Sequence::add(double time, const Tween& tween) {
    VB_ASSERT(time >= 0 && "a time in a sequence is seconds from its start, 0 or more");
    auto s = building();
    auto t = tween.lock();
    if (s && t) s->add(time, std::move(t)); // a tween that has ended (or an empty handle) adds nothing
}

Sequence& Sequence::append(const Tween& tween) {
    if (auto s = building()) add(s->end(), tween);
    return *this;
}

Sequence& Sequence::join(const Tween& tween) {
    if (auto s = building()) add(s->lastStart, tween);
    return *this;
}

Sequence& Sequence::insert(float time, const Tween& tween) {
    add(time, tween);
    return *this;
}

Sequence& Sequence::appendInterval(float seconds) {
    VB_ASSERT(seconds >= 0.f && "an interval is a number of seconds, 0 or more");
    if (auto s = building()) {
        // Set before the end moves: with the end at 1 and a wait of 0.25, a join starts at 1 and
        // an append at 1.25.
        s->lastStart = s->end();
        s->extendTo(s->end() + seconds);
    }
    return *this;
}

Sequence& Sequence::prependInterval(float seconds) {
    VB_ASSERT(seconds >= 0.f && "an interval is a number of seconds, 0 or more");
    if (auto s = building()) s->shift(seconds);
    return *this;
}

Sequence& Sequence::appendCallback(std::function<void()> fn) {
    // The end does not move, so a tween appended next starts at the same time and comes after this
    // callback.
    if (auto s = building()) s->add(s->end(), std::move(fn));
    return *this;
}

Sequence& Sequence::insertCallback(float time, std::function<void()> fn) {
    VB_ASSERT(time >= 0.f && "a time in a sequence is seconds from its start, 0 or more");
    if (auto s = building()) s->add(time, std::move(fn));
    return *this;
}

} // namespace vb
