/*
 * Moves jobs from posting threads to the draining thread through a mutex-guarded deque. The closed
 * flag is guarded by the same mutex, so a post either lands before close() empties the queue or is
 * refused. Jobs are run and destroyed outside the lock, which lets them call back into the
 * dispatcher.
 */
#include "engine/platform/MainThreadDispatcher.hpp"

#include "engine/core/Current.hpp"
#include "engine/core/Log.hpp"

#include <exception>
#include <utility>

namespace vb {

bool MainThreadDispatcher::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (!closed_) {
            jobs_.push_back(std::move(job));
            posted_.notify_all();
            return true;
        }
    }
    job = nullptr; // destroyed here, outside the lock
    return false;
}

std::size_t MainThreadDispatcher::runPending() {
    std::deque<Job> batch;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the queue in one short step; anything posted from now on lands in
        // jobs_, not in this batch.
        batch.swap(jobs_);
    }
    std::size_t ran = 0;
    for (Job& job : batch) {
        // Calling an empty function would throw, so it is skipped and not counted.
        if (!job) continue;
        try {
            job();
        } catch (const std::exception& e) {
            Log::error("a main-thread job failed: {0}", e.what());
        } catch (...) {
            Log::error("a main-thread job failed");
        }
        job = nullptr; // its captures go now, still on the main thread
        ++ran;
    }
    return ran;
}

bool MainThreadDispatcher::waitForJobs(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Closing also ends the wait, hence the second check: a closed, empty queue gives false
    // without waiting out the timeout.
    return posted_.wait_for(lock, timeout, [this] { return !jobs_.empty() || closed_; }) && !jobs_.empty();
}

void MainThreadDispatcher::close() {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(jobs_);
        posted_.notify_all();
    }
    // `dropped` is destroyed here, outside the lock: a job's captures may post.
}

bool MainThreadDispatcher::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::size_t MainThreadDispatcher::pending() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

std::shared_ptr<MainThreadDispatcher> MainThreadDispatcher::current() {
    MainThreadDispatcher* d = Current<MainThreadDispatcher>::get();
    // shared_from_this() throws unless a shared_ptr already owns the dispatcher.
    return d ? d->shared_from_this() : nullptr;
}

} // namespace vb
