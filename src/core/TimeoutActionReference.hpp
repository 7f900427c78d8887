#pragma once
// A callback reference that goes stale once its window has passed. Staleness
// is only evaluated when IsStale is read: there is no timer, and the expiry
// action runs on the first read after the window, at most once per window.
// The dispatcher serialises reads of IsStale and Reset; SetStale may come
// from any thread (a disposal, say) while a read is under way.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "core/ActionReference.hpp"
#include "core/services/Clock.hpp"

namespace Varnok {

namespace detail {

class TimeoutWindow {
public:
    TimeoutWindow(std::int32_t timeout, std::function<void()> onTimeout, const Services::IMonotonicClock& clock);

    bool IsStale();
    void Reset();
    void SetStale() { isStale_.store(true); }
    std::int32_t Timeout() const { return timeout_; }

private:
    const Services::IMonotonicClock* clock_;
    std::function<void()> onTimeout_;
    std::int64_t startTime_;
    std::int32_t timeout_;
    std::atomic<bool> isStale_{false};
};

}  // namespace detail

template <class T>
class TimeoutActionReference : public ActionReference<T> {
public:
    // The window opens now; Value is set afterwards (the action usually needs
    // the reference itself, to remove it). The clock measures the window: by
    // default the system's monotonic clock.
    TimeoutActionReference(std::int32_t timeout, std::function<void()> onTimeout,
                           const Services::IMonotonicClock& clock = Services::SystemClock::Instance())
        : window_(timeout, std::move(onTimeout), clock) {}

    // True once more than `timeout` ms have passed since the window opened;
    // the first such read runs onTimeout, whose failure reaches the reader
    // with the reference already stale.
    bool IsStale() override { return window_.IsStale(); }
    // Opens a new window: the reference can time out, and run onTimeout, again.
    void Reset() { window_.Reset(); }
    // Stale at once, without running onTimeout.
    void SetStale() { window_.SetStale(); }
    std::int32_t Timeout() const { return window_.Timeout(); }

private:
    detail::TimeoutWindow window_;
};

}  // namespace Varnok
