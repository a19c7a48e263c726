#pragma once
// MainThreadDispatcher: the queue through which other threads hand work to
// the main thread. A worker posts a job; the frame loop runs it at the start
// of the next frame (Runtime drains its dispatcher in the onFrameStart step),
// so game code never runs off the main thread.
//
//   auto jobs = MainThreadDispatcher::current();            // the running engine's
//   std::thread([jobs, id] {
//       std::vector<std::uint8_t> bytes = fetch(...);       // off the main thread
//       jobs->post([id, bytes = std::move(bytes)] { deliver(id, bytes); });
//   }).detach();
//
// Jobs run in the order they were posted. A job posted while the queue is
// being drained (by a job, or by another thread) waits for the next drain, so
// a job that posts itself again cannot stall a frame.
//
// Lifetime. The dispatcher is shared (std::shared_ptr, always made with
// std::make_shared) so that a worker can keep posting safely while the
// Runtime that owns it ends. close() drops the
// jobs still waiting, on the calling (main) thread, and refuses later posts:
// post() then destroys the job at once on the posting thread. Jobs should
// therefore capture only plain data and weak handles, never a callback whose
// destruction must happen on the main thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace vb {

class MainThreadDispatcher : public std::enable_shared_from_this<MainThreadDispatcher> {
public:
    using Job = std::function<void()>;

    // Any thread. False (and the job is dropped) once the queue is closed.
    bool post(Job job);

    // Main thread: runs the jobs posted before this call, oldest first, and
    // returns how many ran. A job that throws is logged as an error and the
    // rest still run, so no exception crosses the frame loop.
    std::size_t runPending();

    // Blocks until a job is waiting or `timeout` has passed; true when one is
    // waiting. For code that has no frame loop to wait in (tests, tools).
    bool waitForJobs(std::chrono::milliseconds timeout);

    // Main thread: drops every waiting job and refuses new ones. Idempotent.
    void close();
    bool closed() const;

    // How many jobs wait.
    std::size_t pending() const;

    // Main thread: the dispatcher of the running engine's frame loop; null
    // when no engine runs.
    static std::shared_ptr<MainThreadDispatcher> current();

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Job> jobs_;
    bool closed_ = false;
};

} // namespace vb
