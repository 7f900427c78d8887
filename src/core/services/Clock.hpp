#pragma once
// The injectable time of the system: a monotonic millisecond clock, a sleeper,
// waits with a time-out and timers. Every pause and time-out goes through an
// IClock so that tests can run on a manual clock in milliseconds of real time.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace Varnok::Services {

class IMonotonicClock {
public:
    virtual ~IMonotonicClock() = default;
    // Milliseconds since an arbitrary fixed point; never goes back.
    virtual std::int64_t NowMilliseconds() const = 0;
};

class ISleeper {
public:
    virtual ~ISleeper() = default;
    virtual void Sleep(std::int64_t milliseconds) = 0;
    // Waits on cv (with lock held by the caller) until pred holds or the time
    // passes; true when pred holds.
    virtual bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::int64_t milliseconds,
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
    // Runs callback after dueMilliseconds, then every periodMilliseconds
    // (0: once). The timer stops when the returned object is destroyed.
    virtual std::unique_ptr<ITimer> StartTimer(std::int64_t dueMilliseconds, std::int64_t periodMilliseconds,
                                               std::function<void()> callback) = 0;
};

class IClock : public IMonotonicClock, public ISleeper, public ITimerFactory {};

// The real clock: steady_clock, real sleeps, a thread per timer.
class SystemClock final : public IClock {
public:
    static std::shared_ptr<IClock> Instance();

    std::int64_t NowMilliseconds() const override;
    void Sleep(std::int64_t milliseconds) override;
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::int64_t milliseconds,
                 const std::function<bool()>& pred) override;
    std::unique_ptr<ITimer> StartTimer(std::int64_t dueMilliseconds, std::int64_t periodMilliseconds,
                                       std::function<void()> callback) override;
};

// Measures elapsed milliseconds on a clock.
class Stopwatch {
public:
    explicit Stopwatch(std::shared_ptr<IMonotonicClock> clock = SystemClock::Instance());
    static Stopwatch StartNew(std::shared_ptr<IMonotonicClock> clock = SystemClock::Instance());

    void Start();
    void Stop();
    void Reset();
    void Restart();
    bool IsRunning() const { return running_; }
    std::int64_t ElapsedMilliseconds() const;

private:
    std::shared_ptr<IMonotonicClock> clock_;
    std::int64_t startedAt_ = 0;
    std::int64_t accumulated_ = 0;
    bool running_ = false;
};

}  // namespace Varnok::Services
