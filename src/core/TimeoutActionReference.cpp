#include "core/TimeoutActionReference.hpp"

#include "core/Exceptions.hpp"

namespace Varnok::detail {

TimeoutWindow::TimeoutWindow(std::int32_t timeout, std::function<void()> onTimeout,
                             const Services::IMonotonicClock& clock)
    : clock_(&clock), onTimeout_(std::move(onTimeout)), timeout_(timeout) {
    startTime_ = clock_->NowMilliseconds();
}

bool TimeoutWindow::IsStale() {
    if (isStale_.load()) return true;
    if (clock_->NowMilliseconds() - startTime_ <= timeout_) return false;
    // Latched before the action runs, so a failing action is not run again;
    // one made stale by another thread meanwhile runs none.
    if (!isStale_.exchange(true) && onTimeout_) onTimeout_();
    return true;
}

void TimeoutWindow::Reset() {
    startTime_ = clock_->NowMilliseconds();
    isStale_.store(false);
}

}  // namespace Varnok::detail
