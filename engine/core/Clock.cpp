#include "engine/core/Clock.hpp"

#include "engine/core/Assert.hpp"

#include <algorithm>

namespace vb {

namespace {
Clock* gCurrent = nullptr;
std::optional<std::time_t> gWallOverride;
} // namespace

std::time_t Clock::wallTime() {
    if (gWallOverride) return *gWallOverride;
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

void Clock::overrideWallTime(std::optional<std::time_t> t) { gWallOverride = t; }

Clock::Clock(bool simulated, double fixedStep)
    : simulated_(simulated), fixedStep_(fixedStep > 0 ? fixedStep : 1.0 / kDefaultFrameRate),
      start_(SteadyClock::now()), previous_(gCurrent) {
    gCurrent = this;
}

Clock::~Clock() {
    if (gCurrent == this) gCurrent = previous_;
}

Clock& Clock::current() {
    VB_ASSERT(gCurrent && "no Clock: the frame loop (Runtime) or the test makes one");
    return *gCurrent;
}

bool Clock::hasCurrent() { return gCurrent != nullptr; }

double Clock::realNow() const {
    return std::chrono::duration<double>(SteadyClock::now() - start_).count();
}

void Clock::beginFrame() {
    double step = fixedStep_;
    if (!simulated_) {
        const double now = realNow();
        step = frameCount_ == 0 ? 1.0 / targetFrameRate_ : std::min(now - frameStartReal_, kMaxStep);
        frameStartReal_ = now;
    } else {
        frameStartReal_ += step;
    }
    ++frameCount_;
    unscaledDeltaTime_ = static_cast<float>(step);
    deltaTime_ = static_cast<float>(step * timeScale_);
    unscaledTime_ += step;
    time_ += step * timeScale_;
}

double Clock::realtimeSinceStartup() const { return simulated_ ? frameStartReal_ : realNow(); }

double Clock::remainingFrameBudget() const {
    if (simulated_) return 0.0;
    const double left = frameStartReal_ + 1.0 / targetFrameRate_ - realNow();
    return left > 0 ? left : 0.0;
}

} // namespace vb
