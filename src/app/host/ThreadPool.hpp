#pragma once
// The pool on which module operations do their device work, so the thread
// that reads the front end's calls never blocks on a device.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Varnok::Ostrel::Host {

class ThreadPool {
public:
    explicit ThreadPool(std::size_t threads = 4);
    // Runs what was posted, then joins.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // A job's exception is caught and dropped: jobs settle their own promises.
    void Post(std::function<void()> job);
    // Until nothing is queued or running.
    void WaitIdle();
    // Whether the calling thread is one of the pool's.
    bool IsPoolThread() const;

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace Varnok::Ostrel::Host
