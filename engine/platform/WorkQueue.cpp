#include "engine/platform/WorkQueue.hpp"

#include "engine/core/Assert.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/MainThreadDispatcher.hpp"

#include <pthread.h>

#include <exception>
#include <utility>

namespace vb {

WorkQueue::WorkQueue(std::string name)
    : name_(std::move(name)), dispatcher_(MainThreadDispatcher::current()) {
    thread_ = std::thread([this] { run(); });
}

// Log is the main thread's: the line goes there, when there is a frame loop.
void WorkQueue::report(const std::string& what) {
    if (dispatcher_)
        dispatcher_->post(
            [name = name_, what] { Log::error("work queue {}: a job failed: {}", name, what); });
}

WorkQueue::~WorkQueue() {
    stop();
}

bool WorkQueue::post(Job job) {
    return postAt(Clock::now(), std::move(job));
}

bool WorkQueue::postAfter(Clock::duration delay, Job job) {
    return postAt(Clock::now() + delay, std::move(job));
}

bool WorkQueue::postAt(Clock::time_point when, Job job) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            jobs_.push({when, nextOrder_++, std::move(job)});
            changed_.notify_one();
            return true;
        }
    }
    job = nullptr; // destroyed here, outside the lock: its captures may post
    return false;
}

void WorkQueue::stop() {
    VB_ASSERT(!onQueueThread() && "a WorkQueue cannot stop itself from one of its jobs");
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            stopping_ = true;
            stopAt_ = Clock::now();
        }
        changed_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
}

std::size_t WorkQueue::pending() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

bool WorkQueue::onQueueThread() const {
    return std::this_thread::get_id() == thread_.get_id();
}

void WorkQueue::run() {
    pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
    std::unique_lock lock(mutex_);
    for (;;) {
        if (jobs_.empty()) {
            if (stopping_) break;
            changed_.wait(lock);
            continue;
        }
        const Clock::time_point when = jobs_.top().when;
        if (stopping_ && when > stopAt_) break; // what is left was meant for later
        if (!stopping_ && when > Clock::now()) {
            changed_.wait_until(lock, when);
            continue;
        }
        // top() is const; the entry is popped right after, so its job may be moved out.
        Job job = std::move(const_cast<Entry&>(jobs_.top()).job);
        jobs_.pop();
        lock.unlock();
        try {
            job();
        } catch (const std::exception& e) {
            report(e.what());
        } catch (...) {
            report("an unknown exception");
        }
        job = nullptr; // its captures go outside the lock
        lock.lock();
    }
    // Dropped jobs are destroyed here, on the queue's thread, outside the lock.
    auto left = std::move(jobs_);
    lock.unlock();
}

} // namespace vb
