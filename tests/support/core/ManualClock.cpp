/*
 * Keeps time as a plain number that Advance alone moves; Sleep and WaitFor reach it through
 * Advance, which also runs the due timer callbacks on the calling thread. The state is shared
 * between threads under mutex_, and callbacks run with that mutex released, so they may call the
 * clock again. A timer lives in the map until it has fired for the last time or its handle stops
 * it.
 */
#include "support/core/ManualClock.hpp"

#include <algorithm>
#include <chrono>

namespace Varnok::Testing {

// Refers to its timer by id alone, so stopping twice, or after a one-shot has fired, erases
// nothing. The clock must outlive the handle, whose destructor calls into it.
class ManualTimer final : public Services::ITimer {
public:
    ManualTimer(ManualClock& clock, std::uint64_t id) : clock_(clock), id_(id) {}
    ~ManualTimer() override { Stop(); }
    void Stop() override { clock_.StopTimer(id_); }

private:
    ManualClock& clock_;
    std::uint64_t id_;
};

Services::Milliseconds ManualClock::Now() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return Services::Milliseconds(now_);
}

void ManualClock::Sleep(Services::Milliseconds duration) {
    const std::int64_t milliseconds = duration.count();
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Recorded before time moves, so a callback fired by this sleep already finds it in
        // Sleeps. A sleep of zero is recorded too.
        sleeps_.push_back(milliseconds);
    }
    if (milliseconds > 0) Advance(milliseconds);
}

// The caller holds `lock`, under which `pred` is evaluated. The wait first asks `pred`, then gives
// other threads the real grace, and at last moves the clock over what remains of the time-out.
bool ManualClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                          Services::Milliseconds timeout, const std::function<bool()>& pred) {
    const std::int64_t milliseconds = timeout.count();
    if (pred()) return true;
    std::int64_t grace;
    std::int64_t deadline;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        grace = grace_;
        deadline = now_ + milliseconds;
    }
    // A wait of a millisecond is a poll (a lock tried again, say): held a whole
    // grace, the poller would miss the release it waits for.
    if (milliseconds == 1) grace = std::min<std::int64_t>(grace, 1);
    // As on a real clock, the wait also ends once another thread has moved
    // the time past its deadline; the cv is the caller's, so that is polled.
    const auto passed = [&] {
        std::lock_guard<std::mutex> guard(mutex_);
        return milliseconds > 0 && now_ >= deadline;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(grace);
    while (grace > 0 && !passed()) {
        const auto left = giveUp - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) break;
        // Advance does not notify the caller's cv, so short slices bound how late a moved clock is
        // noticed: 12 ms of grace are waited as about 5, 5 and 2.
        const auto slice = std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(5));
        if (cv.wait_for(lock, slice, pred)) return true;
    }
    std::int64_t rest;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Another thread may have covered part of the wait: with a deadline of 1500 and the clock
        // at 1200, only 300 are added.
        rest = deadline - now_;
    }
    if (rest > 0) {
        // Callbacks fired by Advance may take the caller's mutex and would deadlock if it were
        // still held. They may also satisfy `pred`, hence the last look at it.
        lock.unlock();
        Advance(rest);
        lock.lock();
    }
    return pred();
}

std::unique_ptr<Services::ITimer> ManualClock::StartTimer(Services::Milliseconds due, Services::Milliseconds period,
                                                          std::function<void()> callback) {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto id = ++nextTimer_;
    timers_[id] = TimerEntry{now_ + due.count(), period.count(), std::move(callback)};
    return std::make_unique<ManualTimer>(*this, id);
}

void ManualClock::StopTimer(std::uint64_t id) {
    std::lock_guard<std::mutex> guard(mutex_);
    timers_.erase(id);
}

void ManualClock::Advance(std::int64_t milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::int64_t target = now_ + milliseconds;
    // The search starts afresh each round because a callback may start or stop timers. From 0,
    // Advance(20) with one timer every 10 and a one-shot at 15 fires at 10, 15 and 20.
    for (;;) {
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.due <= target && (next == timers_.end() || it->second.due < next->second.due)) next = it;
        if (next == timers_.end()) break;
        // A callback may itself have advanced the clock beyond this due time; time must not run
        // back.
        now_ = std::max(now_, next->second.due);
        // A copy, since the entry may be erased just below, or by the callback stopping its own
        // timer.
        auto callback = next->second.callback;
        if (next->second.period > 0)
            next->second.due += next->second.period;
        else
            timers_.erase(next);
        lock.unlock();
        callback();
        lock.lock();
    }
    now_ = std::max(now_, target);
}

void ManualClock::SetRealGrace(std::int64_t milliseconds) {
    std::lock_guard<std::mutex> guard(mutex_);
    grace_ = milliseconds;
}

std::vector<std::int64_t> ManualClock::Sleeps() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return sleeps_;
}

void ManualClock::ClearSleeps() {
    std::lock_guard<std::mutex> guard(mutex_);
    sleeps_.clear();
}

std::size_t ManualClock::ActiveTimers() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return timers_.size();
}

}  // namespace Varnok::Testing
