/*
 * Runs coroutines across frames, keeping one RoutineTask for each started routine. A step runs
 * until a co_await records in the task what it waits for and which coroutine to continue; two
 * passes per frame then check these records and resume the ones that are ready. Awaited child
 * routines share their parent's task, so a whole chain waits, stops and ends as one. Stopping
 * during a step only sets a flag, and the frames are destroyed once the step has returned to the
 * scheduler.
 */
#include "engine/routine/Scheduler.hpp"

#include "engine/core/Current.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Clock.hpp"

#include <algorithm>

namespace vb {

namespace {
// Frame times are sums of float steps; a wait that ends exactly on a frame
// must not slip to the next one by rounding.
constexpr double kTimeEpsilon = 1e-9;
} // namespace

// --- Routine and its awaiters ---

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    // Runs when a coroutine reaches its end. An awaited child passes control straight to its
    // parent within the same step; a root, or a stopped chain, returns to Scheduler::resume.
    promise_type& p = h.promise();
    if (p.task && p.task->stopped) return std::noop_coroutine();
    if (p.continuation) return p.continuation;
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::error("a routine ended with an exception: {}", e.what());
    } catch (...) {
        Log::error("a routine ended with an unknown exception");
    }
    // Marking the task keeps FinalAwaiter from continuing the parent, so an exception in a child
    // ends the whole chain and the parent cannot catch it.
    if (task) task->stopped = true;
}

// The child takes over the parent's task, so its waits are recorded there. Returning its handle
// starts it at once, without waiting for a frame.
std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept {
    child.promise().task = parent.promise().task;
    child.promise().continuation = parent;
    return child;
}

void detail::suspendOn(Routine::promise_type& p, std::coroutine_handle<> h, WaitKind kind, double amount,
                       std::function<bool()> pred) {
    RoutineTask* t = p.task;
    VB_ASSERT(t && "a routine waits only when it was started with startRoutine or awaited by one");
    // The innermost waiting coroutine: if A awaits B and B waits, the leaf is B while the root
    // stays A.
    t->leaf = h;
    t->wait = kind;
    const Clock& c = Clock::current();
    // Later passes require a higher frame number, so even seconds(0) waits for the next frame.
    t->waitFrame = c.frameCount();
    if (kind == WaitKind::Seconds) t->resumeAt = c.time() + amount;
    if (kind == WaitKind::Realtime) t->resumeAt = c.realtimeSinceStartup() + amount;
    t->pred = std::move(pred);
}

WaitAwaiter until(const RoutineHandle& h) {
    // The lambda's copy of the handle is weak and does not keep the task alive. An empty handle
    // counts as ended.
    return {WaitKind::Until, 0.0, [h] { return !h.running(); }};
}

// --- Handles ---

bool RoutineHandle::running() const {
    auto t = task_.lock();
    return t && !t->done;
}

namespace {
void finishTask(RoutineTask& t) {
    if (t.root) {
        Routine::Handle root = t.root;
        // Cleared before the destroy, so a destructor in the frame that calls stop() on this task
        // cannot destroy it twice.
        t.root = {};
        root.destroy(); // destroys awaited child routines with it
    }
    t.done = true;
    t.pred = nullptr;
}
} // namespace

void RoutineHandle::stop() {
    auto t = task_.lock();
    if (!t || t->done) return;
    t->stopped = true;
    // A running coroutine's frame cannot be destroyed under it; resume finishes the task when the
    // step returns.
    if (!t->running) finishTask(*t);
}

RoutineHandle startRoutine(Component* owner, Routine routine) {
    return Scheduler::current().start(owner, std::move(routine));
}

void stopRoutines(Component* owner) { Scheduler::current().stopAll(owner); }

// --- Scheduler ---

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() { stopAll(); }

Scheduler& Scheduler::current() {
    Scheduler* s = Current<Scheduler>::get();
    VB_ASSERT(s && "no Scheduler: the Engine (engine/runtime) owns it; a test makes one with Engine::forTests()");
    return *s;
}

