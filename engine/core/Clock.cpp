/*
 * Turns either the steady clock or a fixed step into per-frame time. beginFrame takes one step per
 * frame and derives the deltas and running totals from it, while the elapsed and budget queries
 * measure live against the frame start it stored.
 */
#include "engine/core/Clock.hpp"

#include "engine/core/Assert.hpp"
#include "engine/core/Current.hpp"

#include <algorithm>

namespace vb {

std::time_t Clock::wallTime() {
    if (const Clock* c = Current<Clock>::get(); c && c->pinnedWallTime_) return *c->pinnedWallTime_;
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

Clock::Clock(bool simulated, double fixedStep)
    : simulated_(simulated), fixedStep_(fixedStep > 0 ? fixedStep : 1.0 / kDefaultFrameRate),
      start_(SteadyClock::now()) {}

Clock::~Clock() = default;

Clock& Clock::current() {
    Clock* c = Current<Clock>::get();
    VB_ASSERT(c && "no Clock: the Engine (engine/runtime) owns it; a test makes one with Engine::forTests()");
    return *c;
}

bool Clock::hasCurrent() { return Current<Clock>::get() != nullptr; }

double Clock::realNow() const {
    return std::chrono::duration<double>(SteadyClock::now() - start_).count();
}

void Clock::beginFrame() {
    double step = fixedStep_;
    if (!simulated_) {
        const double now = realNow();
        // The first frame has no earlier start to measure from, so it gets one target frame, 1/48
        // s by default. Later steps are capped: after a 3 s stall the game advances 0.1 s.
        step = frameCount_ == 0 ? 1.0 / targetFrameRate_ : std::min(now - frameStartReal_, kMaxStep);
        frameStartReal_ = now;
    } else {
        // Simulated frame starts add up unscaled steps, so realtimeSinceStartup ignores timeScale.
        frameStartReal_ += step;
    }
    ++frameCount_;
    unscaledDeltaTime_ = static_cast<float>(step);
    deltaTime_ = static_cast<float>(step * timeScale_);
    unscaledTime_ += step;
    time_ += step * timeScale_;
}

double Clock::realtimeSinceStartup() const { return simulated_ ? frameStartReal_ : realNow(); }

double Clock::realFrameElapsed() const {
    if (simulated_) return 0.0;
    const double spent = realNow() - frameStartReal_;
    return spent > 0 ? spent : 0.0;
}

double Clock::remainingFrameBudget() const {
    if (simulated_) return 0.0;
    // At 48 fps the budget is about 20.8 ms; 5 ms into the frame, about 15.8 ms remain.
    const double left = frameStartReal_ + 1.0 / targetFrameRate_ - realNow();
    return left > 0 ? left : 0.0;
}

} // namespace vb
