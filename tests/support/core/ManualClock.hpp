#pragma once
// A clock that moves only when told. Sleeps advance it at once (and are
// recorded); a wait that is not satisfied at once advances it by its whole
// time-out, after at most RealGrace milliseconds of real waiting, so a test
// of a time-out costs nothing. Timers fire on the thread that advances.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/services/Clock.hpp"

namespace Varnok::Testing {

class ManualClock final : public Services::IClock {
public:
    explicit ManualClock(std::int64_t start = 1'000'000) : now_(start) {}

    Services::Milliseconds Now() const override;
    void Sleep(Services::Milliseconds duration) override;
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Services::Milliseconds timeout,
                 const std::function<bool()>& pred) override;
    std::unique_ptr<Services::ITimer> StartTimer(Services::Milliseconds due, Services::Milliseconds period,
                                                 std::function<void()> callback) override;

    // Moves time forward, firing every timer that falls due on the way.
    void Advance(std::int64_t milliseconds);
    // Real milliseconds a wait may take before its time-out is taken as passed
    // (for peers on other threads); 0 by default. A test whose every wait is
    // to be met by a peer gives PeerDeadline, so that a loaded machine cannot
    // turn a late answer into a time-out.
    void SetRealGrace(std::int64_t milliseconds);
    void SetRealGrace(Services::Milliseconds grace) { SetRealGrace(grace.count()); }

    // Each sleep's length in milliseconds, in order.
    std::vector<std::int64_t> Sleeps() const;
    void ClearSleeps();
    std::size_t ActiveTimers() const;

private:
    struct TimerEntry {
        std::int64_t due;
        std::int64_t period;
        std::function<void()> callback;
    };
    friend class ManualTimer;
    void StopTimer(std::uint64_t id);

    mutable std::mutex mutex_;
    std::int64_t now_;
    std::int64_t grace_ = 0;
    std::vector<std::int64_t> sleeps_;
    std::map<std::uint64_t, TimerEntry> timers_;
    std::uint64_t nextTimer_ = 0;
};

}  // namespace Varnok::Testing