RoutineHandle Scheduler::start(Component* owner, Routine routine) {
    // The frame now belongs to this function, so the refusal below has to destroy it.
    Routine::Handle root = routine.release();
    if (!root) return {};
    if (owner && !(owner->gameObject() && owner->gameObject()->activeInHierarchy())) {
        Log::warning("a routine cannot start: '{}' is not active",
                     owner->gameObject() ? owner->gameObject()->name() : std::string("?"));
        root.destroy();
        return {};
    }
    auto t = std::make_shared<RoutineTask>();
    t->root = root;
    t->leaf = root;
    root.promise().task = t.get();
    if (owner) {
        t->owner = owner;
        t->ownerLife = owner->lifeToken();
        t->ownerDeactivations = owner->gameObject()->deactivations();
    }
    // Listed before its first step, so a stopRoutines call made in that step finds it.
    tasks_.push_back(t);
    resume(*t); // the first step runs now
    return RoutineHandle(t);
}

// Stopped tasks stay in the list until the next sweep, so this loop does not remove entries it is
// walking over.
void Scheduler::stopAll(Component* owner) {
    for (auto& t : tasks_)
        if (t->owner == owner && !t->done) RoutineHandle(t).stop();
}

void Scheduler::stopAll() {
    for (auto& t : tasks_)
        if (!t->done) RoutineHandle(t).stop();
    sweep();
}

bool Scheduler::ownerGone(const RoutineTask& t) const {
    if (!t.owner) return false;
    // Tested first because `owner` is a plain pointer, usable only while its life token holds.
    if (t.ownerLife.expired()) return true;
    const GameObject* o = t.owner->gameObject();
    // The count catches an object switched off and on again between passes: started at 2 and now
    // 3, the routine stops though the object is active.
    return !o->activeInHierarchy() || o->deactivations() != t.ownerDeactivations;
}

void Scheduler::resume(RoutineTask& t) {
    t.running = true;
    // The old wait is cleared before the step, because the step records its next one in the same
    // fields.
    t.wait = WaitKind::None;
    t.pred = nullptr;
    std::coroutine_handle<> leaf = t.leaf;
    leaf.resume();
    t.running = false;
    if (t.stopped || !t.root || t.root.done()) finish(t);
}

void Scheduler::finish(RoutineTask& t) { finishTask(t); }

void Scheduler::runPass(bool endOfFrame) {
    ++passDepth_;
    const Clock& c = Clock::current();
    const std::uint64_t frame = c.frameCount();
    // The copy also keeps tasks alive and the loop valid while steps add to tasks_.
    const auto snapshot = tasks_; // routines started during the pass wait for the next
    for (const auto& tp : snapshot) {
        RoutineTask& t = *tp;
        // An earlier step in this pass may have stopped this task, or this pass may have been
        // started from within its step.
        if (t.done || t.running) continue;
        if (ownerGone(t)) {
            finish(t);
            continue;
        }
        bool ready = false;
        switch (t.wait) {
        // No frame check here: a wait begun during update ends after the same frame's rendering.
        case WaitKind::EndOfFrame: ready = endOfFrame; break;
        case WaitKind::NextFrame: ready = !endOfFrame && frame > t.waitFrame; break;
        case WaitKind::Seconds:
            ready = !endOfFrame && frame > t.waitFrame && c.time() + kTimeEpsilon >= t.resumeAt;
            break;
        case WaitKind::Realtime:
            ready = !endOfFrame && frame > t.waitFrame && c.realtimeSinceStartup() + kTimeEpsilon >= t.resumeAt;
            break;
        // The condition is called last, so it is not evaluated in end-of-frame passes or in the
        // frame the wait began. An empty one counts as true.
        case WaitKind::Until: ready = !endOfFrame && frame > t.waitFrame && (!t.pred || t.pred()); break;
        case WaitKind::None: break;
        }
        if (ready) resume(t);
    }
    --passDepth_;
    sweep();
}

void Scheduler::resumeFrameWaits() { runPass(false); }
void Scheduler::resumeEndOfFrame() { runPass(true); }

void Scheduler::sweep() {
    // Within a pass, removal is left to the outermost one.
    if (passDepth_ > 0) return;
    tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return t->done; }),
                 tasks_.end());
}

// Finished tasks still awaiting a sweep are not counted.
std::size_t Scheduler::count() const {
    return static_cast<std::size_t>(
        std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return !t->done; }));
}

} // namespace vb
