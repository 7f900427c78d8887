#pragma once
// The injectable time of the system: a monotonic millisecond clock, a sleeper,
// waits with a time-out and timers. Every pause and time-out goes through an
// IClock so that tests can run on a manual clock in milliseconds of real time.
//
// The clock is owned once (the system clock is a process-wide singleton; a test
// owns its manual clock) and passed by reference; whoever takes one must not
// outlive it. "No clock given" always means SystemClock::Instance().
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace Varnok::Services {

using Milliseconds = std::chrono::milliseconds;

class IMonotonicClock {
public:
    virtual ~IMonotonicClock() = default;
    // Time since an arbitrary fixed point; never goes back.
    virtual Milliseconds Now() const = 0;
    std::int64_t NowMilliseconds() const { return Now().count(); }
};

class ISleeper {
public:
    virtual ~ISleeper() = default;
    virtual void Sleep(Milliseconds duration) = 0;
    // Waits on cv (with lock held by the caller) until pred holds or the time
    // passes; true when pred holds.
    // A negative time-out waits for pred without limit.
    virtual bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Milliseconds timeout,
                         const std::function<bool()>& pred) = 0;
};

class ITimer {
public:
    virtual ~ITimer() = default;
    // After Stop returns the callback is not started again. Any thread may
    // stop a timer, its own callback included, and may destroy it there.
    virtual void Stop() = 0;
};

class ITimerFactory {
public:
    virtual ~ITimerFactory() = default;
    // Runs callback after `due`, then every `period` (zero: once). The timer
    // stops when the returned object is destroyed.
    virtual std::unique_ptr<ITimer> StartTimer(Milliseconds due, Milliseconds period,
                                               std::function<void()> callback) = 0;
};

class IClock : public IMonotonicClock, public ISleeper, public ITimerFactory {};

// The real clock: steady_clock, real sleeps, a thread per timer.
class SystemClock final : public IClock {
public:
    static IClock& Instance();

    Milliseconds Now() const override;
    void Sleep(Milliseconds duration) override;
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Milliseconds timeout,
                 const std::function<bool()>& pred) override;
    std::unique_ptr<ITimer> StartTimer(Milliseconds due, Milliseconds period, std::function<void()> callback) override;
};

// Measures elapsed milliseconds on a clock.
class Stopwatch {
public:
    explicit Stopwatch(const IMonotonicClock& clock = SystemClock::Instance()) : clock_(&clock) {}
    static Stopwatch StartNew(const IMonotonicClock& clock = SystemClock::Instance());

    void Start();
    void Stop();
    void Reset();
    void Restart();
    bool IsRunning() const { return running_; }
    Milliseconds Elapsed() const;
    std::int64_t ElapsedMilliseconds() const { return Elapsed().count(); }

private:
    const IMonotonicClock* clock_;
    Milliseconds startedAt_{0};
    Milliseconds accumulated_{0};
    bool running_ = false;
};

}  // namespace Varnok::Services
