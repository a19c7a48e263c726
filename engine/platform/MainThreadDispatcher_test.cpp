/*
 * Exercises the dispatcher alone for ordering, threading, closing and exceptions, then inside a
 * running engine. The standalone tests can keep it on the stack because they never call current(),
 * the one method that needs shared ownership.
 */
#include "engine/platform/MainThreadDispatcher.hpp"

#include "engine/core/Log.hpp"
#include "engine/runtime/Engine.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace vb {
namespace {

TEST(MainThreadDispatcher, RunsJobsInOrderAndLeavesJobsPostedByJobsForTheNextDrain) {
    MainThreadDispatcher d;
    std::vector<int> ran;
    d.post([&] { ran.push_back(1); });
    d.post([&] {
        ran.push_back(2);
        // Posting from inside a job also shows that the lock isn't held while jobs run; otherwise
        // this would deadlock.
        d.post([&] { ran.push_back(3); });
    });
    EXPECT_EQ(d.runPending(), 2u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(d.pending(), 1u);
    EXPECT_EQ(d.runPending(), 1u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(MainThreadDispatcher, JobsFromOtherThreadsRunOnTheDrainingThread) {
    MainThreadDispatcher d;
    const auto main = std::this_thread::get_id();
    std::vector<std::thread::id> where;
    std::vector<std::thread> posters;
    for (int i = 0; i < 4; ++i)
        posters.emplace_back([&] {
            for (int k = 0; k < 25; ++k)
                d.post([&] { where.push_back(std::this_thread::get_id()); });
        });
    // After the joins all 4 x 25 = 100 jobs are queued, so a zero timeout suffices below and the
    // drain count is exact. The vector needs no lock, since only the draining thread appends to
    // it.
    for (auto& t : posters)
        t.join();
    EXPECT_TRUE(d.waitForJobs(std::chrono::milliseconds(0)));
    EXPECT_EQ(d.runPending(), 100u);
    ASSERT_EQ(where.size(), 100u);
    for (auto id : where)
        EXPECT_EQ(id, main);
}

TEST(MainThreadDispatcher, CloseDropsWaitingJobsAndRefusesNewOnes) {
    MainThreadDispatcher d;
    // The use count reveals whether captures are still alive: 2 while the queued job holds its
    // copy, back to 1 once that job is destroyed.
    auto witness = std::make_shared<int>(0);
    bool ran = false;
    d.post([&ran, witness] { ran = true; });
    d.close();
    EXPECT_EQ(witness.use_count(), 1) << "the dropped job's captures are released by close()";
    EXPECT_FALSE(d.post([&ran, witness] { ran = true; }));
    EXPECT_EQ(witness.use_count(), 1);
    EXPECT_EQ(d.runPending(), 0u);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(d.closed());
}

TEST(MainThreadDispatcher, AJobThatThrowsIsLoggedAndTheOthersStillRun) {
    MainThreadDispatcher d;
    Log::Capture log;
    int ran = 0;
    d.post([] { throw std::runtime_error("boom"); });
    d.post([&] { ++ran; });
    // A job that throws counts as run, so the result is 2 although only one job reached its
    // increment.
    EXPECT_EQ(d.runPending(), 2u);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(log.contains(LogLevel::Error, "boom"));
}

TEST(MainThreadDispatcher, TheRuntimeRunsItsJobsAtTheStartOfAFrameAndClosesAtTheEnd) {
    // Declared outside the block so that this reference keeps the dispatcher alive to be inspected
    // after the engine is gone.
    std::shared_ptr<MainThreadDispatcher> jobs;
    {
        Engine e = Engine::forTests();
        Runtime& rt = e.runtime;
        jobs = MainThreadDispatcher::current();
        ASSERT_EQ(jobs, rt.dispatcher);
        std::vector<std::string> order;
        rt.onFrameStart.add([&] { order.push_back("frame start"); });
        // Posted after the handler was added, yet expected first: the runtime's drain precedes
        // handlers added later to the same step.
        jobs->post([&] { order.push_back("job"); });
        rt.runFrame();
        EXPECT_EQ(order, (std::vector<std::string>{"job", "frame start"}));
        // No frame follows, so this job is still waiting when the engine ends, and the pending
        // count of 0 below shows it was dropped.
        jobs->post([] {});
    }
    EXPECT_TRUE(jobs->closed());
    EXPECT_EQ(jobs->pending(), 0u);
    EXPECT_EQ(MainThreadDispatcher::current(), nullptr);
}

} // namespace
} // namespace vb
