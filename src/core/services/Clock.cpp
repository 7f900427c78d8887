#include "core/services/Clock.hpp"

#include <atomic>
#include <chrono>
#include <thread>

namespace Varnok::Services {

namespace {

class ThreadTimer final : public ITimer {
public:
    ThreadTimer(std::int64_t due, std::int64_t period, std::function<void()> callback)
        : thread_([this, due, period, cb = std::move(callback)] { Run(due, period, cb); }) {}

    ~ThreadTimer() override { Stop(); }

    void Stop() override {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            stopped_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
            thread_.join();
        else if (thread_.joinable())
            thread_.detach();
    }

private:
    void Run(std::int64_t due, std::int64_t period, const std::function<void()>& callback) {
        std::unique_lock<std::mutex> lock(mutex_);
        auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(due);
        for (;;) {
            if (cv_.wait_until(lock, next, [this] { return stopped_; })) return;
            lock.unlock();
            callback();
            lock.lock();
            if (period <= 0 || stopped_) return;
            next += std::chrono::milliseconds(period);
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    bool stopped_ = false;
    std::thread thread_;
};

}  // namespace

std::shared_ptr<IClock> SystemClock::Instance() {
    static const std::shared_ptr<IClock> instance = std::make_shared<SystemClock>();
    return instance;
}

std::int64_t SystemClock::NowMilliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SystemClock::Sleep(std::int64_t milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool SystemClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::int64_t milliseconds,
                          const std::function<bool()>& pred) {
    if (milliseconds < 0) {
        cv.wait(lock, pred);
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(milliseconds), pred);
}

std::unique_ptr<ITimer> SystemClock::StartTimer(std::int64_t dueMilliseconds, std::int64_t periodMilliseconds,
                                                std::function<void()> callback) {
    return std::make_unique<ThreadTimer>(dueMilliseconds, periodMilliseconds, std::move(callback));
}

Stopwatch::Stopwatch(std::shared_ptr<IMonotonicClock> clock) : clock_(std::move(clock)) {}

Stopwatch Stopwatch::StartNew(std::shared_ptr<IMonotonicClock> clock) {
    Stopwatch sw(std::move(clock));
    sw.Start();
    return sw;
}

void Stopwatch::Start() {
    if (running_) return;
    startedAt_ = clock_->NowMilliseconds();
    running_ = true;
}

void Stopwatch::Stop() {
    if (!running_) return;
    accumulated_ += clock_->NowMilliseconds() - startedAt_;
    running_ = false;
}

void Stopwatch::Reset() {
    accumulated_ = 0;
    running_ = false;
}

void Stopwatch::Restart() {
    accumulated_ = 0;
    running_ = false;
    Start();
}

std::int64_t Stopwatch::ElapsedMilliseconds() const {
    return accumulated_ + (running_ ? clock_->NowMilliseconds() - startedAt_ : 0);
}

}  // namespace Varnok::Services
