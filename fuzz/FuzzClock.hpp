#pragma once
// The clock of the fuzz targets: pauses and waits cost nothing, and every
// reading of the clock moves it on a little, so a loop that polls the clock
// ends however the input is shaped.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "core/services/Clock.hpp"

namespace Varnok::Fuzzing {

class FuzzClock final : public Services::IClock {
public:
    Services::Milliseconds Now() const override { return now_ += Services::Milliseconds(7); }
    void Sleep(Services::Milliseconds duration) override { now_ += duration; }
    bool WaitFor(std::unique_lock<std::mutex>&, std::condition_variable&, Services::Milliseconds timeout,
                 const std::function<bool()>& pred) override {
        now_ += timeout;
        return pred();
    }
    std::unique_ptr<Services::ITimer> StartTimer(Services::Milliseconds, Services::Milliseconds,
                                                 std::function<void()>) override {
        return nullptr;
    }

private:
    mutable Services::Milliseconds now_{0};
};

}  // namespace Varnok::Fuzzing
