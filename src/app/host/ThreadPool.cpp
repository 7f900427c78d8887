/*
 * Runs posted jobs on a fixed set of threads, which take them in the order posted. mutex_ guards
 * the queue, the running count and the stop flag; wake_ signals work or the end, idle_ that
 * nothing is queued or running.
 */
#include "app/host/ThreadPool.hpp"

#include <algorithm>

namespace Varnok::Ostrel::Host {

ThreadPool::ThreadPool(std::size_t threads) {
    threads = std::max<std::size_t>(threads, 1);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void ThreadPool::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

// Must not be called from a job: that job counts in running_, so the wait would never end.
void ThreadPool::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && running_ == 0; });
}

bool ThreadPool::IsPoolThread() const {
    const auto self = std::this_thread::get_id();
    return std::any_of(threads_.begin(), threads_.end(), [&](const std::thread& t) { return t.get_id() == self; });
}

void ThreadPool::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Only an empty queue ends the thread, so jobs still queued at the stop run before the
            // destructor's join returns.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Counted under the lock that took the job, or WaitIdle could see an empty queue just
            // before it runs.
            ++running_;
        }
        try {
            job();
        } catch (...) {
        }
        {
            std::lock_guard lock(mutex_);
            --running_;
            if (jobs_.empty() && running_ == 0) idle_.notify_all();
        }
    }
}

}  // namespace Varnok::Ostrel::Host
