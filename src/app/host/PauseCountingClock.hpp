#pragma once
// A clock that adds up the pauses taken through it, so a run can say how
// much of its time the protocol's mandated pauses were.
#include <atomic>
#include <cstdint>

#include "core/services/Clock.hpp"

namespace Varnok::Ostrel::Host {

class PauseCountingClock final : public Varnok::Services::IClock {
public:
    explicit PauseCountingClock(Varnok::Services::IClock& inner) : inner_(inner) {}

    Varnok::Services::Milliseconds Now() const override { return inner_.Now(); }
    void Sleep(Varnok::Services::Milliseconds duration) override {
        if (duration.count() > 0) paused_ += duration.count();
        inner_.Sleep(duration);
    }
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 Varnok::Services::Milliseconds timeout, const std::function<bool()>& pred) override {
        return inner_.WaitFor(lock, cv, timeout, pred);
    }
    std::unique_ptr<Varnok::Services::ITimer> StartTimer(Varnok::Services::Milliseconds due,
                                                         Varnok::Services::Milliseconds period,
                                                         std::function<void()> callback) override {
        return inner_.StartTimer(due, period, std::move(callback));
    }

    std::int64_t PausedMilliseconds() const { return paused_.load(); }

private:
    Varnok::Services::IClock& inner_;
    std::atomic<std::int64_t> paused_{0};
};

}  // namespace Varnok::Ostrel::Host
