#include "core/services/ThreadPool.hpp"

#include <algorithm>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <exception>
#include <thread>

namespace Varnok::Services {

struct ThreadPool::Impl {
    explicit Impl(std::size_t threads) : pool(threads) {}
    asio::thread_pool pool;
};

ThreadPool::ThreadPool(std::size_t threads, ILog* log)
    : impl_(std::make_unique<Impl>(threads == 0 ? 1 : threads)), log_(log) {}

ThreadPool::~ThreadPool() { Join(); }

void ThreadPool::Post(std::function<void()> work) {
    asio::post(impl_->pool, [this, work = std::move(work)]() noexcept {
        try {
            work();
        } catch (const std::exception& error) {
            ++failures_;
            if (log_) log_->Error("Background work failed", error);
        } catch (...) {
            ++failures_;
            if (log_) log_->Error("Background work failed");
        }
    });
}

void ThreadPool::Join() { impl_->pool.join(); }

ThreadPool& ThreadPool::Shared() {
    static ThreadPool pool(std::max(2u, std::thread::hardware_concurrency()));
    return pool;
}

}  // namespace Varnok::Services
