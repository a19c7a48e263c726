#pragma once
// WorkQueue: a thread of the engine's that runs jobs one at a time, in the
// order they fall due, for work a frame must not wait for: database
// transactions, file writes. Game code hands such work to a queue instead of
// starting threads of its own; what a job finds out goes back to the main
// thread through the MainThreadDispatcher.
//
//   WorkQueue io("analytics");
//   io.post([this] { storeInbox(); });               // as soon as the thread is free
//   io.postAfter(20ms, [this] { storeInbox(); });    // not before 20 ms from now
//   ...
//   io.stop();   // runs the jobs already due, drops the later ones, joins
//
// Jobs due at the same moment run in the order they were posted; a job may
// post more. Jobs run on the queue's thread only, so state that only jobs
// touch needs no lock. A job that throws is an error line in the log (written
// on the main thread, through the dispatcher of the engine that ran when the
// queue was made) and the rest still run.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

namespace vb {

class MainThreadDispatcher;

class WorkQueue {
public:
    using Job = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    // Starts the thread; `name` is what debuggers and `top -H` show (at most 15 characters).
    explicit WorkQueue(std::string name);
    // stop().
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // Any thread. False, and the job destroyed at once, after stop() began.
    bool post(Job job);
    bool postAfter(Clock::duration delay, Job job);
    bool postAt(Clock::time_point when, Job job);

    // Refuses new jobs, runs the ones due by now (in order), drops the rest
    // and joins the thread. Idempotent; not from one of the queue's own jobs.
    void stop();

    // Jobs waiting, due or not.
    std::size_t pending() const;
    // Whether the calling thread is the queue's.
    bool onQueueThread() const;

private:
    struct Entry {
        Clock::time_point when;
        std::uint64_t order;
        Job job;
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const {
            return a.when != b.when ? a.when > b.when : a.order > b.order;
        }
    };

    void run();
    void report(const std::string& what);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::priority_queue<Entry, std::vector<Entry>, Later> jobs_;
    std::uint64_t nextOrder_ = 0;
    bool stopping_ = false;
    Clock::time_point stopAt_{};
    std::string name_;
    std::shared_ptr<MainThreadDispatcher> dispatcher_;
    std::thread thread_;
};

} // namespace vb
