#pragma once
// Work that must not hold up its caller runs here. The pool joins its
// threads when destroyed, after the work already queued has run, so nothing
// outlives what it was given. A plain queue and condition variable: the
// ready-made pools synchronise with fences ThreadSanitizer cannot follow.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

#include "core/services/ILog.hpp"

namespace Varnok::Services {

class ThreadPool {
public:
    // The log, when given, must outlive the pool; it hears failures nobody waits for.
    explicit ThreadPool(std::size_t threads, ILog* log = nullptr);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Fire and forget: an exception the work throws is counted and logged, not lost silently.
    void Post(std::function<void()> work);

    // The outcome, or the exception, reaches whoever holds the future.
    template <class F>
    auto Submit(F work) -> std::future<std::invoke_result_t<F>> {
        auto task = std::make_shared<std::packaged_task<std::invoke_result_t<F>()>>(std::move(work));
        auto result = task->get_future();
        Post([task] { (*task)(); });
        return result;
    }

    // Waits until all work posted so far has run; the pool takes no work after.
    void Join();
    // Waits until nothing is queued or running; the pool stays open.
    void WaitIdle();
    // Whether the calling thread is one of the pool's.
    bool IsPoolThread() const;
    uint64_t Failures() const { return failures_; }

    // The process-wide pool, sized to the machine.
    static ThreadPool& Shared();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    ILog* log_;
    std::atomic<uint64_t> failures_{0};
};

}  // namespace Varnok::Services
