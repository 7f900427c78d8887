#include "core/services/Clock.hpp"

#include <chrono>
#include <memory>
#include <thread>

namespace Varnok::Services {

namespace {

class ThreadTimer final : public ITimer {
public:
    ThreadTimer(std::int64_t due, std::int64_t period, std::function<void()> callback)
        : state_(std::make_shared<State>()),
          thread_([state = state_, due, period, cb = std::move(callback)] { Run(*state, due, period, cb); }),
          threadId_(thread_.get_id()) {}

    ~ThreadTimer() override {
        Signal();
        std::lock_guard<std::mutex> guard(joinMutex_);
        if (!thread_.joinable()) return;
        // Destroyed by its own callback: the thread holds what it still needs and ends by itself.
        if (threadId_ == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }

    void Stop() override {
        Signal();
        // From its own callback there is nothing to wait for: the thread ends when the callback returns.
        if (threadId_ == std::this_thread::get_id()) return;
        std::lock_guard<std::mutex> guard(joinMutex_);
        if (thread_.joinable()) thread_.join();
    }

private:
    // Shared with the thread, which may outlive the timer.
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        bool stopped = false;
    };

    void Signal() {
        {
            std::lock_guard<std::mutex> guard(state_->mutex);
            state_->stopped = true;
        }
        state_->cv.notify_all();
    }

    static void Run(State& state, std::int64_t due, std::int64_t period, const std::function<void()>& callback) {
        std::unique_lock<std::mutex> lock(state.mutex);
        auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(due);
        for (;;) {
            if (state.cv.wait_until(lock, next, [&state] { return state.stopped; })) return;
            lock.unlock();
            callback();
            lock.lock();
            if (period <= 0 || state.stopped) return;
            next += std::chrono::milliseconds(period);
        }
    }

    std::shared_ptr<State> state_;
    std::mutex joinMutex_;  // one thread joins; the others wait for it
    std::thread thread_;
    std::thread::id threadId_;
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
