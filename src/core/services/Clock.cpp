/*
 * Supplies real time, blocking waits, timers and a stopwatch. A timer and its thread share a small
 * state holding a stop flag; stopping sets the flag, wakes the thread and joins it, unless the
 * call comes from that same thread. The stopwatch runs no thread: it adds up finished runs and
 * reads its clock when asked.
 */
#include "core/services/Clock.hpp"

#include <chrono>
#include <memory>
#include <thread>

namespace Varnok::Services {

namespace {

class ThreadTimer final : public ITimer {
public:
    // The thread gets its own reference to the state and its own callback, never the timer itself,
    // so it can go on after being detached. The state member is declared before the thread and is
    // therefore ready when the thread starts.
    ThreadTimer(Milliseconds due, Milliseconds period, std::function<void()> callback)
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
            // Setting the flag under the mutex keeps the wake-up from falling between the thread's
            // test of the flag and its going to sleep.
            std::lock_guard<std::mutex> guard(state_->mutex);
            state_->stopped = true;
        }
        state_->cv.notify_all();
    }

    static void Run(State& state, Milliseconds due, Milliseconds period, const std::function<void()>& callback) {
        std::unique_lock<std::mutex> lock(state.mutex);
        // Deadlines are absolute, so callback time does not add drift: due 100 and period 50 aim
        // at 100, 150 and 200. A deadline already passed during a slow callback fires at once.
        auto next = std::chrono::steady_clock::now() + due;
        for (;;) {
            if (state.cv.wait_until(lock, next, [&state] { return state.stopped; })) return;
            // The callback runs unlocked because it may stop its own timer, which takes this mutex
            // and would otherwise deadlock.
            lock.unlock();
            callback();
            lock.lock();
            // A stop during the callback is noticed here; a zero or negative period makes the
            // timer run once.
            if (period <= Milliseconds::zero() || state.stopped) return;
            next += period;
        }
    }

    std::shared_ptr<State> state_;
    std::mutex joinMutex_;  // one thread joins; the others wait for it
    std::thread thread_;
    // Kept separately because the thread object no longer reports its id once joined or detached.
    std::thread::id threadId_;
};

}  // namespace

IClock& SystemClock::Instance() {
    // Never destroyed: timers and channels may still use it while statics go.
    static SystemClock* const instance = new SystemClock();
    return *instance;
}

Milliseconds SystemClock::Now() const {
    return std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void SystemClock::Sleep(Milliseconds duration) {
    if (duration > Milliseconds::zero()) std::this_thread::sleep_for(duration);
}

bool SystemClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Milliseconds timeout,
                          const std::function<bool()>& pred) {
    if (timeout < Milliseconds::zero()) {
        cv.wait(lock, pred);
        return true;
    }
    // Gives the predicate's value at the time-out, so a condition that becomes true at the last
    // moment still counts.
    return cv.wait_for(lock, timeout, pred);
}

std::unique_ptr<ITimer> SystemClock::StartTimer(Milliseconds due, Milliseconds period, std::function<void()> callback) {
    return std::make_unique<ThreadTimer>(due, period, std::move(callback));
}

Stopwatch Stopwatch::StartNew(const IMonotonicClock& clock) {
    Stopwatch sw(clock);
    sw.Start();
    return sw;
}

void Stopwatch::Start() {
    // A second start during a run keeps the original starting time.
    if (running_) return;
    startedAt_ = clock_->Now();
    running_ = true;
}

void Stopwatch::Stop() {
    if (!running_) return;
    accumulated_ += clock_->Now() - startedAt_;
    running_ = false;
}

void Stopwatch::Reset() {
    accumulated_ = Milliseconds::zero();
    running_ = false;
}

void Stopwatch::Restart() {
    accumulated_ = Milliseconds::zero();
    running_ = false;
    Start();
}

// Can be read while running: a finished run of 30 ms plus one started at 100 and read at 120 gives
// 50.
Milliseconds Stopwatch::Elapsed() const {
    return accumulated_ + (running_ ? clock_->Now() - startedAt_ : Milliseconds::zero());
}

}  // namespace Varnok::Services
