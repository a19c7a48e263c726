#pragma once
// The waits a Routine can co_await. See Routine.hpp.

#include "engine/routine/Routine.hpp"

#include <functional>

namespace vb {

enum class WaitKind { None, NextFrame, Seconds, Realtime, EndOfFrame, Until };

namespace detail {
// Records the wait in the routine's task; the scheduler resumes it.
void suspendOn(Routine::promise_type& p, std::coroutine_handle<> h, WaitKind kind, double seconds,
               std::function<bool()> pred);
}

struct WaitAwaiter {
    WaitKind kind;
    double amount = 0.0;
    std::function<bool()> pred;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        detail::suspendOn(h.promise(), h, kind, amount, std::move(pred));
    }
    void await_resume() const noexcept {}
};

// Resumes in the next frame, after update.
inline WaitAwaiter nextFrame() { return {WaitKind::NextFrame, 0.0, {}}; }
// Resumes on the first frame at which at least t seconds of scaled time have
// passed (never in the same frame).
inline WaitAwaiter seconds(double t) { return {WaitKind::Seconds, t, {}}; }
// The same in real (unscaled) time.
inline WaitAwaiter realtimeSeconds(double t) { return {WaitKind::Realtime, t, {}}; }
// Resumes after this frame has been rendered.
inline WaitAwaiter endOfFrame() { return {WaitKind::EndOfFrame, 0.0, {}}; }
// Resumes on the first later frame at which pred() is true (checked after update).
inline WaitAwaiter until(std::function<bool()> pred) { return {WaitKind::Until, 0.0, std::move(pred)}; }
// Resumes on the first later frame at which the routine has ended.
WaitAwaiter until(const RoutineHandle& h);

} // namespace vb
