/*
 * Ends waits and commits separately: Raise sets a flag and wakes the waiters, while EndCommits
 * takes committing_, the lock Commit holds through its step.
 */
#include "app/host/ShutdownSignal.hpp"

#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Host {

void ShutdownSignal::Raise() {
    {
        // Without the lock, a waiter that has just tested the flag could miss the wake-up and
        // sleep on.
        std::lock_guard lock(mutex_);
        isRaised_ = true;
    }
    raised_.notify_all();
}

void ShutdownSignal::EndCommits() {
    // No step begins after this; one under way ends first.
    std::lock_guard hold(committing_);
    commitsEnded_ = true;
}

bool ShutdownSignal::Raised() const {
    std::lock_guard lock(mutex_);
    return isRaised_;
}

void ShutdownSignal::Wait(Services::IClock& clock, Services::Milliseconds duration) {
    std::unique_lock lock(mutex_);
    if (clock.WaitFor(lock, raised_, duration, [this] { return isRaised_; })) throw InvalidOperationException(Message);
}

}  // namespace Varnok::Ostrel::Host
