#pragma once
// Clock: the one reader of the system clock. Everything else (routines, tweens,
// gestures) reads the snapshot taken at the start of the frame, so headless runs
// are exact: there the clock is simulated with a fixed step (1/48 s by default).
// The running Engine's frame loop owns the clock that current() answers.
//
//   Clock& c = Clock::current();
//   pos += speed * c.deltaTime();           // scaled
//   timer -= c.unscaledDeltaTime();         // ignores timeScale

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>

namespace vb {

class Clock {
public:
    static constexpr int kDefaultFrameRate = 48;

    // simulated: time advances by exactly `fixedStep` per frame and never reads
    // the system clock.
    explicit Clock(bool simulated, double fixedStep = 1.0 / kDefaultFrameRate);
    ~Clock();

    // The running engine's clock; hasCurrent() is false when no engine runs.
    static Clock& current();
    static bool hasCurrent();

    // Called once at the start of every frame by the frame loop.
    void beginFrame();

    // Scaled time of this frame since start-up, in seconds.
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    // Real time since start-up, read live (simulated: the frame's own time).
    double realtimeSinceStartup() const;
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    // Frames begun so far; the first frame is 1.
    std::uint64_t frameCount() const { return frameCount_; }

    // The fastest the game's time may run: a frame step stays short enough
    // for every tween and routine to follow it.
    static constexpr float kMaxTimeScale = 100.f;

    float timeScale() const { return timeScale_; }
    // Clamped to 0..kMaxTimeScale; NaN stops the clock (0).
    void setTimeScale(float s) { timeScale_ = s > 0.f ? (s < kMaxTimeScale ? s : kMaxTimeScale) : 0.f; }
    int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps > 0 ? fps : kDefaultFrameRate; }
    bool simulated() const { return simulated_; }
    double fixedStep() const { return fixedStep_; }

    // Real seconds since this frame began (simulated: 0, the frame takes no
    // time): work spread over frames stops a frame's share when it runs long.
    double realFrameElapsed() const;

    // Seconds left of this frame's budget at the target frame rate (real clock
    // only; 0 when late). The window loop sleeps this long.
    double remainingFrameBudget() const;

    // The calendar time (seconds since 1970), for things that follow the
    // player's days: the system's, unless the current clock has it pinned.
    static std::time_t wallTime();
    // Pins (or, with nullopt, unpins) the calendar time this clock reports;
    // tests use it to cross midnight.
    void pinWallTime(std::optional<std::time_t> t) { pinnedWallTime_ = t; }

    // The longest frame step the game sees; a stall (a debugger, a suspended
    // window) does not make everything jump.
    static constexpr double kMaxStep = 1.0 / 10.0;

private:
    using SteadyClock = std::chrono::steady_clock;
    double realNow() const;

    bool simulated_;
    double fixedStep_;
    double time_ = 0.0;
    double unscaledTime_ = 0.0;
    double frameStartReal_ = 0.0;
    float deltaTime_ = 0.f;
    float unscaledDeltaTime_ = 0.f;
    std::uint64_t frameCount_ = 0;
    float timeScale_ = 1.f;
    int targetFrameRate_ = kDefaultFrameRate;
    SteadyClock::time_point start_;
    std::optional<std::time_t> pinnedWallTime_;
};

} // namespace vb
