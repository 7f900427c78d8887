#include "core/TimeoutActionReference.hpp"

#include "core/Exceptions.hpp"

namespace Varnok::detail {

TimeoutWindow::TimeoutWindow(std::int32_t timeout, std::function<void()> onTimeout,
                             const Services::IMonotonicClock& clock)
    : clock_(&clock), onTimeout_(std::move(onTimeout)), timeout_(timeout) {
    startTime_ = clock_->NowMilliseconds();
}

bool TimeoutWindow::IsStale() {
    if (isStale_) return true;
    isStale_ = clock_->NowMilliseconds() - startTime_ > timeout_;
    // Latched before the action runs, so a failing action is not run again.
    if (isStale_ && onTimeout_) onTimeout_();
    return isStale_;
}

void TimeoutWindow::Reset() {
    startTime_ = clock_->NowMilliseconds();
    isStale_ = false;
}

}  // namespace Varnok::detail
