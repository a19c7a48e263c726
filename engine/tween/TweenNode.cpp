#include "engine/tween/TweenNode.hpp"

#include "engine/core/Log.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace vb::detail {

TweenNode::TweenNode(Ease ease, std::string id, double passDuration)
    : ease(ease), id(std::move(id)), duration_(std::max(passDuration, 0.0)) {}

bool TweenNode::isPlaying() const {
    return !stopped_ && pos_ >= delay && pos_ < totalTime();
}

double TweenNode::playTime() const {
    if (duration_ <= 0) return 0; // loops of nothing take no time: one pass
    if (loops < 0) return std::numeric_limits<double>::infinity();
    return duration_ * loops;
}

double TweenNode::elapsed() const {
    return pos_ < delay ? 0 : pos_ - delay;
}

void TweenNode::update(double dt) {
    clock_ += dt;
    seek(clock_);
}

void TweenNode::seek(double to) {
    if (stopped_ || targetGone()) return;
    const double total = totalTime();
    if (to >= total - kTimeEpsilon) to = total;
    const bool entering = pos_ == kBeforeStart;
    if (entering && to < delay - kTimeEpsilon) return; // not reached yet
    to = std::max(to, entering ? delay : 0.0);
    if (!entering && to == pos_) return;

    if (!started_) {
        started_ = true;
        begin();
        if (!call(onStart)) return;
    }
    if (entering || to > pos_) {
        // Pass by pass, so that a long step runs the passes it jumps over; but
        // only the last kMaxReplayedPasses of them, so that a step costs the
        // same however many passes it spans (a fast clock and an endless loop).
        const Pass first = std::max<Pass>(pass_, 0), last = passOf(to);
        for (Pass k = first;; ++k) {
            if (k == first + 1 && last - first >= kMaxReplayedPasses) {
                // The passes skipped only leave their end state, which the
                // pass just played left too: an even number of them keeps a
                // yoyo's direction.
                k = last - (kMaxReplayedPasses - 2);
                if ((k - first) % 2 == 0) ++k;
            }
            if (k != pass_) {
                pass_ = k;
                beginPass(k);
                if (stopped_) return;
            }
            pos_ = std::min(to, passStart(k + 1));
            play(progressAt(k, pos_), false);
            if (stopped_) return;
            if (k == last) break;
        }
        pos_ = to;
        if (!call(onUpdate)) return;
        if (to >= total && !endReached_) reachEnd();
    } else {
        pass_ = passOf(to);
        pos_ = to;
        play(progressAt(pass_, to), false);
        if (!stopped_) call(onUpdate);
    }
}

void TweenNode::complete() {
    if (stopped_ || nested) return;
    seek(std::min(passStart(std::max<Pass>(pass_, 0) + 1), totalTime()));
    if (stopped_) return; // that was the end, or the target is gone
    if (loops >= 0) {
        // The passes left are skipped: only their end state shows.
        pass_ = lastPass();
        pos_ = totalTime();
        play(forwardPass(pass_) ? 1.f : 0.f, true);
        if (stopped_) return;
    }
    reachEnd();
}

void TweenNode::stop() {
    if (stopped_) return;
    stopped_ = true;
    onStopped();
}

void TweenNode::renderAt(double pos) {
    if (stopped_ || !started_ || targetGone()) return;
    pos = std::clamp(pos, 0.0, totalTime());
    play(progressAt(passOf(pos), pos), true);
}

void TweenNode::newPass(bool rewind) {
    endReached_ = false;
    if (!rewind) return;
    if (pos_ != kBeforeStart) renderAt(0);
    pos_ = kBeforeStart;
    pass_ = -1;
}

bool TweenNode::call(const std::function<void()>& fn) {
    if (fn) {
        const std::function<void()> copy = fn; // the callback may replace itself
        copy();
    }
    return !stopped_;
}

bool TweenNode::targetGone() {
    if (!target.watched || !target.life.expired()) return false;
    Log::warning("tween '{0}' stopped: its target was destroyed", id);
    stop();
    return true;
}

TweenNode::Pass TweenNode::lastPass() const {
    return duration_ <= 0 ? 0 : loops < 0 ? kEndlessLastPass : Pass{loops} - 1;
}

TweenNode::Pass TweenNode::passOf(double pos) const {
    if (duration_ <= 0) return 0;
    const double k = std::ceil((pos - delay - kTimeEpsilon) / duration_) - 1;
    if (!(k > 0)) return 0; // NaN too
    return static_cast<Pass>(std::min(k, static_cast<double>(lastPass())));
}

float TweenNode::progressAt(Pass pass, double pos) const {
    double u = 1;
    if (duration_ > 0) {
        const double local = pos - passStart(pass);
        u = local >= duration_ - kTimeEpsilon ? 1 : std::clamp(local / duration_, 0.0, 1.0);
    }
    return static_cast<float>(forwardPass(pass) ? u : 1 - u);
}

void TweenNode::reachEnd() {
    endReached_ = true;
    if (!nested) stop();
    call(onComplete);
}

} // namespace vb::detail
