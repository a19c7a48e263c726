#pragma once
// Routine: work that spans frames, written as a C++20 coroutine.
//
//   Routine PixelBuilderManager::InitGame() {
//       buildFloor();                    // first step, runs inside startRoutine
//       co_await seconds(0.1f);          // scaled game time
//       co_await endOfFrame();           // after this frame is rendered
//       co_await fillLayers();           // another routine, to its end
//   }
//   RoutineHandle h = startRoutine(this, InitGame());
//   h.stop();
//
// A routine started for a component stops when that component's object leaves
// the active hierarchy or is destroyed. Awaitables: nextFrame(), seconds(t),
// realtimeSeconds(t), endOfFrame(), until(pred), a Routine, a RoutineHandle.
// Waits are resumed by the Scheduler in the frame loop: frame, time and
// condition waits after `update`, end-of-frame waits after rendering.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace vb {

class Component;
struct RoutineTask;

class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    // Awaiting a routine runs it as part of the awaiting one, to its end.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() & noexcept { return Awaiter{h_}; }
    Awaiter operator co_await() && noexcept { return Awaiter{h_}; }

    Handle release() { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

// A handle to a started routine: ask whether it still runs, or stop it.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineTask> t) : task_(std::move(t)) {}
    bool running() const;
    // Stops the routine; its frames are destroyed (at once, or right after the
    // step that is running now). Stopping a finished routine does nothing.
    void stop();
    explicit operator bool() const { return running(); }

private:
    std::weak_ptr<RoutineTask> task_;
};

// Starts a routine: its first step runs now. With an owner, the routine stops
// when the owner's object is deactivated or destroyed; an owner that is not
// active in the hierarchy cannot start routines (a warning, nothing runs).
RoutineHandle startRoutine(Component* owner, Routine routine);
// Every routine of this owner stops.
void stopRoutines(Component* owner);

} // namespace vb
