/*
 * Exercises the queue's ordering, delays, stopping and error reporting on its real thread and
 * clock. Where jobs must pile up first, a gate job holds that thread. Promises or stop() then tell
 * the test that the jobs are done and their plain variables can be read.
 */
#include "engine/platform/WorkQueue.hpp"

#include "engine/core/Log.hpp"
#include "engine/platform/MainThreadDispatcher.hpp"
#include "engine/runtime/Engine.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

namespace vb {
namespace {

using namespace std::chrono_literals;
using Clock = WorkQueue::Clock;

// Blocks the queue's thread until released, so that several jobs are in
// place before any of them runs.
struct Gate {
    std::promise<void> open;
    // Shared, so that a job can capture a copy: std::function needs a copyable callable, and a
    // plain std::future cannot be copied.
    std::shared_future<void> opened = open.get_future().share();
    void release() { open.set_value(); }
};

TEST(WorkQueue, JobsRunOneAtATimeByDueTimeThenByPostingOrder) {
    WorkQueue q("test-order");
    Gate gate;
    std::vector<int> ran; // only jobs touch it: they never run at once
    std::atomic<bool> wrongThread{false};
    q.post([f = gate.opened] { f.wait(); });
    const auto now = Clock::now();
    q.postAt(now + 30ms, [&] { ran.push_back(3); });
    q.postAt(now + 10ms, [&] { ran.push_back(1); });
    q.postAt(now + 10ms, [&] { ran.push_back(2); }); // due with 1, posted after it
    q.post([&] {
        ran.push_back(0);
        wrongThread = !q.onQueueThread();
        q.post([&] { ran.push_back(10); }); // a job may post more
    });
    EXPECT_FALSE(q.onQueueThread());
    gate.release();
    std::promise<void> done;
    // Due 10 ms after the job that adds 3; waiting on its promise also makes the writes to ran
    // visible to this thread.
    q.postAt(now + 40ms, [&] { done.set_value(); });
    done.get_future().wait();
    EXPECT_EQ(ran, (std::vector<int>{0, 10, 1, 2, 3}));
    EXPECT_FALSE(wrongThread);
}

TEST(WorkQueue, ADelayedJobWaitsAtLeastItsDelay) {
    WorkQueue q("test-delay");
    // Taken before postAfter() reads the clock, so the measured gap cannot come out shorter than
    // the delay.
    const auto posted = Clock::now();
    std::promise<Clock::time_point> ranAt;
    q.postAfter(50ms, [&] { ranAt.set_value(Clock::now()); });
    EXPECT_GE(ranAt.get_future().get() - posted, 50ms);
}

TEST(WorkQueue, StopRunsWhatIsDueDropsWhatIsLaterAndRefusesMore) {
    WorkQueue q("test-stop");
    Gate gate;
    int due = 0, later = 0;
    auto counted = std::make_shared<int>(0); // destroyed with the dropped job
    q.post([f = gate.opened] { f.wait(); });
    for (int i = 0; i < 3; ++i)
        q.post([&] { ++due; });
    q.postAfter(1h, [&, counted] { ++later; });
    EXPECT_GE(q.pending(), 4u); // the gate itself may already be running
    // stop() joins a thread that the gate holds, so the release has to come from another one. The
    // pause lets stop() begin while the three jobs still wait.
    std::thread releaser([&] {
        std::this_thread::sleep_for(20ms);
        gate.release();
    });
    q.stop();
    releaser.join();
    EXPECT_EQ(due, 3) << "jobs due before stop() run";
    EXPECT_EQ(later, 0) << "jobs meant for later are dropped";
    // Only the test's own copy is left once the dropped job's captures are gone.
    EXPECT_EQ(counted.use_count(), 1) << "and destroyed";
    EXPECT_FALSE(q.post([&] { ++due; }));
    EXPECT_EQ(q.pending(), 0u);
    q.stop(); // idempotent
}

TEST(WorkQueue, AJobThatThrowsIsLoggedOnTheMainThreadAndTheRestRun) {
    Engine e = Engine::forTests();
    const auto jobs = e.runtime.dispatcher; // the frame loop's
    Log::Capture log;
    std::promise<void> after;
    {
        // Made after the engine, because the constructor keeps the dispatcher current at that
        // moment; without one, report() writes nothing.
        WorkQueue q("test-throw");
        q.post([] { throw std::runtime_error("disk on fire"); });
        q.post([&] { after.set_value(); });
        after.get_future().wait();
    }
    EXPECT_EQ(log.count(LogLevel::Error), 0u) << "not written from the queue's thread";
    // report() only posted the line, so it appears once the dispatcher's work is run here.
    jobs->runPending();
    EXPECT_TRUE(log.contains(LogLevel::Error, "work queue test-throw: a job failed: disk on fire"));
}

} // namespace
} // namespace vb
