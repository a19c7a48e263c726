#pragma once
// Scheduler: keeps the running routines and resumes them at their waits. The
// frame loop calls resumeFrameWaits() after update and resumeEndOfFrame() after
// rendering. Routines are resumed in the order they were started.

#include "engine/routine/Awaitables.hpp"
#include "engine/routine/Routine.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace vb {

class Component;

struct RoutineTask {
    Routine::Handle root;
    std::coroutine_handle<> leaf; // the innermost routine, where the wait is
    WaitKind wait = WaitKind::None;
    std::uint64_t waitFrame = 0;
    double resumeAt = 0.0;
    std::function<bool()> pred;
    Component* owner = nullptr;
    std::weak_ptr<const void> ownerLife;
    unsigned long long ownerDeactivations = 0;
    bool running = false;
    bool stopped = false;
    bool done = false;
};

class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The running engine's scheduler (the one startRoutine uses).
    static Scheduler& current();

    RoutineHandle start(Component* owner, Routine routine);
    void stopAll(Component* owner);
    void stopAll();

    void resumeFrameWaits();
    void resumeEndOfFrame();

    // Routines that have not ended.
    std::size_t count() const;

private:
    friend class RoutineHandle;
    bool ownerGone(const RoutineTask& t) const;
    void resume(RoutineTask& t);
    void finish(RoutineTask& t);
    void sweep();
    void runPass(bool endOfFrame);

    std::vector<std::shared_ptr<RoutineTask>> tasks_;
    int passDepth_ = 0;
};

} // namespace vb
