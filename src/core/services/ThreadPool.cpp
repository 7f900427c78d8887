/*
 * Worker threads take closures from one queue in the order they were posted and run them outside
 * the lock, so that work may itself post more. Posting, the worker loop, stopping and waiting
 * share the queue, the running count and the stop flag, which are touched only under the mutex.
 * Stopping raises the flag first and then joins, and the workers drain the queue before they
 * leave.
 */
#include "core/services/ThreadPool.hpp"

#include "core/Exceptions.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Varnok::Services {

struct ThreadPool::Impl {
    std::mutex mutex;
    std::condition_variable signal;
    std::condition_variable idle;
    std::deque<std::function<void()>> queue;
    std::size_t running = 0;
    bool stopping = false;
    std::vector<std::thread> threads;
};

ThreadPool::ThreadPool(std::size_t threads, ILog* log) : impl_(std::make_unique<Impl>()), log_(log) {
    for (std::size_t n = 0; n < std::max<std::size_t>(1, threads); ++n)
        impl_->threads.emplace_back([this] {
            for (;;) {
                std::function<void()> work;
                {
                    std::unique_lock lock(impl_->mutex);
                    impl_->signal.wait(lock, [this] { return impl_->stopping || !impl_->queue.empty(); });
                    // Past the wait, an empty queue means stopping is set; queued work is still
                    // taken first.
                    if (impl_->queue.empty()) return;
                    work = std::move(impl_->queue.front());
                    impl_->queue.pop_front();
                    // Counted under the same lock as the removal, so WaitIdle cannot see an empty
                    // queue while the taken item is uncounted.
                    ++impl_->running;
                }
                try {
                    work();
                } catch (const std::exception& error) {
                    ++failures_;
                    if (log_) log_->Error("Background work failed", error);
                } catch (...) {
                    ++failures_;
                    if (log_) log_->Error("Background work failed");
                }
                // Releases what the closure captured before the running count drops, so WaitIdle
                // does not return while this worker still holds it.
                work = nullptr;
                std::lock_guard lock(impl_->mutex);
                if (--impl_->running == 0 && impl_->queue.empty()) impl_->idle.notify_all();
            }
        });
}

ThreadPool::~ThreadPool() { Join(); }

void ThreadPool::Post(std::function<void()> work) {
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->stopping) throw InvalidOperationException("The thread pool takes no more work");
        impl_->queue.push_back(std::move(work));
    }
    impl_->signal.notify_one();
}

void ThreadPool::Join() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->signal.notify_all();
    // After one Join no thread is joinable, so the destructor may follow an explicit call.
    for (auto& thread : impl_->threads)
        if (thread.joinable()) thread.join();
}

void ThreadPool::WaitIdle() {
    std::unique_lock lock(impl_->mutex);
    impl_->idle.wait(lock, [this] { return impl_->queue.empty() && impl_->running == 0; });
}

bool ThreadPool::IsPoolThread() const {
    const auto self = std::this_thread::get_id();
    return std::any_of(impl_->threads.begin(), impl_->threads.end(),
                       [&](const std::thread& t) { return t.get_id() == self; });
}

ThreadPool& ThreadPool::Shared() {
    static ThreadPool pool(std::max(2u, std::thread::hardware_concurrency()));
    return pool;
}

}  // namespace Varnok::Services
