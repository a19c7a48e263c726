#pragma once
// TweenHandle: what Tween and Sequence handles share: the fluent settings, the
// controls and the queries. A handle refers to its tween weakly; once the tween
// has finished or been killed every call does nothing and every query answers
// its neutral value (false, 0).
//
// Settings are made right after creation, before the tween first plays (the
// next TweenManager::update starts it). Inside a sequence a tween is driven by
// the sequence: complete() and kill() on it do nothing (control the sequence),
// and its own setUnscaled is not used.

#include "engine/core/Assert.hpp"
#include "engine/tween/TweenNode.hpp"

#include <functional>
#include <memory>
#include <string>

namespace vb {

template <class Self> class TweenHandle {
public:
    TweenHandle() = default; // empty: every call does nothing
    explicit TweenHandle(std::weak_ptr<detail::TweenNode> node) : node_(std::move(node)) {}

    // --- Settings (fluent) ---
    Self& ease(Ease e) {
        if (auto n = lock()) n->ease = e;
        return self();
    }
    // Seconds before it starts (start values are read then, onStart runs then).
    Self& delay(float seconds) {
        VB_ASSERT(seconds >= 0.f && "a delay is a number of seconds, 0 or more");
        if (auto n = lockTiming()) n->delay = seconds;
        return self();
    }
    // Plays `count` passes in all (-1: endlessly). A yoyo plays forward, back,
    // forward... so an even count ends at the start value.
    Self& loops(int count, LoopType type = LoopType::Restart) {
        VB_ASSERT((count == -1 || count >= 1) && "loops are a count of passes, 1 or more, or -1 for endless");
        if (auto n = lockTiming()) {
            n->loops = count;
            n->loopType = type;
        }
        return self();
    }
    // Once, when it starts after its delay (for a tween: start values are read).
    Self& onStart(std::function<void()> fn) {
        if (auto n = lock()) n->onStart = std::move(fn);
        return self();
    }
    // After every step that moved it.
    Self& onUpdate(std::function<void()> fn) {
        if (auto n = lock()) n->onUpdate = std::move(fn);
        return self();
    }
    // Once, when it reaches its end or is completed (not when killed).
    Self& onComplete(std::function<void()> fn) {
        if (auto n = lock()) n->onComplete = std::move(fn);
        return self();
    }
    // Advances by the unscaled frame time (ignores the time scale).
    Self& setUnscaled(bool on = true) {
        if (auto n = lock()) n->unscaled = on;
        return self();
    }
    // The target for the "all tweens of this target" queries, with its life token.
    Self& setTarget(TweenTarget target) {
        if (auto n = lock()) n->target = std::move(target);
        return self();
    }
    // The name that log lines give it.
    Self& setId(std::string id) {
        if (auto n = lock()) n->id = std::move(id);
        return self();
    }

    // --- Control ---
    // Jumps to the end state and runs the callbacks not run yet, then
    // onComplete, once. Completing again does nothing.
    void complete() {
        if (auto n = lock()) n->complete();
    }
    // Ends it where it is, without callbacks (or completes it first).
    void kill(bool complete = false) {
        auto n = lock();
        if (!n || n->nested) return;
        if (complete)
            n->complete();
        else
            n->stop();
    }

    // --- Queries ---
    // Waiting, playing, or inside a sequence that lives.
    bool isActive() const { return lock() != nullptr; }
    // Active, past its delay, and not at its end.
    bool isPlaying() const {
        auto n = lock();
        return n && n->isPlaying();
    }
    // Seconds played since its delay, over all loops.
    float elapsed() const {
        auto n = lock();
        return n ? static_cast<float>(n->elapsed()) : 0.f;
    }
    // Seconds of all its loops, without the delay (infinite when endless).
    float duration() const {
        auto n = lock();
        return n ? static_cast<float>(n->playTime()) : 0.f;
    }

protected:
    std::shared_ptr<detail::TweenNode> lock() const {
        auto n = node_.lock();
        return n && n->isActive() ? n : nullptr;
    }
    std::weak_ptr<detail::TweenNode> node_;

private:
    std::shared_ptr<detail::TweenNode> lockTiming() const {
        auto n = lock();
        VB_ASSERT(!(n && n->nested) && "set a tween's delay and loops before putting it in a sequence");
        return n;
    }
    Self& self() { return static_cast<Self&>(*this); }
};

} // namespace vb
